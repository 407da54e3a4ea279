/*
 * Checks the raster helpers for cropping, mirroring, flipping and quarter turns, each run over
 * pictures from makePositionPicture whose colours come from positionColour of the pixel's own
 * coordinates. Every expected pixel is worked out from where its source pixel should land, so a
 * swapped axis or an off-by-one shows at the exact position. Operations that return a new image
 * are also checked to leave the source bytes unchanged, and in-place ones to treat row padding
 * correctly.
 */
#include "imaging/dib_kit.h"
#include "raster_pictures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vextora;
using namespace raster_test;

namespace {

// The colour a crop must give at any position outside the 6 x 5 source.
constexpr BgrColor black { 0, 0, 0 };

TEST(Crop, InclusiveBoundsAndBlackBeyondTheEdges)
{
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
    };
    // Bounds are inclusive, so "beyond the right edge", (3, 0) to (7, 2), makes a 5 x 3 crop whose
    // columns 3 and 4 (source x 6 and 7) lie outside the source and must be black.
    const Case cases[] = {
        { "inside", 1, 2, 4, 3 },
        { "one pixel", 5, 4, 5, 4 },
        { "beyond the right edge", 3, 0, 7, 2 },
        { "beyond the bottom edge", 0, 2, 2, 6 },
        { "one column and row beyond, as a flap", 0, 0, 6, 5 },
        { "wholly beyond the bottom right", 6, 5, 8, 7 },
    };
    DibImage* source = makePositionPicture(6, 5);
    // A snapshot of the source, so the last check can show that cropping writes nothing into it.
    const std::vector<uint8_t> before = bytesOf(source);
    for (const Case& c : cases) {
        DibImage* crop = cropDibImage(source, c.x1, c.y1, c.x2, c.y2);
        ASSERT_NE(crop, nullptr) << c.name;
        EXPECT_EQ(crop->width, c.x2 - c.x1 + 1) << c.name;
        EXPECT_EQ(crop->height, c.y2 - c.y1 + 1) << c.name;
        for (int j = 0; j < crop->height; ++j)
            for (int i = 0; i < crop->width; ++i) {
                int x = c.x1 + i, y = c.y1 + j;
                BgrColor expected = x < 6 && y < 5 ? positionColour(x, y) : black;
                ASSERT_EQ(pixelAt(crop, i, j), expected) << c.name << " at " << i << ", " << j;
            }
        freeDibImage(crop);
    }
    EXPECT_EQ(bytesOf(source), before);
    freeDibImage(source);
}

TEST(Crop, NoImageWhenItCannotBeMade)
{
    DibImage* source = makePositionPicture(6, 5);
    // A right bound left of the left bound, then a bottom bound above the top bound: no crop is
    // made.
    EXPECT_EQ(cropDibImage(source, 3, 0, 2, 4), nullptr);
    EXPECT_EQ(cropDibImage(source, 0, 3, 5, 2), nullptr);
    // The width here would be 2147483647 + 2147483647 + 1, past the range of int, and the crop
    // must give null rather than a wrapped size.
    EXPECT_EQ(cropDibImage(source, -2147483647, 0, 2147483647, 0), nullptr);
    freeDibImage(source);
}

TEST(Mirror, SwapsColumnsInEveryRowAndKeepsPadding)
{
    for (int width : { 1, 6, 47 }) {
        DibImage* image = makePositionPicture(width, 33);
        mirrorDibImage(image);
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(pixelAt(image, x, y), positionColour(width - 1 - x, y)) << width << " wide, at " << x << ", " << y;
            // At width 47 the pixels fill 141 bytes of each line. The bytes after them must still
            // read 0xA5, so the mirror swaps pixels only and leaves padding as it was.
            for (int k = 3 * width; k < image->bytesPerLine; ++k)
                ASSERT_EQ(dibRow(*image, y)[k], 0xA5);
        }
        freeDibImage(image);
    }
}

