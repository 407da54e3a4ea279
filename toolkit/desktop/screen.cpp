/*
 * Asks GDK for the default display's primary monitor size and the default screen's resolution.
 */
#include "toolkit/desktop/screen.h"

#include <gtk/gtk.h>

#include <cmath>

namespace vextora::desktop {

ScreenSize screenSize()
{
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    // Without a primary monitor, the first monitor is used.
    if (!monitor && display)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return { 0, 0 };
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    return { geometry.width, geometry.height };
}

int pixelsPerInch()
{
    GdkScreen* screen = gdk_screen_get_default();
    double resolution = screen ? gdk_screen_get_resolution(screen) : 0;
    // A resolution of 95.6 rounds to 96; zero or less falls back to 96.
    return resolution > 0 ? static_cast<int>(std::lround(resolution)) : 96;
}

} // namespace vextora::desktop
