/*
 * Carries out the X-session helpers that the desktop tests share. pumpUntil runs the GLib main
 * loop without blocking until a condition holds or a deadline passes, and pumpFor and the xdotool
 * runner are built on it. Mouse and keys come from the xdotool program: each run is awaited, then
 * the loop is pumped so the events it caused are handled before the caller looks. whileModal adds
 * a timeout source, which also runs inside a dialog's nested loop. ScreenShot syncs the display
 * and then reads root-window pixels. watchCriticals swaps GLib's default log handler for one that
 * counts criticals in a file-level counter, which criticalsLogged reads.
 */
#include "x_session.h"

#include "toolkit/desktop/native_widgets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Passed on, so xdotool talks to the same X server through DISPLAY.
extern char** environ;

namespace vextora::xtest {

namespace {

using Clock = std::chrono::steady_clock;

// The user's hands: xdotool, through the X server's test extension.
void runXdotool(std::vector<std::string> arguments)
{
    // argv points into the strings of arguments, so arguments must outlive the spawn.
    arguments.insert(arguments.begin(), "xdotool");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "xdotool could not be started";
        return;
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool " << arguments[1];
    // Lets the events xdotool caused be handled before the caller checks their effect.
    pumpFor(30);
}

} // namespace

namespace {

int criticals = 0;

} // namespace

void watchCriticals()
{
    g_log_set_default_handler(
        [](const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
            if (level & G_LOG_LEVEL_CRITICAL)
                ++criticals;
            // Passing every message on to the default handler keeps it printed.
            g_log_default_handler(domain, level, message, data);
        },
        nullptr);
}

int criticalsLogged() { return criticals; }

bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        // A non-blocking iteration; when nothing is pending it sleeps 2 ms rather than spinning.
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void pumpFor(int milliseconds)
{
    auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    // The extra second keeps pumpUntil's own deadline from cutting the wait short.
    pumpUntil([&] { return Clock::now() > end; }, milliseconds + 1000);
}

void whileModal(std::function<bool()> step, int timeoutMs)
{
    struct Robot {
        std::function<bool()> step;
        Clock::time_point deadline;
    };
    // The Robot lives on the heap and is deleted by the destroy notify when the source is removed.
    auto* robot = new Robot { std::move(step), Clock::now() + std::chrono::milliseconds(timeoutMs) };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 20,
        [](gpointer data) -> gboolean {
            auto* robot = static_cast<Robot*>(data);
            if (robot->step())
                return G_SOURCE_REMOVE;
            if (Clock::now() > robot->deadline) {
                // The dialog would stay up for good: end here, loudly.
                std::fprintf(stderr, "a step inside a dialog never came true\n");
                // Returning would leave the modal loop running forever, so the process ends at
                // once.
                std::abort();
            }
            return G_SOURCE_CONTINUE;
        },
        robot, [](gpointer data) { delete static_cast<Robot*>(data); });
}

Point clientOrigin(ControlId window)
{
    GtkWindow* native = desktop::nativeWindow(window);
    GdkWindow* gdk = native ? gtk_widget_get_window(GTK_WIDGET(native)) : nullptr;
    // A window not yet realized has no origin, so (0, 0) is returned.
    if (!gdk)
        return { 0, 0 };
    Point origin {};
    gdk_window_get_origin(gdk, &origin.x, &origin.y);
    return origin;
}

ScreenRect screenRectOf(GtkWidget* widget)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* gdk = gtk_widget_get_window(top);
    ScreenRect rect {};
    if (!gdk)
        return rect;
    int topX = 0;
    int topY = 0;
    gdk_window_get_origin(gdk, &topX, &topY);
    int x = 0;
    int y = 0;
    // The widget's own (0, 0) in toplevel coordinates, plus the toplevel's screen origin, gives
    // its screen position.
    gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    rect.x = topX + x;
    rect.y = topY + y;
    rect.width = gtk_widget_get_allocated_width(widget);
    rect.height = gtk_widget_get_allocated_height(widget);
    return rect;
}

void clickAt(int x, int y)
{
    runXdotool({ "mousemove", std::to_string(x), std::to_string(y) });
    runXdotool({ "click", "1" });
}
void pressKey(const std::string& keys) { runXdotool({ "key", keys }); }
void typeText(const std::string& text) { runXdotool({ "type", "--delay", "3", text }); }

ScreenShot::ScreenShot(int x, int y, int width, int height)
    : x_(x)
    , y_(y)
    , width_(width)
    , height_(height)
{
    // Syncing first makes drawing requests already sent reach the server before its pixels are
    // read.
    gdk_display_sync(gdk_display_get_default());
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height);
    if (!shot)
        return;
    const int stride = gdk_pixbuf_get_rowstride(shot);
    const int channels = gdk_pixbuf_get_n_channels(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    // Stored packed, three bytes a pixel, whatever the stride or alpha of the source.
    rgb_.resize(size_t(width) * size_t(height) * 3);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const guchar* pixel = pixels + row * stride + column * channels;
            std::copy(pixel, pixel + 3, rgb_.begin() + (ptrdiff_t(row) * width + column) * 3);
        }
    }
    g_object_unref(shot);
}

BgrColor ScreenShot::at(int screenX, int screenY) const
{
    int column = screenX - x_;
    int row = screenY - y_;
    if (rgb_.empty() || column < 0 || row < 0 || column >= width_ || row >= height_)
        return { 1, 2, 3 }; // a colour no test draws
    const uint8_t* pixel = &rgb_[(size_t(row) * size_t(width_) + size_t(column)) * 3];
    // Stored as R, G, B and returned as B, G, R.
    return { pixel[2], pixel[1], pixel[0] };
}

// Takes a one-pixel shot, with its display sync, on every call.
BgrColor screenPixel(int x, int y) { return ScreenShot(x, y, 1, 1).at(x, y); }

std::vector<GtkWindow*> windowsTitled(const std::string& title)
{
    std::vector<GtkWindow*> found;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        const char* windowTitle = gtk_window_get_title(window);
        if (windowTitle && title == windowTitle && gtk_widget_get_mapped(GTK_WIDGET(window)))
            found.push_back(window);
    }
    g_list_free(all);
    return found;
}

GtkWidget* dialogButton(GtkWindow* dialog, int response)
{
    // Any window that is not a GtkDialog gives nullptr.
    return GTK_IS_DIALOG(dialog) ? gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response) : nullptr;
}

std::string buttonLabel(GtkWidget* button)
{
    const char* label = gtk_button_get_label(GTK_BUTTON(button));
    // A button without a label gives an empty string.
    return label ? label : "";
}

} // namespace vextora::xtest
