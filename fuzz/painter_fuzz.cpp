// Arbitrary lines, polygons, rectangles and copies on an arbitrary canvas:
// nothing is written outside it, not even its row padding, and every pixel
// the drawn mask doesn't mark keeps its colour.
#include "toolkit/painter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

using namespace vextora;

namespace {

// Half the time the value lies within -70 to 70, around a canvas of at most 48 pixels, so edges
// and clipping get hit; otherwise any int, so extreme values reach the drawing arithmetic.
int coordinate(FuzzedDataProvider& input)
{
    return input.ConsumeBool() ? input.ConsumeIntegralInRange(-70, 70) : input.ConsumeIntegral<int>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    DibImage* image = allocDibImage(input.ConsumeIntegralInRange(1, 48), input.ConsumeIntegralInRange(1, 48));
    DibImage* source = allocDibImage(input.ConsumeIntegralInRange(1, 16), input.ConsumeIntegralInRange(1, 16));
    const int width = image->width, height = image->height;
    // One zeroed byte per pixel, handed to the canvas; the check at the end treats a nonzero entry
    // as a pixel the drawing may have changed.
    std::vector<uint8_t> drawn(size_t(width) * size_t(height), 0);
    Canvas canvas { image->handle, drawn.data() };
    const BgrColor colour { 10, 20, 30 };

    // At most eight operations, and none once the input is used up.
    for (int operations = 0; operations < 8 && input.remaining_bytes() > 0; ++operations) {
        switch (input.ConsumeIntegralInRange(0, 4)) {
        case 0:
            // C++ leaves the order of argument evaluation unspecified, so which input bytes land
            // in which coordinate depends on the compiler.
            drawLine(canvas, coordinate(input), coordinate(input), coordinate(input), coordinate(input), colour);
            break;
        case 1: {
            // From 0 to 13 values, so empty and odd-sized lists also reach drawPolygon.
            PointList points(input.ConsumeIntegralInRange<size_t>(0, 13));
            for (int& value : points)
                value = coordinate(input);
            drawPolygon(canvas, points, input.ConsumeBool(), colour);
            break;
        }
        case 2:
            drawRectangle(canvas, coordinate(input), coordinate(input), coordinate(input), coordinate(input), input.ConsumeBool(), colour);
            break;
        case 3:
            copyPixels(canvas, coordinate(input), coordinate(input), *source->handle, coordinate(input), coordinate(input),
                coordinate(input), coordinate(input));
            break;
        case 4:
            // Sizes are small but may be zero or negative.
            stretchPixels(canvas, coordinate(input), coordinate(input), input.ConsumeIntegralInRange(-40, 40),
                input.ConsumeIntegralInRange(-40, 40), *source->handle, coordinate(input), coordinate(input),
                input.ConsumeIntegralInRange(-20, 20), input.ConsumeIntegralInRange(-20, 20));
            break;
        }
    }
    // Any unmarked pixel that is no longer black, or any nonzero padding byte, traps.
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = dibRow(*image, y);
        for (int x = 0; x < width; ++x)
            if (!drawn[size_t(y) * size_t(width) + size_t(x)] && (row[3 * x] | row[3 * x + 1] | row[3 * x + 2]) != 0)
                __builtin_trap();
        for (int i = 3 * width; i < image->bytesPerLine; ++i)
            if (row[i] != 0)
                __builtin_trap();
    }
    freeDibImage(image);
    freeDibImage(source);
    return 0;
}
