#include "toolkit/desktop/desktop_parts.h"

#include <gdk/gdkx.h>

namespace vextora::desktop {

namespace {

GdkFilterReturn onNativeEvent(GdkXEvent* native, GdkEvent*, gpointer window)
{
    const auto* event = static_cast<const XEvent*>(native);
    if (event->type == Expose) {
        const XExposeEvent& expose = event->xexpose;
        windowExposed(GPOINTER_TO_INT(window), { expose.x, expose.y, expose.x + expose.width, expose.y + expose.height });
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
    if (gtk_widget_get_realized(topLevel))
        addFilter(topLevel, GINT_TO_POINTER(window));
    else
        g_signal_connect(topLevel, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer data) { addFilter(widget, data); }), GINT_TO_POINTER(window));
    return true;
}

} // namespace vextora::desktop
