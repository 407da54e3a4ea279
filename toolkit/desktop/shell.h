// Handing a file to the desktop's own applications.
#pragma once

#include <string>

namespace vextora::desktop {

// Opens the file with the desktop's default application for it, without
// waiting for it.
void openWithDesktop(const std::string& path);

} // namespace vextora::desktop
