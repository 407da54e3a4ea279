#include "imaging/tint.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vextora {

namespace {

// Pixels are moved as little-endian words, B in the lowest byte.
static_assert(std::endian::native == std::endian::little);

// Entry k packed as B | G << 8 | R << 16: the byte order of a pixel.
using Ramp = std::array<uint32_t, 256>;

uint8_t clampToByte(double value)
{
    double floored = std::floor(value);
    if (floored < 0)
        return 0;
    if (floored > 255)
        return 255;
    return static_cast<uint8_t>(floored);
}

// The running values are sums, never k * step: the rounding of each addition
// is part of the ramp, so entry 127 of some colours is one below the colour.
void fillRampChannel(Ramp& ramp, int channel, int colourValue)
{
    const int shift = 8 * channel;
    double step = colourValue / 127.0;
    double running = 0;
    for (int k = 0; k <= 127; ++k) {
        ramp[k] |= uint32_t { clampToByte(running) } << shift;
        running = running + step;
    }
    double stepToWhite = (255 - colourValue) / 127.0;
    running = 255;
    for (int k = 255; k >= 128; --k) {
        ramp[k] |= uint32_t { clampToByte(running) } << shift;
        running = running - stepToWhite;
    }
}

// floor(S / 1000) for every weighted sum S = 114B + 587G + 299R up to 255,000
// equals (S * 268436) >> 28. With the factor folded into one table per
// channel, a pixel's grey level takes three look-ups, two additions and a
// shift instead of multiplications and a division.
constexpr uint64_t kLevelFactor = 268436;
constexpr int kLevelShift = 28;

constexpr bool levelByFactorIsExact()
{
    for (uint64_t sum = 0; sum <= 255000; ++sum)
        if ((sum * kLevelFactor) >> kLevelShift != sum / 1000)
            return false;
    return true;
}
static_assert(levelByFactorIsExact());

struct LevelTables {
    uint64_t blue[256], green[256], red[256];
    constexpr LevelTables()
        : blue {}, green {}, red {}
    {
        for (uint64_t value = 0; value < 256; ++value) {
            blue[value] = 114 * value * kLevelFactor;
            green[value] = 587 * value * kLevelFactor;
            red[value] = 299 * value * kLevelFactor;
        }
    }
};
constexpr LevelTables kLevels;

} // namespace

void tintDibImage(DibImage* image, BgrColor colour)
{
    Ramp ramp {};
    fillRampChannel(ramp, 0, colour.b);
    fillRampChannel(ramp, 1, colour.g);
    fillRampChannel(ramp, 2, colour.r);
    auto levelOf = [](uint32_t b, uint32_t g, uint32_t r) {
        return (kLevels.blue[b] + kLevels.green[g] + kLevels.red[r]) >> kLevelShift;
    };

    for (int y = 0; y < image->height; ++y) {
        uint8_t* pixel = dibRow(*image, y);
        uint8_t* const last = pixel + 3 * (image->width - 1);
        // A pixel is written as a 4-byte word whose last byte lands on the
        // next pixel's blue, so that byte is read first; the last pixel of a
        // row is written byte by byte, to leave the padding alone.
        uint32_t b = pixel[0], g = pixel[1], r = pixel[2];
        for (; pixel != last; pixel += 3) {
            uint32_t entry = ramp[levelOf(b, g, r)];
            b = pixel[3], g = pixel[4], r = pixel[5];
            std::memcpy(pixel, &entry, 4);
        }
        uint32_t entry = ramp[levelOf(b, g, r)];
        pixel[0] = uint8_t(entry), pixel[1] = uint8_t(entry >> 8), pixel[2] = uint8_t(entry >> 16);
    }
}

} // namespace vextora
