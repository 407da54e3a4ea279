/*
 * Tests the stretch of a 24-bit DIB to a new size, and the drawing of a stretched source rectangle
 * into a rectangle of another bitmap. Expected pixels come from the block rule in blockOf and the
 * rounded mean in blockMean: each target pixel is the mean of the source pixels its block covers,
 * and when enlarging each block is one pixel. stretchDibImage takes over its source, so a test
 * that compares with the source clones it first and frees only the clone and the result.
 * stretchBitmapRect works on handles and frees nothing, so both of its bitmaps are freed
 * afterwards.
 */
#include "imaging/dib_image_test_hooks.h"
#include "imaging/dib_kit.h"
#include "raster_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vextora;
using namespace raster_test;

namespace {

// Rounded mean, halves up, of the block [x0, x1) x [y0, y1) of an image.
BgrColor blockMean(const DibImage* image, int x0, int x1, int y0, int y1)
{
    int sums[3] = {};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            BgrColor pixel = pixelAt(image, x, y);
            sums[0] += pixel.b, sums[1] += pixel.g, sums[2] += pixel.r;
        }
    int n = (x1 - x0) * (y1 - y0);
    // Adding n before dividing by 2n rounds halves up: a blue sum of 3 over n = 4 gives (6 + 4) /
    // 8 = 1, the 0.75 of the one-pixel test.
    return { uint8_t((2 * sums[0] + n) / (2 * n)), uint8_t((2 * sums[1] + n) / (2 * n)), uint8_t((2 * sums[2] + n) / (2 * n)) };
}

// The block of target pixel i of d along an axis of s source pixels.
std::pair<int, int> blockOf(int i, int s, int d)
{
    // Integer division gives each target pixel the source run from i·s/d to (i+1)·s/d. When
    // enlarging, that run can be empty, so it is widened to one pixel. For 2 → 5, i = 0..2 give
    // [0, 1) and i = 3, 4 give [1, 2): the left, left, left, right, right of the enlarging test.
    int begin = i * s / d;
    return { begin, std::max((i + 1) * s / d, begin + 1) };
}

TEST(Stretch, ConstantPictureStaysConstantAtEverySize)
{
    const BgrColor colour { 31, 140, 229 };
    // These sizes shrink, enlarge, keep 47 x 33, and mix the two between the axes.
    const std::pair<int, int> sizes[] = { { 1, 1 }, { 5, 70 }, { 100, 3 }, { 47, 33 }, { 23, 16 }, { 94, 66 }, { 254, 254 } };
    for (auto [width, height] : sizes) {
        // A fresh source is made each round because the stretch takes over the one it is given.
        DibImage* source = allocDibImage(47, 33);
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 47; ++x)
                setPixel(source, x, y, colour);
        DibImage* stretched = stretchDibImage(source, width, height, 1);
        ASSERT_NE(stretched, nullptr);
        ASSERT_EQ(stretched->width, width);
        ASSERT_EQ(stretched->height, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(pixelAt(stretched, x, y), colour) << width << " x " << height << " at " << x << ", " << y;
        freeDibImage(stretched);
    }
}

TEST(Stretch, SameSizeIsACopy)
{
    // The stretch takes this source, so it is not freed here; the clone made first is what the
    // result is compared with, over the whole buffer, padding included.
    DibImage* source = makeRandomPicture(47, 33, 1);
    DibImage* copy = cloneDibImage(source);
    DibImage* stretched = stretchDibImage(source, 47, 33, 1);
    EXPECT_EQ(bytesOf(stretched), bytesOf(copy));
    freeDibImage(stretched);
    freeDibImage(copy);
}

TEST(Stretch, EnlargingRepeatsPixels)
{
    const BgrColor left { 255, 0, 10 }, right { 0, 10, 255 };
    DibImage* source = allocDibImage(2, 1);
    setPixel(source, 0, 0, left);
    setPixel(source, 1, 0, right);
    // The source is 2 x 1 and the target 5 x 3. Every target row repeats the single source row,
    // and the columns follow blockOf.
    DibImage* stretched = stretchDibImage(source, 5, 3, 1);
    for (int y = 0; y < 3; ++y) {
        const BgrColor expected[] = { left, left, left, right, right };
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(pixelAt(stretched, x, y), expected[x]) << x << ", " << y;
    }
    freeDibImage(stretched);
}

