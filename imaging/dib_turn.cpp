#include "imaging/dib_kit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vextora {

namespace {

// Fills `turned` row by row: its pixel (X, Y) is the source pixel at
// origin + Y * rowStep + X * columnStep. Square tiles keep the source rows a
// tile touches in cache while a quarter turn reads them across.
void copyTurned(DibImage* turned, const uint8_t* origin, ptrdiff_t rowStep, ptrdiff_t columnStep)
{
    constexpr int tile = 32;
    for (int tileY = 0; tileY < turned->height; tileY += tile) {
        int endY = std::min(tileY + tile, turned->height);
        for (int tileX = 0; tileX < turned->width; tileX += tile) {
            int endX = std::min(tileX + tile, turned->width);
            for (int y = tileY; y < endY; ++y) {
                uint8_t* to = dibRow(*turned, y) + 3 * tileX;
                const uint8_t* from = origin + y * rowStep + tileX * columnStep;
                for (int x = tileX; x < endX; ++x, to += 3, from += columnStep)
                    std::memcpy(to, from, 3);
            }
        }
    }
}

} // namespace

DibImage* rotateDibQuarter(const DibImage* image, int angle, int)
{
    int quarterTurns = ((angle % 360) + 360) % 360;
    if (quarterTurns % 90 != 0)
        return nullptr;
    quarterTurns /= 90;
    if (quarterTurns == 0)
        return cloneDibImage(image);

    const int w = image->width;
    const int h = image->height;
    const ptrdiff_t line = image->bytesPerLine;
    const uint8_t* bits = image->bits;
    DibImage* turned = quarterTurns == 2 ? allocDibImage(w, h) : allocDibImage(h, w);
    if (!turned)
        return nullptr;
    switch (quarterTurns) {
    case 1: // clockwise: new (h - 1 - y, x) = old (x, y)
        copyTurned(turned, bits + (h - 1) * line, 3, -line);
        break;
    case 2: // new (w - 1 - x, h - 1 - y) = old (x, y)
        copyTurned(turned, bits + (h - 1) * line + 3 * (w - 1), -line, -3);
        break;
    case 3: // counter-clockwise: new (y, w - 1 - x) = old (x, y)
        copyTurned(turned, bits + 3 * (w - 1), -3, line);
        break;
    }
    return turned;
}

} // namespace vextora
