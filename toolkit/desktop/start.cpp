#include "toolkit/desktop/desktop_backend.h"
#include "toolkit/desktop/backend_instance.h"
#include "toolkit/desktop/screen.h"
#include "toolkit/desktop/shell.h"
#include "toolkit/desktop/top_level_windows.h"

#include <wx/wx.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vextora {

namespace desktop {

namespace {

class DesktopApp : public wxApp {
public:
    bool OnInit() override
    {
        // The toolkit's core ends the loop when the main window closes.
        SetExitOnFrameDelete(false);
        return true;
    }
};

void reportAssert(const wxString& file, int line, const wxString& function, const wxString& condition, const wxString& message)
{
    std::fprintf(stderr, "wxWidgets assertion %s failed in %s (%s:%d): %s\n", condition.utf8_str().data(),
        function.utf8_str().data(), file.utf8_str().data(), line, message.utf8_str().data());
}

// The controls' rectangles were made for the toolkit's 8-point text and
// tight native padding; without this the eight tabs need scroll arrows and the
// check boxes' captions run out of their boxes. Only our own windows.
constexpr const char* kCompactTheme = R"css(
.vextora notebook > header { padding: 0; }
.vextora notebook > header tabs { margin: 0; }
.vextora notebook > header tab { padding: 1px 3px; margin: 0; min-height: 0; min-width: 0; }
.vextora button { padding: 0 4px; min-height: 0; min-width: 0; }
.vextora checkbutton, .vextora radiobutton { padding: 0; min-height: 0; }
.vextora check, .vextora radio { min-width: 12px; min-height: 12px; margin: 0 3px 0 0; padding: 0; }
.vextora entry { min-height: 0; padding: 0 3px; }
)css";

void loadCompactTheme()
{
    // The face and size the toolkit draws its own text in.
    const std::string text = ".vextora * { font-family: \"MS Sans Serif\", sans-serif; font-size: "
        + std::to_string(captionPixels(pixelsPerInch())) + "px; }";
    const std::string theme = text + kCompactTheme;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, theme.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
        GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

} // namespace

} // namespace desktop

bool startDesktopBackend(int& argc, char** argv)
{
    for (const char* name : { "GDK_BACKEND", "GDK_SCALE", "GSETTINGS_BACKEND" })
        desktop::keepStartValue(name);
    // Positions are X11 pixels: centring and placing windows need X (also
    // through a Wayland session's X server), and one pixel must stay one pixel.
    if (std::getenv("DISPLAY") && !std::getenv("GDK_BACKEND"))
        setenv("GDK_BACKEND", "x11", 1);
    setenv("GDK_SCALE", "1", 1);
    // The program keeps nothing between runs, the dialogs' memory included.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    // The dialogs speak the user's language; numbers keep the C form.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    wxSetAssertHandler(desktop::reportAssert);
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::EnableLogging(false); // the one line below says it all
    wxApp::SetInstance(new desktop::DesktopApp);
    bool started = wxEntryStart(argc, argv) && wxTheApp && wxTheApp->CallOnInit();
    wxLog::EnableLogging(true);
    if (!started) {
        std::fputs("vextora2: no display to show its windows on (DISPLAY is not set or cannot be opened); start it in a graphical desktop session\n", stderr);
        return false;
    }
    desktop::loadCompactTheme();
    setBackend(&desktop::desktopBackend());
    return true;
}

} // namespace vextora
