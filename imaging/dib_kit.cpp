#include "imaging/dib_kit.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vextora {

namespace {

// Pixels are moved as little-endian words, B in the lowest byte.
static_assert(std::endian::native == std::endian::little);

// Writes the `width` pixels at `from` to `to` in reverse order. Pixels move
// as 4-byte words where that stays inside both rows: a word read takes the
// first byte of the pixel to its right, a word written puts a byte on the
// next pixel, which is written in full right after.
void copyReversed(uint8_t* to, const uint8_t* from, int width)
{
    const uint8_t* pixel = from + 3 * (width - 1);
    if (width > 1) {
        uint32_t word = pixel[0] | pixel[1] << 8 | pixel[2] << 16;
        std::memcpy(to, &word, 4);
        to += 3, pixel -= 3;
        for (uint8_t* const last = to + 3 * (width - 2); to != last; to += 3, pixel -= 3)
            std::memcpy(to, pixel, 4);
    }
    std::memcpy(to, pixel, 3);
}

// Fills `turned`, a quarter turn: its pixel (X, Y) is the source pixel at
// origin + Y * rowStep + X * columnStep, with rowStep +3 or -3, so the pixels
// of two neighbouring rows of `turned` lie side by side in one source row and
// are read together. Square tiles keep in cache the source rows that a tile
// reads across.
void copyQuarterTurn(DibImage* turned, const uint8_t* origin, ptrdiff_t rowStep, ptrdiff_t columnStep)
{
    constexpr int tile = 32;
    const bool clockwise = rowStep > 0;
    for (int tileY = 0; tileY < turned->height; tileY += tile) {
        const int endY = std::min(tileY + tile, turned->height);
        for (int tileX = 0; tileX < turned->width; tileX += tile) {
            const int endX = std::min(tileX + tile, turned->width);
            // Pixels are stored as 4-byte words, the extra byte written again
            // with the next pixel; the last pixel of a row is not.
            const int wordEndX = endX == turned->width ? endX - 1 : endX;
            int y = tileY;
            for (; y + 1 < endY; y += 2) {
                uint8_t* upper = dibRow(*turned, y) + 3 * tileX;
                uint8_t* lower = dibRow(*turned, y + 1) + 3 * tileX;
                const uint8_t* pair = origin + std::min(y * rowStep, (y + 1) * rowStep) + tileX * columnStep;
                int x = tileX;
                for (; x < wordEndX; ++x, upper += 3, lower += 3, pair += columnStep) {
                    uint32_t left;
                    uint16_t rightEnd;
                    std::memcpy(&left, pair, 4);
                    std::memcpy(&rightEnd, pair + 4, 2);
                    uint32_t right = left >> 24 | uint32_t { rightEnd } << 8;
                    std::memcpy(upper, clockwise ? &left : &right, 4);
                    std::memcpy(lower, clockwise ? &right : &left, 4);
                }
                if (x < endX) {
                    std::memcpy(upper, clockwise ? pair : pair + 3, 3);
                    std::memcpy(lower, clockwise ? pair + 3 : pair, 3);
                }
            }
            if (y < endY) {
                uint8_t* to = dibRow(*turned, y) + 3 * tileX;
                const uint8_t* from = origin + y * rowStep + tileX * columnStep;
                for (int x = tileX; x < endX; ++x, to += 3, from += columnStep)
                    std::memcpy(to, from, 3);
            }
        }
    }
}

} // namespace

DibImage* cropDibImage(const DibImage* image, int x1, int y1, int x2, int y2)
{
    long long width = static_cast<long long>(x2) - x1 + 1;
    long long height = static_cast<long long>(y2) - y1 + 1;
    if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX)
        return nullptr;
    DibImage* crop = allocDibImage(static_cast<int>(width), static_cast<int>(height));
    if (!crop)
        return nullptr;

    // A new image is black, so only the part that overlaps the source is copied.
    long long firstColumn = std::max(x1, 0);
    long long endColumn = std::min<long long>(x2 + 1LL, image->width);
    long long firstRow = std::max(y1, 0);
    long long endRow = std::min<long long>(y2 + 1LL, image->height);
    if (firstColumn >= endColumn || firstRow >= endRow)
        return crop;
    size_t rowBytes = static_cast<size_t>(3 * (endColumn - firstColumn));
    for (long long y = firstRow; y < endRow; ++y) {
        const uint8_t* from = dibRow(*image, static_cast<int>(y)) + 3 * firstColumn;
        uint8_t* to = dibRow(*crop, static_cast<int>(y - y1)) + 3 * (firstColumn - x1);
        std::memcpy(to, from, rowBytes);
    }
    return crop;
}

void mirrorDibImage(DibImage* image)
{
    const size_t rowBytes = 3 * static_cast<size_t>(image->width);
    std::vector<uint8_t> scratch(rowBytes);
    for (int y = 0; y < image->height; ++y) {
        uint8_t* row = dibRow(*image, y);
        std::memcpy(scratch.data(), row, rowBytes);
        copyReversed(row, scratch.data(), image->width);
    }
}

void flipDibRows(DibImage* image)
{
    for (int top = 0, bottom = image->height - 1; top < bottom; ++top, --bottom) {
        uint8_t* topRow = dibRow(*image, top);
        std::swap_ranges(topRow, topRow + image->bytesPerLine, dibRow(*image, bottom));
    }
}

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
        copyQuarterTurn(turned, bits + (h - 1) * line, 3, -line);
        break;
    case 2: // new (w - 1 - x, h - 1 - y) = old (x, y)
        for (int y = 0; y < h; ++y)
            copyReversed(dibRow(*turned, y), dibRow(*image, h - 1 - y), w);
        break;
    case 3: // counter-clockwise: new (y, w - 1 - x) = old (x, y)
        copyQuarterTurn(turned, bits + 3 * (w - 1), -3, line);
        break;
    }
    return turned;
}

} // namespace vextora
