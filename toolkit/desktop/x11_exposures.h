// The X server's own repaints of our windows, which GTK does not report.
#pragma once

#include "toolkit/toolkit.h"

#include <gtk/gtk.h>

namespace vextora::desktop {

// Paint for `window` whenever X exposes part of its top-level widget (the
// platform repainting it, not our own drawing); a window that another client
// destroys is closed. False where the display is not X.
bool watchExposures(GtkWidget* topLevel, ControlId window);

} // namespace vextora::desktop
