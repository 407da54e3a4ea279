#include "toolkit/desktop/x11_exposures.h"

#include "toolkit/desktop/native_events.h"

#include "toolkit/backend.h"

#include <gdk/gdkx.h>
#include <wx/app.h>

namespace vextora::desktop {

namespace {

XErrorHandler platformErrorHandler = nullptr;

// A window that another client destroyed can still be the target of requests
// already on their way, and so can the pixmaps and render pictures made for
// it; the error that comes back must not end the program, which closes that
// window in good order instead. Core errors of other kinds go to the
// platform's own handler. (Extension errors, numbered from 128, are the
// render pictures' and input devices' stale-resource errors.)
int onXError(Display* display, XErrorEvent* error)
{
    const int code = error->error_code;
    if (code == BadWindow || code == BadDrawable || code == BadPixmap || code >= 128)
        return 0;
    return platformErrorHandler ? platformErrorHandler(display, error) : 0;
}

GdkFilterReturn onNativeEvent(GdkXEvent* native, GdkEvent*, gpointer window)
{
    const auto* event = static_cast<const XEvent*>(native);
    if (event->type == Expose) {
        const XExposeEvent& expose = event->xexpose;
        windowExposed(GPOINTER_TO_INT(window), { expose.x, expose.y, expose.x + expose.width, expose.y + expose.height });
    } else if (event->type == DestroyNotify && event->xdestroywindow.window == event->xdestroywindow.event) {
        // Something outside the program took the window away (a window
        // manager's kill, a test driver): that is a close. When the program
        // destroyed it itself, the core no longer knows the id and this does
        // nothing. Deferred, because GTK is still tearing the window down here.
        // From here on the window's leftovers fail, whoever asks: an error
        // trap that is never popped keeps the platform from ending the
        // program on them, and our handler serves outside its traps.
        gdk_x11_display_error_trap_push(gdk_display_get_default());
        XErrorHandler current = XSetErrorHandler(onXError);
        if (current != onXError)
            platformErrorHandler = current;
        const ControlId id = GPOINTER_TO_INT(window);
        wxTheApp->CallAfter([id] { windowClosed(id); });
    }
    return GDK_FILTER_CONTINUE;
}

void addFilter(GtkWidget* topLevel, gpointer window)
{
    gdk_window_add_filter(gtk_widget_get_window(topLevel), onNativeEvent, window);
}

} // namespace

bool watchExposures(GtkWidget* topLevel, ControlId window)
{
    if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(topLevel)))
        return false;
    if (!platformErrorHandler)
        platformErrorHandler = XSetErrorHandler(onXError);
    if (gtk_widget_get_realized(topLevel))
        addFilter(topLevel, GINT_TO_POINTER(window));
    else
        g_signal_connect(topLevel, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer data) { addFilter(widget, data); }), GINT_TO_POINTER(window));
    return true;
}

} // namespace vextora::desktop
