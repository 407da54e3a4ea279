// The picture library's image types (its FREE_IMAGE_TYPE numbers) and how a
// bitmap of each reaches the 24-bit image: read as samples by the bitmap
// conversion, or first turned by the library itself into an 8-bit grey
// bitmap, its samples scaled linearly from their smallest to their largest
// value (FreeImage_ConvertToStandardType with linear scaling). Complex
// samples are not read.
#pragma once

#include "imaging/dib_conversion.h"

#include <optional>

namespace vextora::decoder {

struct ImageTypeReading {
    DibSampleType samples; // of the bitmap the conversion reads
    bool viaStandardType;  // the library's conversion to an 8-bit bitmap comes first
};

std::optional<ImageTypeReading> readingOfImageType(int imageType);

} // namespace vextora::decoder