TEST(Stretch, ShrinkingToOnePixelGivesTheRoundedMean)
{
    DibImage* source = allocDibImage(2, 2);
    setPixel(source, 0, 0, { 0, 10, 255 });
    setPixel(source, 1, 0, { 1, 11, 0 });
    setPixel(source, 0, 1, { 1, 10, 0 });
    setPixel(source, 1, 1, { 1, 11, 0 });
    DibImage* stretched = stretchDibImage(source, 1, 1, 1);
    // Means 0.75, 10.5 and 63.75.
    EXPECT_EQ(pixelAt(stretched, 0, 0), (BgrColor { 1, 11, 64 }));
    freeDibImage(stretched);
}

TEST(Stretch, HalvesRoundUpWhateverTheBlockSize)
{
    // Means of exactly 0.5 and 10.5 over blocks of 90 and 138 pixels, whose
    // reciprocals are not exact in binary.
    for (auto [width, height] : { std::pair { 3, 30 }, std::pair { 6, 23 } }) {
        DibImage* source = allocDibImage(width, height);
        for (int k = 0; k < width * height; ++k)
            setPixel(source, k % width, k / width, { uint8_t(k % 2), uint8_t(10 + k % 2), 7 });
        DibImage* stretched = stretchDibImage(source, 1, 1, 1);
        EXPECT_EQ(pixelAt(stretched, 0, 0), (BgrColor { 1, 11, 7 })) << width << " x " << height;
        freeDibImage(stretched);
    }
}

TEST(Stretch, ShrinkingAveragesBlocks)
{
    DibImage* source = makePositionPicture(6, 5);
    // The source is handed to the stretch, so the expected means are read from this clone.
    const DibImage* original = cloneDibImage(source);
    DibImage* stretched = stretchDibImage(source, 3, 2, 1);
    // These are blockOf's blocks for 6 → 3 columns and 5 → 2 rows. The second row block takes the
    // remaining three rows, 2 to 5.
    const int columns[][2] = { { 0, 2 }, { 2, 4 }, { 4, 6 } };
    const int rows[][2] = { { 0, 2 }, { 2, 5 } };
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pixelAt(stretched, i, j), blockMean(original, columns[i][0], columns[i][1], rows[j][0], rows[j][1])) << i << ", " << j;
    freeDibImage(stretched);
    freeDibImage(const_cast<DibImage*>(original));
}

TEST(Stretch, EveryPixelIsTheMeanOfItsBlock)
{
    const std::pair<int, int> sizes[] = { { 5, 7 }, { 13, 33 }, { 47, 1 }, { 1, 33 }, { 20, 40 }, { 100, 9 }, { 46, 32 } };
    for (auto [width, height] : sizes) {
        // The seed differs for each size, so each round stretches a different picture.
        DibImage* source = makeRandomPicture(47, 33, unsigned(width * 100 + height));
        DibImage* original = cloneDibImage(source);
        DibImage* stretched = stretchDibImage(source, width, height, 1);
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                auto [x0, x1] = blockOf(i, 47, width);
                auto [y0, y1] = blockOf(j, 33, height);
                ASSERT_EQ(pixelAt(stretched, i, j), blockMean(original, x0, x1, y0, y1)) << width << " x " << height << " at " << i << ", " << j;
            }
        freeDibImage(stretched);
        freeDibImage(original);
    }
}

TEST(Stretch, NoImageForAnEmptySizeAndTheSourceIsReleasedAnyway)
{
    // Each call hands over a freshly made picture. An unchanged count shows that both were freed
    // even though no image came back.
    const long before = liveDibImageCount();
    EXPECT_EQ(stretchDibImage(makePositionPicture(6, 5), 0, 4, 1), nullptr);
    EXPECT_EQ(stretchDibImage(makePositionPicture(6, 5), 4, -1, 1), nullptr);
    EXPECT_EQ(liveDibImageCount(), before) << "a source was kept";
}

