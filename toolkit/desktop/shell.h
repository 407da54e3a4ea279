// Handing a file to the desktop's own applications, in the environment the
// program was started with: the settings it makes for itself are its own.
#pragma once

#include <string>

namespace vextora::desktop {

// Notes a variable's value as the program found it, before the program sets
// it for itself; the applications it starts get that value back, or no such
// variable where there was none.
void keepStartValue(const char* name);

// Opens the file with the desktop's default application for it, without
// waiting for it.
void openWithDesktop(const std::string& path);

} // namespace vextora::desktop
