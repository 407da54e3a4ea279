// The native side of the toolkit's controls, for the dialogs that stand over
// our windows and for the tests that look at them.
#pragma once

#include "toolkit/toolkit.h"

#include <gtk/gtk.h>

namespace vextora::desktop {

// The GTK window of a toolkit window; nullptr for kNoControl or anything else.
GtkWindow* nativeWindow(ControlId window);
// The native widget of a control: a window's GtkWindow, a tab item's page.
GtkWidget* nativeWidget(ControlId id);

} // namespace vextora::desktop
