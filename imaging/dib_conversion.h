// Turns a packed device-independent bitmap (a BITMAPINFO header with its
// colour table or bit-field masks, and rows of pixels, bottom-up when biHeight
// is positive, each row padded to 4 bytes) into a 24-bit top-down DibImage.
// A pure function over bytes: every size and offset is checked against the
// spans it is given, so any input is safe to hand in.
#pragma once

#include "imaging/dib_image.h"

#include <cstdint>
#include <span>

namespace vextora {

// How the pixel rows are to be read. Standard is a DIB of 1, 4, 8, 16, 24 or
// 32 bits per pixel as the header describes it; the others are the decoder's
// layouts of wider samples, whose headers give only the size and the bit
// count: 16-bit little-endian samples, one grey or R, G, B (, A), and 32-bit
// floating-point samples R, G, B (, A).
enum class DibSampleType { Standard, Grey16, Rgb16, Rgba16, RgbFloat, RgbaFloat };

struct PackedDib {
    std::span<const uint8_t> info; // BITMAPINFOHEADER (biSize >= 40), masks at offset 40, colour table at biSize
    std::span<const uint8_t> bits;
    DibSampleType sampleType = DibSampleType::Standard;
};

// The spans of a bitmap held in trusted memory (the decoder's own), sized
// from its header. A null info or bits pointer gives an empty span.
PackedDib packedDibInMemory(const void* info, const void* bits, DibSampleType sampleType);

// Writes the picture upright into the image from its top-left corner: the
// picture's top row becomes row 0. Colour-table indices beyond the table give
// black; alpha is dropped; bit-field channels are scaled to the full 0-255
// range, 16-bit samples likewise; floating-point samples are clamped to 0..1
// and scaled to 0..255. Pixels beyond either picture's edge are
// left alone. Returns false, the image untouched, when the header describes
// nothing this can read or the bits are shorter than the header says.
bool convertDibPixels(const PackedDib& source, DibImage* target);

} // namespace vextora
