// Arbitrary points (any double, also NaN and infinities) and image sizes.
#include "imaging/polygon_map.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>

using namespace vextora;

namespace {

// The other half reinterprets 64 raw bits as a double, so NaN, infinities, subnormals and huge
// values all occur.
double coordinate(FuzzedDataProvider& input)
{
    // Mostly near the images, where the interesting clipping is; sometimes anything.
    if (input.ConsumeBool())
        return double(input.ConsumeIntegralInRange(-80, 80)) + input.ConsumeProbability<double>();
    double any;
    uint64_t bits = input.ConsumeIntegral<uint64_t>();
    std::memcpy(&any, &bits, sizeof any);
    return any;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    DibImage* destination = allocDibImage(input.ConsumeIntegralInRange(1, 64), input.ConsumeIntegralInRange(1, 64));
    DibImage* source = allocDibImage(input.ConsumeIntegralInRange(1, 64), input.ConsumeIntegralInRange(1, 64));
    // Every byte gets a pattern value; the next loop zeroes the row padding again, leaving only
    // pixel bytes patterned.
    for (size_t i = 0; i < source->bytesTotal; ++i)
        source->bits[i] = uint8_t(i * 7 + 1);
    for (int y = 0; y < source->height; ++y)
        std::memset(dibRow(*source, y) + 3 * source->width, 0, size_t(source->padding));
    const size_t count = input.ConsumeIntegralInRange<size_t>(0, 9);
    // In about one run of sixteen the last source point is dropped, so the two lists differ in
    // length.
    const bool unequal = input.ConsumeIntegralInRange(0, 15) == 0;
    PointPairs to, from;
    for (size_t j = 0; j < count; ++j) {
        to.push_back({ coordinate(input), coordinate(input) });
        from.push_back({ coordinate(input), coordinate(input) });
    }
    if (unequal && !from.empty())
        from.pop_back();

    mapTexturedPolygon(destination, source, to, from);
    // Only the destination's row padding is checked: it must stay zero whatever the points.
    for (int y = 0; y < destination->height; ++y)
        for (int i = 3 * destination->width; i < destination->bytesPerLine; ++i)
            if (dibRow(*destination, y)[i] != 0)
                __builtin_trap();
    freeDibImage(destination);
    freeDibImage(source);
    return 0;
}
