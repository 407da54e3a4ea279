/*
 * Checks that bit-field BMP pixels, palette-indexed rows and floating-point samples widen to 8-bit
 * channels as expected. For each mask layout in kFieldPictures, a one-row BMP holding every value
 * of every field is built in memory. The same bytes then go through decodeBmp, through
 * convertDibPixels given the header and pixel spans, and, once written to scratch files, through
 * loadImageFiles. misreadFields compares each result with field × 255 / max rounded half up.
 * Indexed rows are expanded against a 16-entry colour table, and floats are clamped and rounded to
 * 0..255.
 */
#include "imaging/bmp_reader.h"
#include "imaging/dib_conversion.h"
#include "imaging/picture_loader.h"
#include "imaging/pixel_rows.h"
#include "support/freeimage_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace vextora;
using namespace vextora::fixtures;

namespace {

// One row of bit-field pixels in which every field takes each of its values:
// red counts up, green down, blue steps by 5 (odd, so it visits every value).
struct FieldPicture {
    const char* name;
    int bitCount;
    std::array<uint32_t, 3> masks; // red, green, blue
};

// largest is the field's top value, the mask shifted down past its low zero bits: 0x07E0 >> 5 =
// 63, so count is 64 and each formula cycles through 0..63. Blue's step of 5 is odd, so against
// these power-of-two counts any count consecutive columns visit every value.
uint32_t fieldValue(const FieldPicture& picture, int channel, int x)
{
    const uint32_t largest = picture.masks[size_t(channel)] >> std::countr_zero(picture.masks[size_t(channel)]);
    const uint32_t count = largest + 1;
    switch (channel) {
    case 0: return uint32_t(x) % count;
    case 1: return (count - 1 - uint32_t(x) % count);
    default: return (uint32_t(x) * 5 + 3) % count;
    }
}

// Gives 6 for both 5-6-5 layouts and 10 for 10-10-10. Its power of two is the row width, so the
// widest field shows each value once and narrower fields repeat.
int widestField(const FieldPicture& picture)
{
    int widest = 0;
    for (uint32_t mask : picture.masks)
        widest = std::max(widest, std::popcount(mask));
    return widest;
}

// A BMP file: the 40-byte header, the three masks, one row.
std::vector<uint8_t> bmpFile(const FieldPicture& picture)
{
    // The width is 32, 64 or 1024. At 2 or 4 bytes a pixel every row is already a multiple of four
    // bytes, so no row padding is written.
    const int width = 1 << widestField(picture);
    const size_t rowBytes = size_t(width) * size_t(picture.bitCount / 8);
    // The file is a 14-byte file header, a 40-byte info header and three 4-byte masks, then the
    // pixels at offset 66, the value stored at byte 10.
    std::vector<uint8_t> file(14 + 40 + 12 + rowBytes, 0);
    file[0] = 'B', file[1] = 'M';
    writeLe32(&file[2], uint32_t(file.size()));
    writeLe32(&file[10], 66);
    writeLe32(&file[14], 40);
    writeLe32(&file[18], uint32_t(width));
    writeLe32(&file[22], 1);
    writeLe16(&file[26], 1);
    writeLe16(&file[28], uint16_t(picture.bitCount));
    writeLe32(&file[30], kBiBitFields);
    for (int channel = 0; channel < 3; ++channel)
        writeLe32(&file[54 + 4 * size_t(channel)], picture.masks[size_t(channel)]);
    for (int x = 0; x < width; ++x) {
        uint32_t pixel = 0;
        // Each field value is shifted to its mask's lowest set bit. In the blue-high 5-6-5 layout,
        // blue therefore lands at bit 11 and red at bit 0.
        for (int channel = 0; channel < 3; ++channel)
            pixel |= fieldValue(picture, channel, x) << std::countr_zero(picture.masks[size_t(channel)]);
        uint8_t* at = &file[66 + size_t(x) * size_t(picture.bitCount / 8)];
        picture.bitCount == 16 ? writeLe16(at, uint16_t(pixel)) : writeLe32(at, pixel);
    }
    return file;
}

// "" when every pixel holds its fields widened to the nearest 8-bit value.
std::string misreadFields(const FieldPicture& picture, const DibImage* image)
{
    if (!image)
        return "no image";
    const int width = 1 << widestField(picture);
    if (image->width != width || image->height != 1)
        return "wrong size";
    for (int x = 0; x < width; ++x) {
        for (int channel = 0; channel < 3; ++channel) {
            const uint32_t largest = picture.masks[size_t(channel)] >> std::countr_zero(picture.masks[size_t(channel)]);
            const uint32_t value = fieldValue(picture, channel, x);
            // Rounds half up: 5-bit value 16 gives 16 × 255 / 31 = 131.6, so 132, and 6-bit value
            // 1 gives 4.05, so 4.
            const int nearest = int(std::floor(value * 255.0 / largest + 0.5));
            // Each pixel is three bytes in blue, green, red order, so red (channel 0) is byte 2 of
            // its pixel.
            const int got = image->bits[3 * x + 2 - channel]; // B, G, R
            if (got != nearest)
                return "channel " + std::to_string(channel) + " value " + std::to_string(value) + " gives " + std::to_string(got)
                    + ", not " + std::to_string(nearest);
        }
    }
    return "";
}

const FieldPicture kFieldPictures[] = {
    { "5-5-5", 16, { 0x7C00, 0x03E0, 0x001F } },
    { "5-6-5", 16, { 0xF800, 0x07E0, 0x001F } },
    { "5-6-5, blue in the high bits", 16, { 0x001F, 0x07E0, 0xF800 } },
    { "10-10-10", 32, { 0x3FF00000, 0x000FFC00, 0x000003FF } },
};

} // namespace

