#include "imaging/tint.h"

#include <array>
#include <cmath>

namespace vextora {

namespace {

using Ramp = std::array<std::array<uint8_t, 3>, 256>;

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
    double step = colourValue / 127.0;
    double running = 0;
    for (int k = 0; k <= 127; ++k) {
        ramp[k][channel] = clampToByte(running);
        running = running + step;
    }
    double stepToWhite = (255 - colourValue) / 127.0;
    running = 255;
    for (int k = 255; k >= 128; --k) {
        ramp[k][channel] = clampToByte(running);
        running = running - stepToWhite;
    }
}

} // namespace

void tintDibImage(DibImage* image, BgrColor colour)
{
    Ramp ramp;
    fillRampChannel(ramp, 0, colour.b);
    fillRampChannel(ramp, 1, colour.g);
    fillRampChannel(ramp, 2, colour.r);

    const int rowBytes = 3 * image->width;
    for (int y = 0; y < image->height; ++y) {
        uint8_t* pixel = dibRow(*image, y);
        uint8_t* const end = pixel + rowBytes;
        for (; pixel != end; pixel += 3) {
            unsigned grey = (114u * pixel[0] + 587u * pixel[1] + 299u * pixel[2]) / 1000u;
            const auto& entry = ramp[grey];
            pixel[0] = entry[0];
            pixel[1] = entry[1];
            pixel[2] = entry[2];
        }
    }
}

} // namespace vextora
