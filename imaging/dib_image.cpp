#include "imaging/dib_image.h"
#include "imaging/dib_image_test_hooks.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace vextora {

// Images made and not yet released, for the tests' count.
static std::atomic<long> liveImages { 0 };

// Larger than any picture a camera makes, small enough that a hostile
// header can't make us ask the system for absurd amounts of memory.
static constexpr size_t kMaxImageBytes = size_t{4} << 30;

// A photo's image is tens of megabytes: in large pages, where the system
// offers them, its first writes cost a few page faults instead of thousands.
static void adviseLargePages(uint8_t* bits, size_t bytesTotal)
{
    constexpr size_t kLargePage = size_t(2) << 20;
    if (bytesTotal < 2 * kLargePage)
        return;
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t(bits) + page - 1) / page * page;
    const uintptr_t end = (uintptr_t(bits) + bytesTotal) / page * page;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

DibImage* allocDibImage(int width, int height)
{
    if (width < 1 || height < 1 || width > (INT_MAX - 3) / 3)
        return nullptr;
    int bytesPerLine = dibBytesPerLine(width);
    size_t bytesTotal = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(height);
    if (bytesTotal / static_cast<size_t>(height) != static_cast<size_t>(bytesPerLine) || bytesTotal > kMaxImageBytes)
        return nullptr;

    auto* bits = static_cast<uint8_t*>(std::calloc(bytesTotal, 1));
    if (!bits)
        return nullptr;
    adviseLargePages(bits, bytesTotal);
    auto* bitmap = new (std::nothrow) DibBitmap { bits, width, height, bytesPerLine };
    auto* image = bitmap ? new (std::nothrow) DibImage {} : nullptr;
    if (!image) {
        delete bitmap;
        std::free(bits);
        return nullptr;
    }
    *image = DibImage { bitmap, bits, width, height, bytesPerLine, bytesTotal, bytesPerLine - 3 * width };
    liveImages.fetch_add(1, std::memory_order_relaxed);
    return image;
}

void freeDibImage(DibImage* image)
{
    assert(image);
    liveImages.fetch_sub(1, std::memory_order_relaxed);
    std::free(image->handle->bits);
    delete image->handle;
    delete image;
}

long liveDibImageCount() { return liveImages.load(std::memory_order_relaxed); }

DibImage* cloneDibImage(const DibImage* image)
{
    DibImage* clone = allocDibImage(image->width, image->height);
    if (clone)
        std::memcpy(clone->bits, image->bits, image->bytesTotal);
    return clone;
}

void copyDibPixels(DibImage* destination, const DibImage* source)
{
    assert(destination->bytesTotal == source->bytesTotal);
    std::memcpy(destination->bits, source->bits, source->bytesTotal);
}

std::optional<BgrColor> dibPixelAt(const DibImage* image, int x, int y)
{
    if (x < 0 || y < 0 || image->width <= x || image->height <= y)
        return std::nullopt;
    const uint8_t* pixel = dibRow(*image, y) + 3 * x;
    return BgrColor { pixel[0], pixel[1], pixel[2] };
}

} // namespace vextora