TEST(StretchRect, ClipsTheTargetRectangle)
{
    // The same stretch drawn wholly inside a large target and hanging over the
    // edges of a small one must agree wherever the small one has pixels.
    DibImage* source = makeRandomPicture(47, 33, 7);
    DibImage* whole = allocDibImage(30, 20);
    // This is the reference: the whole 30 x 20 stretch of the source rectangle at (3, 2), sized 40
    // x 30, lands inside this target.
    stretchBitmapRect(whole->handle, 0, 0, 30, 20, source->handle, 3, 2, 40, 30);
    for (auto [x, y] : { std::pair { -7, -4 }, std::pair { 5, 3 }, std::pair { -3, 6 } }) {
        DibImage* target = makePositionPicture(19, 11);
        stretchBitmapRect(target->handle, x, y, 30, 20, source->handle, 3, 2, 40, 30);
        for (int ty = 0; ty < 11; ++ty)
            for (int tx = 0; tx < 19; ++tx) {
                // (i, j) is the target pixel's place in the reference. Outside 30 x 20, the target
                // keeps the position colour it was made with.
                int i = tx - x, j = ty - y;
                BgrColor expected = i >= 0 && i < 30 && j >= 0 && j < 20 ? pixelAt(whole, i, j) : positionColour(tx, ty);
                ASSERT_EQ(pixelAt(target, tx, ty), expected) << "at " << x << ", " << y << ": " << tx << ", " << ty;
            }
        // Byte 57 = 3 × 19 is the first padding byte of the last row. makePositionPicture set it
        // to 0xA5, and clipping must not write it.
        EXPECT_EQ(dibRow(*target, 10)[57], 0xA5);
        freeDibImage(target);
    }
    freeDibImage(whole);
    freeDibImage(source);
}

TEST(StretchRect, ReadsOnlyTheSourceBitmap)
{
    // A source rectangle from column -2 to 5 of a 4 x 1 bitmap, halved: the
    // first and last blocks lie wholly outside and leave their pixels alone,
    // the middle ones average what exists.
    DibImage* source = allocDibImage(4, 1);
    setPixel(source, 0, 0, { 10, 20, 30 });
    setPixel(source, 1, 0, { 20, 40, 61 });
    setPixel(source, 2, 0, { 200, 0, 9 });
    setPixel(source, 3, 0, { 100, 1, 9 });
    DibImage* target = makePositionPicture(6, 5);
    // Source columns -2 to 5 go into target columns 1 to 4 in blocks [-2, 0), [0, 2), [2, 4) and
    // [4, 6). The single source row fills target rows 2 and 3.
    stretchBitmapRect(target->handle, 1, 2, 4, 2, source->handle, -2, 0, 8, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            BgrColor expected = positionColour(x, y);
            if (y == 2 || y == 3) {
                if (x == 2)
                    expected = { 15, 30, 46 };
                if (x == 3)
                    expected = { 150, 1, 9 };
            }
            EXPECT_EQ(pixelAt(target, x, y), expected) << x << ", " << y;
        }
    freeDibImage(target);
    freeDibImage(source);
}

TEST(StretchRect, OntoItsOwnBitmapReadsTheOriginalPixels)
{
    // Halving the picture into its own bottom-right corner overlaps the
    // rows and columns it reads from.
    DibImage* image = makeRandomPicture(47, 33, 11);
    DibImage* original = cloneDibImage(image);
    DibImage* expected = cloneDibImage(image);
    // The reference is drawn from a separate copy, so it sees only the original pixels.
    stretchBitmapRect(expected->handle, 20, 12, 23, 16, original->handle, 0, 0, 47, 33);
    stretchBitmapRect(image->handle, 20, 12, 23, 16, image->handle, 0, 0, 47, 33);
    EXPECT_EQ(bytesOf(image), bytesOf(expected));
    freeDibImage(expected);
    freeDibImage(original);
    freeDibImage(image);
}

TEST(StretchRect, PrintedPageSizesMatchTheBlockRule)
{
    // The print stretches the template and four columns and rows beyond it;
    // only the template's own pixels are read.
    DibImage* source = makeRandomPicture(41, 41, 3);
    DibImage* page = makePositionPicture(51, 36);
    // 45 source columns go onto 46 target columns, so each block is the one pixel i·45/46. From i
    // = 42 on (42·45/46 = 41), blocks start past the 41 real columns and keep the page colour; i =
    // 41 reads column 40.
    stretchBitmapRect(page->handle, 5, 3, 46, 46, source->handle, 0, 0, 45, 45);
    // Only page rows 3 to 35 exist, so target rows with j + 3 ≥ 36 fall off the page and are not
    // checked.
    for (int j = 0; j + 3 < 36; ++j)
        for (int i = 0; i < 46; ++i) {
            auto [x0, x1] = blockOf(i, 45, 46);
            auto [y0, y1] = blockOf(j, 45, 46);
            BgrColor expected = x0 < 41 && y0 < 41 ? blockMean(source, x0, std::min(x1, 41), y0, std::min(y1, 41)) : positionColour(5 + i, 3 + j);
            ASSERT_EQ(pixelAt(page, 5 + i, 3 + j), expected) << i << ", " << j;
        }
    freeDibImage(page);
    freeDibImage(source);
}

} // namespace
