// Picture files in: any format the FreeImage library decodes becomes a new
// 24-bit top-down DibImage of the picture's size, upright. The library is
// opened at the first call of any of its functions, each function looked up
// at its own first call; a missing library or function is a fatal error
// (codes 465, 464, 463).
#pragma once

#include "imaging/dib_image.h"

#include <string>

namespace vextora {

// Registers the library's functions by name; opens nothing yet. Called once
// at start-up, before the main window is built (loadImageFile registers with
// the default name if nobody did). Registering again forgets every binding;
// tests use it to name a library that is missing or lacks functions.
void registerPictureLoader(const std::string& libraryName = "libfreeimage.so.3");

// A new image owned by the caller, or nullptr when the file can't be read.
DibImage* loadImageFile(const std::string& fileName);

} // namespace vextora
