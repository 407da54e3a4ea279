// Pixel rows of device-independent bitmaps (BMP files, the picture library's
// bitmaps, icon images) turned into 24-bit B, G, R pixels, and the
// little-endian fields those formats are made of. Every reader of the
// program widens a channel here, so a value reads the same whoever reads it:
// a field of n bits widens to round(v * 255 / (2^n - 1)), to nearest, so the
// largest value gives 255 and 0 gives 0. Nothing here checks sizes: callers
// hand in rows they have checked to be long enough.
#pragma once

#include "imaging/dib_image.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vextora {

// biCompression
enum : uint32_t {
    kBiRgb = 0,
    kBiRle8 = 1,
    kBiRle4 = 2,
    kBiBitFields = 3,
    kBiJpeg = 4,
    kBiPng = 5,
    kBiAlphaBitFields = 6,
};

constexpr uint16_t readLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
constexpr uint32_t readLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void writeLe16(uint8_t* p, uint16_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

inline void writeLe32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

// A sample of 16 bits widened like a 16-bit field.
constexpr uint8_t widenSample16(uint32_t sample) { return uint8_t((sample * 255 + 32767) / 65535); }

// A floating-point sample: 0 to 1 scaled to 0 to 255 and rounded; below 0
// (and not a number) is 0, above 1 is 255.
constexpr uint8_t widenSampleFloat(float sample)
{
    if (!(sample > 0.0f))
        return 0;
    if (sample >= 1.0f)
        return 255;
    return uint8_t(double(sample) * 255.0 + 0.5);
}

// One colour of a bit-field pixel: the pixel's bits under the mask, shifted
// down to the mask's lowest bit, widened against the mask's own value (a
// mask with holes counts as the field from its lowest to its highest bit).
// A zero mask reads 0 for every pixel.
class MaskChannel {
public:
    explicit MaskChannel(uint32_t mask);

    uint8_t operator()(uint32_t pixel) const
    {
        const uint32_t value = (pixel & mask_) >> shift_;
        if (!levels_.empty())
            return levels_[value];
        return uint8_t((uint64_t(value) * 255 + span_ / 2) / span_); // fields of more than 16 bits
    }

private:
    uint32_t mask_;
    int shift_ = 0;
    uint32_t span_ = 1; // the mask shifted down: odd, so a quotient never lies halfway
    std::vector<uint8_t> levels_; // for fields of up to 16 bits, one entry per value
};

// A colour table as B, G, R; entries the bitmap doesn't hold are black.
using ColorTable = std::array<BgrColor, 256>;

// `count` entries (at most 256) of `entrySize` bytes each, blue first: 4 for
// RGBQUAD, 3 for the core header's RGBTRIPLE.
ColorTable readColorTable(const uint8_t* entries, size_t count, size_t entrySize);

// `count` indices of 1, 4 or 8 bits (the leftmost pixel in the high bits of
// its byte) looked up in the table; each colour's 3 bytes are written every
// `targetStep` bytes, so an icon's 4-byte pixels can take them too.
void expandIndexedRow(const uint8_t* source, int bitsPerIndex, int count, const ColorTable& table,
    uint8_t* target, size_t targetStep = 3);

// The masks a 16- or 32-bit bitmap without bit fields implies: 5-5-5, or
// 8-8-8 with the fourth byte unused. Red, green, blue.
std::array<uint32_t, 3> defaultMasks(int bitCount);

// Turns stored rows of one uncompressed layout into 24-bit rows: 1, 4 and 8
// bits through a colour table, 16 and 32 bits through masks (red, green,
// blue), 24 bits as they are. Alpha, and any bit outside the masks, is dropped.
class RowConverter {
public:
    RowConverter(int bitCount, const std::array<uint32_t, 3>& masks, const ColorTable& table);

    // The first `count` pixels of the stored row into `target`.
    void convert(const uint8_t* source, int count, uint8_t* target) const;

private:
    template <int PixelBytes>
    void convertMasked(const uint8_t* source, int count, uint8_t* target) const;

    int bitCount_;
    bool plainBgrx_; // 32 bits in the order blue, green, red, unused: bytes copied as they are
    MaskChannel red_, green_, blue_;
    ColorTable table_;
};

} // namespace vextora