TEST(PixelRows, EveryFieldValueWidensToTheNearestThroughEveryReader)
{
    ScratchDirectory folder;
    std::vector<std::string> libraryFiles;
    for (const FieldPicture& picture : kFieldPictures) {
        SCOPED_TRACE(picture.name);
        const std::vector<uint8_t> file = bmpFile(picture);

        // A null result from the reader shows up as "no image" rather than a crash.
        DibImage* ours = decodeBmp(file.data(), file.size());
        EXPECT_EQ(misreadFields(picture, ours), "") << "our BMP reader";
        if (ours)
            freeDibImage(ours);

        const std::span<const uint8_t> bytes(file);
        DibImage* converted = allocDibImage(1 << widestField(picture), 1);
        // The conversion gets the 40-byte header plus masks (bytes 14 to 65) and the pixels from
        // byte 66 as separate spans, and fills an image already sized to one row.
        EXPECT_TRUE(convertDibPixels({ bytes.subspan(14, 52), bytes.subspan(66), DibSampleType::Standard }, converted));
        EXPECT_EQ(misreadFields(picture, converted), "") << "the bitmap conversion";
        freeDibImage(converted);

        // The loader: 16-bit fields through the library and the conversion, 32-bit ones through our reader.
        libraryFiles.push_back(folder.file(std::to_string(libraryFiles.size()) + ".bmp"));
        ASSERT_TRUE(writeFileBytes(libraryFiles.back(), file));
    }

    // Results are indexed like the files, so loaded[i] belongs to kFieldPictures[i]. Only as many
    // entries as come back are checked.
    std::vector<DibImage*> loaded = loadImageFiles(libraryFiles);
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(misreadFields(kFieldPictures[i], loaded[i]), "") << kFieldPictures[i].name << " through the loader";
        if (loaded[i])
            freeDibImage(loaded[i]);
    }
}

TEST(PixelRows, IndexedRowsTakeTheirColoursFromTheHighBitsFirst)
{
    // Entries 0 to 15 of the table are {i, 2i, 3i}; the rest are black.
    std::vector<uint8_t> entries;
    for (uint8_t i = 0; i < 16; ++i)
        entries.insert(entries.end(), { i, uint8_t(2 * i), uint8_t(3 * i), 0 });
    const ColorTable table = readColorTable(entries.data(), 16, 4);
    struct Case {
        const char* name;
        int bits;
        std::vector<uint8_t> row;
        std::vector<int> indices;
    };
    // 0xA5 is 10100101, read from bit 7 down, and 0x80 supplies the ninth pixel. 0x3C splits into
    // 3 and 12. Indices 16 and 255 lie past the 16 entries and expect black.
    const Case cases[] = {
        { "1 bit, nine pixels over two bytes", 1, { 0xA5, 0x80 }, { 1, 0, 1, 0, 0, 1, 0, 1, 1 } },
        { "4 bits, odd count", 4, { 0x3C, 0xF0 }, { 3, 12, 15 } },
        { "8 bits, past the table's entries", 8, { 7, 16, 255 }, { 7, 16, 255 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int count = int(c.indices.size());
        std::vector<uint8_t> target(4 * size_t(count), 0xEE);
        expandIndexedRow(c.row.data(), c.bits, count, table, target.data(), 4); // icon pixels: the fourth byte is the caller's
        for (int x = 0; x < count; ++x) {
            const int i = c.indices[size_t(x)];
            const std::vector<uint8_t> expected = i < 16 ? std::vector<uint8_t> { uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0xEE }
                                                         : std::vector<uint8_t> { 0, 0, 0, 0xEE };
            EXPECT_EQ(std::vector<uint8_t>(&target[4 * size_t(x)], &target[4 * size_t(x) + 4]), expected) << "pixel " << x;
        }
    }
}

TEST(PixelRows, FloatingPointSamplesAreClampedAndRounded)
{
    const float infinity = std::numeric_limits<float>::infinity();
    // Each expected value is sample × 255 rounded: 0.125 gives 31.875, so 32; 0.75 gives 191.25,
    // so 191; 0.999 gives 254.7, so 255. NaN and values at or below 0 give 0, and values at or
    // above 1 give 255.
    const std::pair<float, int> cases[] = {
        { -infinity, 0 }, { std::numeric_limits<float>::quiet_NaN(), 0 }, { -0.5f, 0 }, { 0.0f, 0 }, { 0.125f, 32 },
        { 0.25f, 64 }, { 0.75f, 191 }, { 0.999f, 255 }, { 1.0f, 255 }, { 1e30f, 255 }, { infinity, 255 },
    };
    for (auto [sample, expected] : cases)
        EXPECT_EQ(widenSampleFloat(sample), expected) << sample;
}
