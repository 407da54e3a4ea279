/*
 * Checks DibImage allocation and copying: rows of three bytes a pixel padded to a multiple of
 * four, and zeroed memory. Refused sizes must leave the live count unchanged, dibPixelAt must keep
 * its bounds, and clones and copies must carry every byte into storage of their own.
 * liveDibImageCount tracks the images made and freed.
 */
#include "imaging/dib_image.h"
#include "imaging/dib_image_test_hooks.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vextora;

TEST(DibImage, RowLayoutFollowsWidth)
{
    struct Row { int width, bytesPerLine, padding; };
    // bytesPerLine is 3 x width rounded up to four, and padding is what rounding adds: width 50
    // needs 150 bytes, rounded to 152, padding 2.
    const Row rows[] = { { 1, 4, 1 }, { 2, 8, 2 }, { 3, 12, 3 }, { 4, 12, 0 }, { 5, 16, 1 }, { 50, 152, 2 }, { 201, 604, 1 }, { 401, 1204, 1 } };
    for (const Row& row : rows) {
        DibImage* image = allocDibImage(row.width, 7);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->bytesPerLine, row.bytesPerLine) << row.width;
        EXPECT_EQ(image->padding, row.padding) << row.width;
        EXPECT_EQ(image->bytesTotal, size_t(7 * row.bytesPerLine)) << row.width;
        EXPECT_EQ(image->handle->bits, image->bits);
        freeDibImage(image);
    }
}

TEST(DibImage, NewImageIsBlackPaddingIncluded)
{
    DibImage* image = allocDibImage(3, 3);
    ASSERT_NE(image, nullptr);
    for (size_t i = 0; i < image->bytesTotal; ++i)
        ASSERT_EQ(image->bits[i], 0) << i;
    EXPECT_EQ(dibPixelAt(image, 2, 2), (BgrColor { 0, 0, 0 }));
    freeDibImage(image);
}

TEST(DibImage, RefusesSizesItCannotMake)
{
    const long before = liveDibImageCount();
    // 0x7fffffff pixels wide is over 6 GB a row, and 100000 x 100000 is 30 GB of pixels.
    const int sizes[][2] = { { 0, 5 }, { 5, 0 }, { -1, 5 }, { 5, -3 }, { 0x7fffffff, 1 }, { 100000, 100000 } };
    for (auto& size : sizes)
        EXPECT_EQ(allocDibImage(size[0], size[1]), nullptr) << size[0] << " x " << size[1];
    EXPECT_EQ(liveDibImageCount(), before) << "a refused image was counted as made";
}

TEST(DibImage, PixelAtNeedsThreeByThree)
{
    DibImage* narrow = allocDibImage(2, 5);
    DibImage* low = allocDibImage(5, 2);
    EXPECT_FALSE(dibPixelAt(narrow, 2, 2).has_value());
    EXPECT_FALSE(dibPixelAt(low, 2, 2).has_value());
    freeDibImage(narrow);
    freeDibImage(low);

    DibImage* image = allocDibImage(5, 5);
    // A 5-wide row takes 16 bytes, so row 2 starts at 32 whichever way rows are stored. Pixel 2
    // then starts at 32 + 6 = 38, its three bytes at 38 to 40 in B, G, R order.
    uint8_t* pixel = dibRow(*image, 2) + 6;
    pixel[0] = 10, pixel[1] = 20, pixel[2] = 30;
    EXPECT_EQ(image->bits[38], 10);
    EXPECT_EQ(image->bits[40], 30);
    EXPECT_EQ(dibPixelAt(image, 2, 2), (BgrColor { 10, 20, 30 }));
    freeDibImage(image);
}

TEST(DibImage, CloneAndCopyCarryEveryByte)
{
    const long before = liveDibImageCount();
    DibImage* source = allocDibImage(5, 3);
    for (size_t i = 0; i < source->bytesTotal; ++i)
        source->bits[i] = uint8_t(i * 7 + 1);

    DibImage* clone = cloneDibImage(source);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(std::memcmp(clone->bits, source->bits, source->bytesTotal), 0);
    // Flipping a clone byte leaves the source as it was, so the clone has its own buffer.
    clone->bits[0] ^= 0xff;
    EXPECT_NE(clone->bits[0], source->bits[0]);

    DibImage* copy = allocDibImage(5, 3);
    copyDibPixels(copy, source);
    EXPECT_EQ(std::memcmp(copy->bits, source->bits, source->bytesTotal), 0);

    freeDibImage(source);
    // Byte 1 was filled as 1 x 7 + 1 = 8.
    EXPECT_EQ(copy->bits[1], uint8_t(8)); // still usable after the source is gone
    EXPECT_EQ(liveDibImageCount(), before + 2);
    freeDibImage(clone);
    freeDibImage(copy);
    EXPECT_EQ(liveDibImageCount(), before);
}
