#include "toolkit/desktop/dialogs.h"

#include "toolkit/desktop/main_loop.h"
#include "toolkit/desktop/native_widgets.h"

#include <gtk/gtk.h>
#include "toolkit/desktop/top_level_windows.h"

#include <algorithm>
#include <cmath>
#include <fnmatch.h>
#include <sys/stat.h>

namespace vextora::desktop {

namespace {

constexpr int kIconQuestion = 32;
constexpr int kIconWarning = 48;
constexpr int kIconInformation = 64;

struct Choice {
    const char* label;
    int answer;
};

// The buttons of a message box style (its lowest four bits) and the answer
// that closing the box gives (0: it can't be closed without a button).
struct ButtonSet {
    std::vector<Choice> choices;
    int closeAnswer;
};

ButtonSet buttonsOfStyle(int style)
{
    constexpr int ok = 1, cancel = 2, abort = 3, retry = 4, ignore = 5, yes = kIdYes, no = kIdNo;
    switch (style & 0xF) {
    case 1:
        return { { { "_OK", ok }, { "_Cancel", cancel } }, cancel };
    case 2:
        return { { { "_Abort", abort }, { "_Retry", retry }, { "_Ignore", ignore } }, 0 };
    case 3:
        return { { { "_Yes", yes }, { "_No", no }, { "_Cancel", cancel } }, cancel };
    case kMbYesNo:
        return { { { "_Yes", yes }, { "_No", no } }, 0 };
    case 5:
        return { { { "_Retry", retry }, { "_Cancel", cancel } }, cancel };
    default:
        return { { { "_OK", ok } }, ok };
    }
}

struct Icon {
    GtkMessageType type;
    const char* name;
};

Icon iconOfStyle(int style)
{
    switch (style & 0xF0) {
    case kMbIconError:
        return { GTK_MESSAGE_ERROR, "dialog-error" };
    case kIconQuestion:
        return { GTK_MESSAGE_QUESTION, "dialog-question" };
    case kIconWarning:
        return { GTK_MESSAGE_WARNING, "dialog-warning" };
    case kIconInformation:
        return { GTK_MESSAGE_INFO, "dialog-information" };
    default:
        return { GTK_MESSAGE_OTHER, nullptr };
    }
}

// Owned by the window: over it while it is on the screen (at start-up the
// main window is not yet; else in the middle of the screen), and holding its
// input only: each of our windows is a group of its own, and a modal dialog
// takes the input of its group alone, so a question over the preview leaves
// the main window live.
void placeOver(GtkWidget* dialog, ControlId owner)
{
    GtkWindow* window = nativeWindow(owner);
    gtk_window_set_transient_for(GTK_WINDOW(dialog), window);
    bool shown = window && gtk_widget_get_visible(GTK_WIDGET(window));
    gtk_window_set_position(GTK_WINDOW(dialog), shown ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    if (window)
        gtk_window_group_add_window(gtk_window_get_group(window), GTK_WINDOW(dialog));
    gtk_window_set_modal(GTK_WINDOW(dialog), window != nullptr);
}

struct BoxRun {
    NestedLoop loop;
    int answer = 0;
    int closeAnswer = 0;
    bool done = false;
    bool destroyed = false;
};

int askWithButtons(const std::string& text, const std::string& title, int style, const ButtonSet& buttons, ControlId owner)
{
    Icon icon = iconOfStyle(style);
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), icon.type, GTK_BUTTONS_NONE, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    placeOver(dialog, owner);
    if (icon.name) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GtkWidget* image = gtk_image_new_from_icon_name(icon.name, GTK_ICON_SIZE_DIALOG);
        gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
        gtk_widget_show(image);
        G_GNUC_END_IGNORE_DEPRECATIONS
        g_object_set(dialog, "message-type", icon.type, nullptr); // the image made it "other"
    }
    std::vector<GtkWidget*> widgets;
    for (const Choice& choice : buttons.choices)
        widgets.push_back(gtk_dialog_add_button(GTK_DIALOG(dialog), choice.label, choice.answer));
    size_t defaultIndex = static_cast<size_t>((style >> 8) & 0xF);
    if (defaultIndex >= widgets.size())
        defaultIndex = 0;
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), buttons.choices[defaultIndex].answer);
    if (buttons.closeAnswer == 0)
        gtk_window_set_deletable(GTK_WINDOW(dialog), FALSE);

    BoxRun run;
    run.closeAnswer = buttons.closeAnswer;
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, gint response, gpointer data) {
        auto* run = static_cast<BoxRun*>(data);
        if (response > 0)
            run->answer = response;
        else if (run->closeAnswer != 0)
            run->answer = run->closeAnswer;
        else
            return; // Escape or the window's close: this box needs a button
        run->done = true;
        run->loop.quit();
    }),
        &run);
    // Gone without an answer (its owner's end took it): no button was pressed.
    g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        auto* run = static_cast<BoxRun*>(data);
        run->destroyed = true;
        if (!run->done) {
            run->done = true;
            run->loop.quit();
        }
    }),
        &run);
    keepOnClose(dialog);
    presentWhenMapped(dialog);
    gtk_widget_show_all(dialog);
    gtk_widget_grab_focus(widgets[defaultIndex]);
    run.loop.run();
    if (!run.destroyed)
        gtk_widget_destroy(dialog);
    return run.answer;
}

