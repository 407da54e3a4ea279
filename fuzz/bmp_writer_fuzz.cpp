// Arbitrary regions of an arbitrary image written as a BMP file: a file
// written holds exactly the header's size, and its pixels are the region's.
#include "imaging/bmp_writer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace vextora;

namespace {

uint32_t readU32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/dev/shm/vextora-fuzz-" + std::to_string(getpid()) + ".bmp";
    FuzzedDataProvider input(data, size);
    const int width = input.ConsumeIntegralInRange(1, 64);
    const int height = input.ConsumeIntegralInRange(1, 64);
    const int x1 = input.ConsumeIntegral<int>(), y1 = input.ConsumeIntegral<int>();
    const int x2 = input.ConsumeIntegral<int>(), y2 = input.ConsumeIntegral<int>();
    DibImage* image = allocDibImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < 3 * width; ++i)
            dibRow(*image, y)[i] = input.ConsumeIntegral<uint8_t>();

    std::remove(path.c_str());
    if (writeDibBmp(image, path, x1, y1, x2, y2) == 0) {
        std::ifstream file(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || readU32(bytes, 2) != bytes.size())
            __builtin_trap();
        const int left = std::min(x1, x2), top = std::min(y1, y2);
        const uint32_t w = readU32(bytes, 18), h = readU32(bytes, 22);
        const size_t pitch = (3 * size_t(w) + 3) / 4 * 4;
        if (w < 2 || h < 2 || w > uint32_t(width) || h > uint32_t(height) || bytes.size() != 54 + pitch * h)
            __builtin_trap();
        // The bottom row of the file is the region's last row; both ends clamped into the image.
        const int x0 = std::max(left, 0), y0 = std::max(top, 0);
        if (std::memcmp(&bytes[54 + pitch * (h - 1)], dibRow(*image, y0) + 3 * x0, 3 * size_t(w)) != 0)
            __builtin_trap();
    }
    freeDibImage(image);
    return 0;
}
