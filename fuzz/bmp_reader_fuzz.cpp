// Arbitrary bytes as a BMP file. Headers claiming more than 64K pixels are
// skipped: the reader then only allocates more black pixels for the same
// bytes, which would make each run slow without reaching other code.
#include "imaging/bmp_reader.h"
#include "imaging/picture_limits.h"

#include <cstdlib>

using namespace vextora;

namespace {

int64_t claimedPixels(const uint8_t* data, size_t size)
{
    if (size < 26)
        return 0;
    auto u16 = [&](size_t at) { return int64_t(data[at] | data[at + 1] << 8); };
    auto i32 = [&](size_t at) { return int64_t(int32_t(uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16)); };
    if (u16(14) == 12) // core header: 16-bit sizes
        return u16(18) * u16(20);
    return std::llabs(i32(18)) * std::llabs(i32(22));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (claimedPixels(data, size) > (1 << 16))
        return 0;
    DibImage* image = decodeBmp(data, size);
    if (image) {
        if (image->width < 1 || image->height < 1 || int64_t(image->width) * image->height > kMaxPicturePixels)
            __builtin_trap();
        for (int y = 0; y < image->height; ++y)
            for (int i = 3 * image->width; i < image->bytesPerLine; ++i)
                if (dibRow(*image, y)[i] != 0)
                    __builtin_trap();
        freeDibImage(image);
    }
    return 0;
}
