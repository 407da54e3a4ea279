/*
 * Connects GTK signal handlers to top-level windows: one swallows the window's close request, the
 * other raises and focuses a window once it is mapped.
 */
#include "toolkit/desktop/top_level_windows.h"

namespace vextora::desktop {

void keepOnClose(GtkWidget* dialog)
{
    g_signal_connect(dialog, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean { return TRUE; }), nullptr);
}

void presentWhenMapped(GtkWidget* window)
{
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer) -> gboolean {
        gtk_window_present(GTK_WINDOW(widget));
        return FALSE;
    }),
        nullptr);
}

} // namespace vextora::desktop
