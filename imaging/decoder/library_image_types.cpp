/*
 * Maps the library's image type number to how its bitmap is read. The 16-bit, RGB and RGBA types
 * give their own sample type. One-channel signed, 32-bit integer, float and double types give
 * Standard with the library's conversion first. Any other number, complex among them, gives
 * nothing, which the decoder takes as a refused picture.
 */
#include "imaging/decoder/library_image_types.h"

namespace vextora::decoder {

std::optional<ImageTypeReading> readingOfImageType(int imageType)
{
    switch (imageType) {
    case 1: return ImageTypeReading { DibSampleType::Standard, false };  // FIT_BITMAP: 1 to 32 bits per pixel
    case 2: return ImageTypeReading { DibSampleType::Grey16, false };    // FIT_UINT16
    case 9: return ImageTypeReading { DibSampleType::Rgb16, false };     // FIT_RGB16
    case 10: return ImageTypeReading { DibSampleType::Rgba16, false };   // FIT_RGBA16
    case 11: return ImageTypeReading { DibSampleType::RgbFloat, false }; // FIT_RGBF
    case 12: return ImageTypeReading { DibSampleType::RgbaFloat, false }; // FIT_RGBAF
    case 3:                                                               // FIT_INT16
    case 4:                                                               // FIT_UINT32
    case 5:                                                               // FIT_INT32
    case 6:                                                               // FIT_FLOAT
    case 7:                                                               // FIT_DOUBLE
        // Standard, because the bitmap read afterwards is the library's 8-bit grey one.
        return ImageTypeReading { DibSampleType::Standard, true };
    default: return std::nullopt;
    }
}

} // namespace vextora::decoder
