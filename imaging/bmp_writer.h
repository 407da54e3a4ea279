// Writes a rectangular region of an image as an uncompressed 24-bit BMP file:
// 54-byte header, rows bottom-up, each padded with zeros to 4 bytes.
#pragma once

#include "imaging/dib_image.h"

#include <string>

namespace vextora {

// Both ends inclusive, in either order, clamped to the image. Returns 0 when
// the file was written, 1 when the region was refused (one column or one row
// after clamping) or the file could not be written.
int writeDibBmp(const DibImage* image, const std::string& fileName, int x1, int y1, int x2, int y2);

} // namespace vextora