TEST(Flip, MovesWholeRowsWithTheirPadding)
{
    for (int height : { 1, 5, 33 }) {
        DibImage* image = makePositionPicture(47, height);
        // At width 47, byte 141 is the first byte after the pixels. Marking it with the row number
        // shows whether rows move whole, padding included.
        for (int y = 0; y < height; ++y)
            dibRow(*image, y)[141] = uint8_t(y); // the padding says which row it belongs to
        flipDibRows(image);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < 47; ++x)
                ASSERT_EQ(pixelAt(image, x, y), positionColour(x, height - 1 - y)) << height << " high, at " << x << ", " << y;
            EXPECT_EQ(dibRow(*image, y)[141], height - 1 - y);
        }
        freeDibImage(image);
    }
}

TEST(Rotate, QuarterTurnsFollowTheirFormulas)
{
    // Where old pixel (x, y) of a w x h source lands.
    struct Turn {
        int angle;
        bool swapsSides;
        std::function<std::pair<int, int>(int x, int y, int w, int h)> target;
    };
    // With y pointing down, 90 sends old (0, 0) of a 6 x 5 source to (4, 0) of the 5 x 6 result, a
    // clockwise turn. -90 uses the same formula as 270.
    const Turn turns[] = {
        { 90, true, [](int x, int y, int, int h) { return std::pair { h - 1 - y, x }; } },
        { 180, false, [](int x, int y, int w, int h) { return std::pair { w - 1 - x, h - 1 - y }; } },
        { 270, true, [](int x, int y, int w, int) { return std::pair { y, w - 1 - x }; } },
        { -90, true, [](int x, int y, int w, int) { return std::pair { y, w - 1 - x }; } },
    };
    for (auto [w, h] : { std::pair { 6, 5 }, std::pair { 47, 33 }, std::pair { 1, 7 } }) {
        DibImage* source = makePositionPicture(w, h);
        const std::vector<uint8_t> before = bytesOf(source);
        for (const Turn& turn : turns) {
            DibImage* turned = rotateDibQuarter(source, turn.angle, 0);
            ASSERT_NE(turned, nullptr);
            EXPECT_EQ(turned->width, turn.swapsSides ? h : w);
            EXPECT_EQ(turned->height, turn.swapsSides ? w : h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    auto [tx, ty] = turn.target(x, y, w, h);
                    ASSERT_EQ(pixelAt(turned, tx, ty), positionColour(x, y)) << turn.angle << " of " << w << " x " << h << ", old " << x << ", " << y;
                }
            freeDibImage(turned);
        }
        // Making each of the four turns must not have changed a byte of the source.
        EXPECT_EQ(bytesOf(source), before);
        freeDibImage(source);
    }
}

TEST(Rotate, WholeTurnsCloneAndOtherAnglesMakeNothing)
{
    DibImage* source = makePositionPicture(47, 33);
    // Whole turns, negative ones included, must give a byte-for-byte copy. 45 is not a quarter
    // turn and gives no image.
    for (int angle : { 0, 360, -720 }) {
        DibImage* same = rotateDibQuarter(source, angle, 0);
        ASSERT_NE(same, nullptr);
        EXPECT_EQ(bytesOf(same), bytesOf(source)) << angle;
        freeDibImage(same);
    }
    EXPECT_EQ(rotateDibQuarter(source, 45, 0), nullptr);

    DibImage* turned = cloneDibImage(source);
    // Four chained 90-degree turns must bring every pixel back. Each image in between is freed
    // once the next one exists.
    for (int k = 0; k < 4; ++k) {
        DibImage* next = rotateDibQuarter(turned, 90, 0);
        freeDibImage(turned);
        turned = next;
    }
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 47; ++x)
            ASSERT_EQ(pixelAt(turned, x, y), positionColour(x, y));
    freeDibImage(turned);
    freeDibImage(source);
}

} // namespace
