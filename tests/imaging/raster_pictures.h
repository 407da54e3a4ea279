// Test pictures for the raster operations: every pixel tells where it came
// from, so a flip, a turn, an off-by-one or a B/R swap shows at once.
#pragma once

#include "imaging/dib_image.h"

#include <random>
#include <vector>

namespace raster_test {

using vextora::BgrColor;
using vextora::DibImage;

inline BgrColor pixelAt(const DibImage* image, int x, int y)
{
    const uint8_t* pixel = vextora::dibRow(*image, y) + 3 * x;
    return { pixel[0], pixel[1], pixel[2] };
}

inline void setPixel(DibImage* image, int x, int y, BgrColor colour)
{
    uint8_t* pixel = vextora::dibRow(*image, y) + 3 * x;
    pixel[0] = colour.b, pixel[1] = colour.g, pixel[2] = colour.r;
}

// Pixel (x, y) of a picture up to 51 x 36: blue 5x, green 7y, red high near
// the top-left corner and low at the bottom-right, so red is far from blue.
inline BgrColor positionColour(int x, int y)
{
    return { uint8_t(5 * x), uint8_t(7 * y), uint8_t(250 - 3 * x - 2 * y) };
}

// An image painted with positionColour, padding bytes set to 0xA5.
inline DibImage* makePositionPicture(int width, int height)
{
    DibImage* image = vextora::allocDibImage(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            setPixel(image, x, y, positionColour(x, y));
        for (int k = 3 * width; k < image->bytesPerLine; ++k)
            vextora::dibRow(*image, y)[k] = 0xA5;
    }
    return image;
}

inline DibImage* makeRandomPicture(int width, int height, unsigned seed)
{
    DibImage* image = vextora::allocDibImage(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            setPixel(image, x, y, { uint8_t(random()), uint8_t(random()), uint8_t(random()) });
    return image;
}

inline std::vector<uint8_t> bytesOf(const DibImage* image)
{
    return { image->bits, image->bits + image->bytesTotal };
}

} // namespace raster_test