// The chooser inside a file dialog, found among its descendants.
GtkWidget* fileChooserWidgetIn(GtkWidget* widget)
{
    if (GTK_IS_FILE_CHOOSER_WIDGET(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* child = children; child && !found; child = child->next)
        found = fileChooserWidgetIn(GTK_WIDGET(child->data));
    g_list_free(children);
    return found;
}

bool isExistingFile(const char* path)
{
    struct stat info;
    return path && stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

} // namespace

int messageBox(const std::string& text, const std::string& title, int style, ControlId owner)
{
    return askWithButtons(text, title, style, buttonsOfStyle(style), owner);
}

WarningChoice warningBox(const std::string& text, ControlId owner)
{
    enum { goOn = 1, silence = 2, quit = 3 };
    ButtonSet buttons { { { "_Continue", goOn }, { "Continue, _no more warnings", silence }, { "_Quit", quit } }, goOn };
    switch (askWithButtons(text, "Warning", kIconWarning, buttons, owner)) {
    case silence:
        return WarningChoice::GoOnWithoutWarnings;
    case quit:
        return WarningChoice::Quit;
    default:
        return WarningChoice::GoOn;
    }
}

bool matchesFilePattern(const std::string& name, const std::string& patterns)
{
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string pattern = patterns.substr(start, end - start);
        if (pattern == "*.*" || (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0))
            return true;
        start = end + 1;
    }
    return false;
}

std::string openDialog(ControlId owner, const std::string& initialName, const std::vector<FileFilter>& filters)
{
    GtkWidget* dialog = gtk_file_chooser_dialog_new("Open", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
        "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    placeOver(dialog, owner);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    // Where a first Open dialog opens on the desktop the program came from.
    gchar* workingDirectory = g_get_current_dir();
    gtk_file_chooser_set_current_folder(chooser, workingDirectory);
    g_free(workingDirectory);
    for (size_t i = 0; i < filters.size(); ++i) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, filters[i].description.c_str());
        // GTK's own patterns heed case; these match the way the user expects.
        gtk_file_filter_add_custom(
            filter, GTK_FILE_FILTER_DISPLAY_NAME,
            [](const GtkFileFilterInfo* info, gpointer data) -> gboolean {
                return info->display_name && matchesFilePattern(info->display_name, *static_cast<std::string*>(data));
            },
            new std::string(filters[i].pattern), [](gpointer data) { delete static_cast<std::string*>(data); });
        gtk_file_chooser_add_filter(chooser, filter);
        if (i == 0)
            gtk_file_chooser_set_filter(chooser, filter);
    }
    presentWhenMapped(dialog);
    gtk_widget_show(dialog);
    // An Open dialog has no name of its own to preset: its file-name field is
    // opened holding the text instead, all of it selected, so that what the
    // user types takes its place. Accepting a name that is no existing file
    // leaves the dialog up (below).
    if (!initialName.empty()) {
        if (GtkWidget* widget = fileChooserWidgetIn(dialog))
            g_signal_emit_by_name(widget, "location-popup", initialName.c_str());
        GtkWidget* field = gtk_window_get_focus(GTK_WINDOW(dialog));
        if (field && GTK_IS_EDITABLE(field))
            gtk_editable_select_region(GTK_EDITABLE(field), 0, -1);
    }
    std::string path;
    while (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        gchar* chosen = gtk_file_chooser_get_filename(chooser);
        bool accepted = isExistingFile(chosen);
        if (accepted)
            path = chosen;
        g_free(chosen);
        if (accepted)
            break;
    }
    gtk_widget_destroy(dialog);
    return path;
}

std::optional<ColorValue> colourDialog(ControlId owner, ColorValue colour)
{
    GtkWidget* dialog = gtk_color_chooser_dialog_new("Color", nullptr);
    GtkColorChooser* chooser = GTK_COLOR_CHOOSER(dialog);
    placeOver(dialog, owner);
    gtk_color_chooser_set_use_alpha(chooser, FALSE);
    GdkRGBA current { (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0, 1.0 };
    gtk_color_chooser_set_rgba(chooser, &current);
    presentWhenMapped(dialog);
    std::optional<ColorValue> chosen;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        GdkRGBA rgba;
        gtk_color_chooser_get_rgba(chooser, &rgba);
        auto channel = [](double value) { return static_cast<ColorValue>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
        chosen = channel(rgba.red) | channel(rgba.green) << 8 | channel(rgba.blue) << 16;
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

} // namespace vextora::desktop
