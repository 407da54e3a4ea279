// The desktop backend: the toolkit's controls mirrored as wxWidgets 3.2
// (GTK 3) windows on an X display. It shows what the toolkit's core holds,
// asks the user through the platform's dialogs and hands native events to the
// core's entry points; every rule stays in the core.
#pragma once

namespace vextora {

// Opens the display and installs the desktop backend for the rest of the run.
// Without a usable display it prints one line saying so to standard error
// and returns false, having installed nothing.
bool startDesktopBackend(int& argc, char** argv);

} // namespace vextora
