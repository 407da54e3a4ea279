// Our own reader of BMP files (core, info, V4 and V5 headers; 1 to 32 bits;
// bit fields; RLE4 and RLE8). Input is untrusted: every size and offset is
// checked against the file before anything is allocated or read. A file that
// ends inside its pixel data still gives an image: every pixel whose bytes (or
// run codes) are in the file is read and the rest stay black.
#pragma once

#include "imaging/dib_image.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vextora {

// A new 24-bit top-down image, upright, alpha dropped; nullptr when the bytes
// are not a BMP file we can read, the picture is larger than
// kMaxPicturePixels or its pixel data would start at or beyond the end.
DibImage* decodeBmp(const uint8_t* data, size_t size);

// Reads and decodes the file. On failure returns nullptr and, when `reason`
// is given, stores why (for an unopenable file: "Unable to open '<name>', in ReadDIB").
DibImage* readBmpFile(const std::string& fileName, std::string* reason = nullptr);

} // namespace vextora
