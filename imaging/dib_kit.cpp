#include "imaging/dib_kit.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace vextora {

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
    for (int y = 0; y < image->height; ++y) {
        uint8_t* left = dibRow(*image, y);
        uint8_t* right = left + 3 * (image->width - 1);
        for (; left < right; left += 3, right -= 3) {
            std::swap(left[0], right[0]);
            std::swap(left[1], right[1]);
            std::swap(left[2], right[2]);
        }
    }
}

void flipDibRows(DibImage* image)
{
    for (int top = 0, bottom = image->height - 1; top < bottom; ++top, --bottom) {
        uint8_t* topRow = dibRow(*image, top);
        std::swap_ranges(topRow, topRow + image->bytesPerLine, dibRow(*image, bottom));
    }
}

} // namespace vextora
