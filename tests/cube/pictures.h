// Small generated pictures for the cube tests: solid faces and quadrant
// faces (a distinct colour per quarter, so every turn and flip shows), and
// reading back the colour at the centre of each quarter of a square region.
#pragma once

#include "imaging/dib_image.h"

#include <array>

namespace vextora::testing {

using Image = ImagePtr;

// Top-left, top-right, bottom-left, bottom-right.
using Quadrants = std::array<BgrColor, 4>;

inline Image quadrant_image(int width, int height, const Quadrants& q)
{
    Image image(allocDibImage(width, height));
    for (int y = 0; y < height; ++y) {
        uint8_t* pixel = dibRow(*image, y);
        for (int x = 0; x < width; ++x, pixel += 3) {
            const BgrColor& c = q[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            pixel[0] = c.b;
            pixel[1] = c.g;
            pixel[2] = c.r;
        }
    }
    return image;
}

inline Image solid_image(int width, int height, BgrColor c)
{
    return quadrant_image(width, height, { c, c, c, c });
}

inline BgrColor pixel_at(const DibImage* image, int x, int y)
{
    const uint8_t* pixel = dibRow(*image, y) + 3 * x;
    return { pixel[0], pixel[1], pixel[2] };
}

// The colours at the centres of the four quarters of the side x side square at (x0, y0).
inline Quadrants quadrants_of(const DibImage* image, int side, int x0 = 0, int y0 = 0)
{
    const int a = side / 4;
    const int b = side - 1 - side / 4;
    return { pixel_at(image, x0 + a, y0 + a), pixel_at(image, x0 + b, y0 + a),
        pixel_at(image, x0 + a, y0 + b), pixel_at(image, x0 + b, y0 + b) };
}

// What each turn or flip does to the quarters.
inline Quadrants turned_half(const Quadrants& q) { return { q[3], q[2], q[1], q[0] }; }
inline Quadrants turned_clockwise(const Quadrants& q) { return { q[2], q[0], q[3], q[1] }; }
inline Quadrants turned_counter_clockwise(const Quadrants& q) { return { q[1], q[3], q[0], q[2] }; }
inline Quadrants mirrored(const Quadrants& q) { return { q[1], q[0], q[3], q[2] }; }
inline Quadrants flipped(const Quadrants& q) { return { q[2], q[3], q[0], q[1] }; }

inline bool same_pixels(const DibImage* a, const DibImage* b, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!(pixel_at(a, x, y) == pixel_at(b, x, y)))
                return false;
        }
    }
    return true;
}

} // namespace vextora::testing
