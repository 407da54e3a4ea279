// What every top-level window of ours does, dialogs included.
#pragma once

#include <gtk/gtk.h>

namespace vextora::desktop {

// The style class of our own windows, which the compact look applies to.
inline constexpr const char* kCompactStyleClass = "vextora";

// Gives the window the keyboard once it is on the screen, also where no
// window manager would (a test's X server).
void presentWhenMapped(GtkWidget* window);

// Closing the dialog's window answers through its "response" only and
// leaves the window for its owner to destroy.
void keepOnClose(GtkWidget* dialog);

} // namespace vextora::desktop
