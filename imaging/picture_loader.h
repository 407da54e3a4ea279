// Picture files in: any format the FreeImage library decodes becomes a new
// 24-bit top-down DibImage of the picture's size, upright. The library is
// opened at the first picture load, each function looked up when a load first
// reaches it; a missing library or function is a fatal error (codes 465, 464,
// 463). The decoding itself runs in decoder processes (decoder_client.h), so a
// picture that crashes or hangs the library, or exhausts its memory, gives
// nullptr and the program goes on. Pictures above kMaxPicturePixels give
// nullptr, refused from their header where the format allows.
#pragma once

#include "imaging/dib_image.h"

#include <string>
#include <vector>

namespace vextora {

// Names the library; opens nothing yet. Called once at start-up, before the
// main window is built. Registering again forgets every binding; tests use it
// to name a library that is missing or lacks functions.
void registerPictureLoader(const std::string& libraryName = "libfreeimage.so.3");

// A new image owned by the caller, or nullptr when the file can't be read.
DibImage* loadImageFile(const std::string& fileName);

// The same as loadImageFile on each name in turn, images in the same order,
// but the files are decoded side by side.
std::vector<DibImage*> loadImageFiles(const std::vector<std::string>& fileNames);

} // namespace vextora
