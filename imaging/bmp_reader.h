// Our own reader of BMP files (core, info, V4 and V5 headers; 1 to 32 bits;
// bit fields; RLE4 and RLE8). Input is untrusted: every size and offset is
// checked against the file before anything is allocated or read. The reader
// is lenient: a file that ends inside its pixel data, or whose run codes
// reach beyond a line or the picture, still gives an image (every pixel whose
// bytes or codes are in the file and inside the picture is read, the rest
// stay black), and `repaired` tells the callers that want only sound files.
#pragma once

#include "imaging/dib_image.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vextora {

// A new 24-bit top-down image, upright, alpha dropped; nullptr when the bytes
// are not a BMP file we can read, the picture is larger than
// kMaxPicturePixels or its pixel data would start at or beyond the end.
DibImage* decodeBmp(const uint8_t* data, size_t size, bool* repaired = nullptr);

// Reads and decodes the file, which must be a regular file. On failure
// returns nullptr and, when `reason` is given, stores why (for an unopenable
// file: "Unable to open '<name>', in ReadDIB").
DibImage* readBmpFile(const std::string& fileName, std::string* reason = nullptr, bool* repaired = nullptr);

// True for a BMP file whose info header declares bit fields for 32-bit
// pixels: the picture library keeps those words as they are and describes
// them with the default masks, so only this reader reads them right.
bool bmpFileDeclares32BitBitFields(const std::string& fileName);

} // namespace vextora
