// Pictures the library decodes into samples wider than 16 bits become 24-bit
// images: floating-point R, G, B clamped to 0..1 and scaled to 0..255, one
// channel of any type scaled linearly from its smallest to its largest value.
#include "imaging/picture_loader.h"
#include "support/freeimage_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

using namespace vextora;
using namespace vextora::fixtures;

namespace {

constexpr int kWidth = 6, kHeight = 2;

// One channel: -2 to 3 along the top row and back along the bottom one, so
// the linear scaling maps -2 to 0 and each step to 51 more.
std::array<double, 4> oneChannel(int x, int y) { return { y == 0 ? x - 2.0 : 3.0 - x, 0, 0, 0 }; }
uint8_t oneChannelGrey(int x, int y) { return uint8_t((oneChannel(x, y)[0] + 2) * 51); }

// The same, from 0 to 5, for unsigned samples.
std::array<double, 4> oneChannelUnsigned(int x, int y) { return { oneChannel(x, y)[0] + 2, 0, 0, 0 }; }

// R, G, B from values a 16-bit float holds exactly, beyond 0..1 at both ends
// and none halfway between two 8-bit steps; the bottom row swaps R and B.
constexpr double kLevels[kWidth] = { -0.5, 0.125, 0.25, 0.75, 1.0, 1.5 };
constexpr uint8_t kLevelBytes[kWidth] = { 0, 32, 64, 191, 255, 255 };
std::array<double, 4> rgb(int x, int y)
{
    const double r = kLevels[x], g = kLevels[kWidth - 1 - x], b = kLevels[(x + 2) % kWidth];
    return y == 0 ? std::array<double, 4> { r, g, b, 0.5 } : std::array<double, 4> { b, g, r, 0.5 };
}
// Radiance HDR holds no negative values: 0 in their place.
std::array<double, 4> rgbNotNegative(int x, int y)
{
    std::array<double, 4> samples = rgb(x, y);
    for (double& sample : samples)
        sample = std::max(sample, 0.0);
    return samples;
}

BgrColor rgbBytes(int x, int y)
{
    const uint8_t r = kLevelBytes[x], g = kLevelBytes[kWidth - 1 - x], b = kLevelBytes[(x + 2) % kWidth];
    return y == 0 ? BgrColor { b, g, r } : BgrColor { r, g, b };
}

BgrColor grey(uint8_t level) { return { level, level, level }; }

} // namespace

TEST(SampleTypes, WideSamplesBecomeTwentyFourBitImages)
{
    struct Case {
        const char* name;
        FileFormat format;
        SampleLayout layout;
        SampleFunction samples;
        std::function<BgrColor(int x, int y)> expected;
    };
    auto greyOf = [](int x, int y) { return grey(oneChannelGrey(x, y)); };
    const Case cases[] = {
        { "TIFF, 32-bit float", FileFormat::Tiff, SampleLayout::Float, oneChannel, greyOf },
        { "TIFF, 64-bit float", FileFormat::Tiff, SampleLayout::Double, oneChannel, greyOf },
        { "TIFF, signed 16-bit", FileFormat::Tiff, SampleLayout::Int16, oneChannel, greyOf },
        { "TIFF, signed 32-bit", FileFormat::Tiff, SampleLayout::Int32, oneChannel, greyOf },
        { "TIFF, unsigned 32-bit", FileFormat::Tiff, SampleLayout::Uint32, oneChannelUnsigned, greyOf },
        { "TIFF, float R, G, B", FileFormat::Tiff, SampleLayout::RgbFloat, rgb, rgbBytes },
        { "TIFF, float R, G, B, A", FileFormat::Tiff, SampleLayout::RgbaFloat, rgb, rgbBytes },
        { "Radiance HDR", FileFormat::Hdr, SampleLayout::RgbFloat, rgbNotNegative, rgbBytes },
        { "OpenEXR, float", FileFormat::Exr, SampleLayout::Float, oneChannel, greyOf },
        { "OpenEXR, float R, G, B", FileFormat::Exr, SampleLayout::RgbFloat, rgb, rgbBytes },
        { "OpenEXR, float R, G, B, A", FileFormat::Exr, SampleLayout::RgbaFloat, rgb, rgbBytes },
    };
    ScratchDirectory folder;
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        paths.push_back(folder.file(std::to_string(paths.size()) + (c.format == FileFormat::Tiff ? ".tif" : c.format == FileFormat::Hdr ? ".hdr" : ".exr")));
        ASSERT_TRUE(saveSampleFixture(paths.back(), c.format, c.layout, kWidth, kHeight, c.samples)) << c.name;
    }
    std::vector<DibImage*> images = loadImageFiles(paths);
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_NE(images[i], nullptr);
        ASSERT_EQ(images[i]->width, kWidth);
        ASSERT_EQ(images[i]->height, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                EXPECT_EQ(dibPixelAt(images[i], x, y), cases[i].expected(x, y)) << x << ", " << y;
        freeDibImage(images[i]);
    }
}
