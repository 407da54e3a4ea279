// The image record: every picture of the program is a DibImage.
// Pixels are 24-bit B, G, R, rows top-down (row 0 is the top of the picture),
// each row padded with zero bytes to a multiple of 4. Row y starts at
// bits + y * bytesPerLine. A DibImage owns its DibBitmap through `handle`, and
// the bitmap owns the pixel memory; freeDibImage releases all of it, once.
// nullptr stands for "no image".
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace vextora {

// The pixel memory of an image, as drawing reaches it (surfaces, blits,
// stretches). `bits` is the same address as the owning DibImage's `bits`.
struct DibBitmap {
    uint8_t* bits;
    int width;
    int height;
    int bytesPerLine;
};

struct DibImage {
    DibBitmap* handle;
    uint8_t* bits;
    int width;
    int height;
    int bytesPerLine;
    size_t bytesTotal;
    int padding;
};

// {B, G, R}: the byte order of a pixel. Not a ColorValue, whose lowest byte is red.
struct BgrColor {
    uint8_t b;
    uint8_t g;
    uint8_t r;
    friend bool operator==(const BgrColor&, const BgrColor&) = default;
};

// 3 * width rounded up to a multiple of 4; the one place that says so.
constexpr int dibBytesPerLine(int width) { return (3 * width + 3) / 4 * 4; }

inline uint8_t* dibRow(const DibBitmap& bitmap, int y)
{
    assert(y >= 0 && y < bitmap.height);
    return bitmap.bits + static_cast<size_t>(y) * static_cast<size_t>(bitmap.bytesPerLine);
}

inline uint8_t* dibRow(const DibImage& image, int y)
{
    assert(y >= 0 && y < image.height);
    return image.bits + static_cast<size_t>(y) * static_cast<size_t>(image.bytesPerLine);
}

// A new all-black image, padding included; nullptr for a width or height
// below 1, a size that doesn't fit the record, or memory the system refuses.
DibImage* allocDibImage(int width, int height);

// Releases the image, its bitmap and pixel memory. Never given nullptr.
void freeDibImage(DibImage* image);

// The one owner of an image, for holders that release it by scope.
struct DibImageDeleter {
    void operator()(DibImage* image) const
    {
        if (image)
            freeDibImage(image);
    }
};
using ImagePtr = std::unique_ptr<DibImage, DibImageDeleter>;

// An independent copy, all bytesTotal bytes; nullptr when the make fails.
DibImage* cloneDibImage(const DibImage* image);

// One block copy of bytesTotal bytes between images of the same size.
void copyDibPixels(DibImage* destination, const DibImage* source);

// The pixel (x, y) as {B, G, R}; empty unless width > x and height > y.
std::optional<BgrColor> dibPixelAt(const DibImage* image, int x, int y);

} // namespace vextora
