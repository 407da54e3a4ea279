// Arbitrary bitmap info and pixel bytes into an image of arbitrary size. The
// input is laid out plainly, so that seeds can be cut from BMP files: target
// width and height (one byte each: 1 to 64), the sample type (a byte), the
// info's length (two bytes, little-endian), the info, then the pixel bits.
#include "imaging/dib_conversion.h"

#include <algorithm>
#include <span>

using namespace vextora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const int width = data[0] % 64 + 1;
    const int height = data[1] % 64 + 1;
    const auto sampleType = DibSampleType(data[2] % 6);
    const size_t infoSize = std::min<size_t>(size_t(data[3] | data[4] << 8), size - 5);
    const std::span<const uint8_t> info(data + 5, infoSize);
    const std::span<const uint8_t> bits(data + 5 + infoSize, size - 5 - infoSize);

    DibImage* image = allocDibImage(width, height);
    convertDibPixels({ info, bits, sampleType }, image);
    // The padding of every row stays zero whatever the header says.
    for (int y = 0; y < height; ++y)
        for (int i = 3 * width; i < image->bytesPerLine; ++i)
            if (dibRow(*image, y)[i] != 0)
                __builtin_trap();
    freeDibImage(image);
    return 0;
}
