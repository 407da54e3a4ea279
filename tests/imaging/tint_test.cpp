/*
 * Tests tintDibImage, which recolours a 24-bit image in place according to each pixel's grey
 * level. The expected values describe a ramp: low levels run from black toward the given colour,
 * high ones from it toward white, and a coloured pixel's level weighs its blue, green and red.
 * GreyRamp lays out one pixel per level, so a tinted image reads as that ramp. The tests also
 * check that the padding bytes next to the pixels keep their values.
 */
#include "imaging/tint.h"
#include "raster_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>

using namespace vextora;
using namespace raster_test;

namespace {

// 47 x 6 pixels: pixel i (row-major) is the grey min(i, 255), whose level is
// its own value; the padding is 0xA5 and must stay so.
struct GreyRamp {
    // The ramp starts from makePositionPicture for its 0xA5 padding; the constructor then
    // overwrites every pixel.
    DibImage* image = makePositionPicture(47, 6);
    GreyRamp()
    {
        for (int i = 0; i < 47 * 6; ++i) {
            // Pixels 256 to 281 all hold 255.
            uint8_t grey = uint8_t(std::min(i, 255));
            setPixel(image, i % 47, i / 47, { grey, grey, grey });
        }
    }
    ~GreyRamp() { freeDibImage(image); }
    // The pixel index equals the level, row-major across 47 columns, so level 128 sits at (34, 2).
    BgrColor entry(int level) const { return pixelAt(image, level % 47, level / 47); }
    bool paddingIntact() const
    {
        // Byte 141 = 3 × 47 is the first byte after the last pixel of each row.
        for (int y = 0; y < image->height; ++y)
            if (dibRow(*image, y)[3 * 47] != 0xA5)
                return false;
        return true;
    }
};

struct RampEntry {
    int level;
    BgrColor colour;
};

TEST(Tint, RampOfTheFrontColour)
{
    // These are entries for the front colour (57, 203, 223) across the ramp: 0 stays black, 255
    // becomes white, and 128 gives the colour itself.
    const RampEntry expected[] = {
        { 0, { 0, 0, 0 } }, { 1, { 0, 1, 1 } }, { 2, { 0, 3, 3 } }, { 29, BgrColor { 13, 46, 50 } },
        { 63, { 28, 100, 110 } }, { 76, BgrColor { 34, 121, 133 } }, { 126, { 56, 201, 221 } },
        // 127 additions of 57/127 fall short of 57: the lower half ends one below the colour.
        { 127, BgrColor { 56, 203, 222 } }, { 128, BgrColor { 57, 203, 223 } }, { 129, { 58, 203, 223 } },
        { 149, BgrColor { 89, 211, 228 } }, { 200, { 169, 232, 241 } }, { 254, { 253, 254, 254 } },
        { 255, { 255, 255, 255 } },
    };
    GreyRamp ramp;
    tintDibImage(ramp.image, { 57, 203, 223 });
    for (const RampEntry& row : expected)
        EXPECT_EQ(ramp.entry(row.level), row.colour) << "entry " << row.level;
    EXPECT_TRUE(ramp.paddingIntact());
}

TEST(Tint, WhereTheTwoHalvesMeet)
{
    struct Case {
        const char* name;
        BgrColor colour;
        BgrColor entry127, entry128;
        std::optional<BgrColor> entry129;
    };
    // Entry 129 is checked only for the cases that supply it.
    const Case cases[] = {
        { "rear colour", { 57, 246, 35 }, { 56, 245, 35 }, { 57, 245, 34 }, {} },
        { "default background", { 140, 140, 140 }, { 140, 140, 140 }, { 140, 140, 140 }, {} },
        { "white", { 255, 255, 255 }, { 254, 254, 254 }, { 255, 255, 255 }, BgrColor { 255, 255, 255 } },
        { "black", { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, BgrColor { 2, 2, 2 } },
    };
    for (const Case& c : cases) {
        GreyRamp ramp;
        tintDibImage(ramp.image, c.colour);
        EXPECT_EQ(ramp.entry(127), c.entry127) << c.name;
        EXPECT_EQ(ramp.entry(128), c.entry128) << c.name;
        if (c.entry129) {
            EXPECT_EQ(ramp.entry(129), *c.entry129) << c.name;
        }
    }
}

TEST(Tint, WhiteBrightensAndBlackDarkens)
{
    GreyRamp white;
    tintDibImage(white.image, { 255, 255, 255 });
    // With white, each lower step adds about 255/127, so level 1 becomes 2 and level 63 becomes
    // 126.
    EXPECT_EQ(white.entry(1), (BgrColor { 2, 2, 2 }));
    EXPECT_EQ(white.entry(63), (BgrColor { 126, 126, 126 }));
    for (int level = 128; level <= 255; ++level)
        ASSERT_EQ(white.entry(level), (BgrColor { 255, 255, 255 })) << level;

    GreyRamp black;
    tintDibImage(black.image, { 0, 0, 0 });
    for (int level = 0; level <= 128; ++level)
        ASSERT_EQ(black.entry(level), (BgrColor { 0, 0, 0 })) << level;
    EXPECT_EQ(black.entry(255), (BgrColor { 255, 255, 255 }));
}

TEST(Tint, WholeNumberStepsGiveExactMultiples)
{
    // Greys 0, 127 and 254 make each lower step a whole 0, 1 or 2, so entry k is exactly k·step;
    // with 254, entry 100 is 200.
    for (int step : { 0, 1, 2 }) {
        uint8_t c = uint8_t(127 * step);
        GreyRamp ramp;
        tintDibImage(ramp.image, { c, c, c });
        for (int k = 0; k <= 127; ++k) {
            uint8_t expected = uint8_t(k * step);
            ASSERT_EQ(ramp.entry(k), (BgrColor { expected, expected, expected })) << "grey " << int(c) << " entry " << k;
        }
    }
}

TEST(Tint, GreyLevelWeighsBlueGreenRed)
{
    // Each coloured pixel must land on the same entry as the grey of its level.
    struct Case {
        BgrColor pixel;
        int level;
        std::optional<BgrColor> tinted;
    };
    // The levels agree with weights of 114, 587 and 299 thousandths for blue, green and red,
    // truncated. For example, 10·114 + 20·587 + 30·299 = 21,850 gives level 21, and pure green
    // gives 149,685, which is level 149.
    const Case cases[] = {
        { { 255, 0, 0 }, 29, BgrColor { 13, 46, 50 } },
        { { 0, 255, 0 }, 149, BgrColor { 89, 211, 228 } },
        { { 0, 0, 255 }, 76, BgrColor { 34, 121, 133 } },
        { { 10, 20, 30 }, 21, {} },   // weighted sum 21,850
        { { 200, 100, 50 }, 96, {} }, // weighted sum 96,450
        { { 128, 128, 128 }, 128, BgrColor { 57, 203, 223 } },
        { { 127, 127, 127 }, 127, BgrColor { 56, 203, 222 } },
    };
    const int count = int(std::size(cases));
    DibImage* image = allocDibImage(count, 2);
    for (int i = 0; i < count; ++i) {
        uint8_t level = uint8_t(cases[i].level);
        setPixel(image, i, 0, cases[i].pixel);
        // Row 1 holds the plain grey of the stated level, for comparing with the tinted pixel
        // above it.
        setPixel(image, i, 1, { level, level, level });
    }
    tintDibImage(image, { 57, 203, 223 });
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(pixelAt(image, i, 0), pixelAt(image, i, 1)) << "level " << cases[i].level;
        if (cases[i].tinted) {
            EXPECT_EQ(pixelAt(image, i, 0), *cases[i].tinted) << "level " << cases[i].level;
        }
    }
    freeDibImage(image);
}

TEST(Tint, OnePixelImageKeepsItsPadding)
{
    DibImage* image = allocDibImage(1, 1);
    setPixel(image, 0, 0, { 0, 255, 0 });
    // bits[3] is the first byte after the only pixel, a padding byte of the single row.
    image->bits[3] = 0x5A;
    tintDibImage(image, { 57, 203, 223 });
    // Pure green is level 149, so it lands on the same entry as in the ramp test.
    EXPECT_EQ(pixelAt(image, 0, 0), (BgrColor { 89, 211, 228 }));
    EXPECT_EQ(image->bits[3], 0x5A);
    freeDibImage(image);
}

} // namespace
