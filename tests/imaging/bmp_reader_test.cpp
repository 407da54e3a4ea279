/*
 * Checks decodeBmp, readBmpFile and the picture loader against BMP files assembled in memory.
 * buildBmp writes the file header, a core or info-style header, masks, colour table and the pixel
 * bytes that packRows lays out, so each case states its exact bytes beside the picture expected
 * top row first. expectPicture compares every B, G, R pixel and requires zero row padding, while
 * expectDecodes also checks the mended flag that decodeBmp reports. Damaged and cut variants must
 * give null or a picture of at least one pixel. Loader tests write the same bytes to a scratch
 * folder and compare loadImageFile(s) with decodeBmp's result.
 */
#include "imaging/bmp_reader.h"
#include "imaging/picture_loader.h"
#include "support/freeimage_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <tuple>
#include <string>
#include <string_view>
#include <vector>

using namespace vextora;
using fixtures::ScratchDirectory;
using fixtures::writeFileBytes;

namespace {

using Bytes = std::vector<uint8_t>;
using Picture = std::vector<std::vector<BgrColor>>; // top row first

// BgrColor fields run blue, green, red, so kOrange is blue 30, green 140, red 200, stored as
// 0xc88c1e.
constexpr BgrColor kRed { 0, 0, 255 }, kGreen { 0, 255, 0 }, kBlue { 255, 0, 0 };
constexpr BgrColor kWhite { 255, 255, 255 }, kBlack { 0, 0, 0 }, kOrange { 30, 140, 200 };

// 3 x 2, every pixel different and red far from blue: a flip, a B/R swap or
// an off-by-one in the rows shows.
const Picture kSmall = { { kRed, kGreen, kBlue }, { kWhite, kBlack, kOrange } };

// The compression codes the header's compression field takes in these cases.
enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// Every field buildBmp writes. Nothing is checked or derived, so a case can make the header
// disagree with its table, masks or pixels.
struct BmpLayout {
    // 12 selects the core header with 16-bit sizes. 40, 108 and 124 write the info fields followed
    // by masks and zero fill.
    uint32_t headerSize = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 24;
    uint32_t compression = kRgb;
    // Written inside a 108- or 124-byte header, or after a 40-byte one.
    std::vector<uint32_t> masks {}; // red, green, blue, alpha
    std::vector<uint32_t> palette {}; // 0xRRGGBB
    // Written as given. 0 with an 8-bit depth claims a full table even when fewer entries follow.
    uint32_t colorsUsed = 0;
    Bytes pixels {};
    std::optional<uint32_t> pixelOffset {}; // default: right after the colour table
};

// Appends the low `bytes` bytes of value, least significant first. A negative height cast to
// uint32_t, such as -2, becomes FE FF FF FF.
void put(Bytes& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

Bytes buildBmp(const BmpLayout& layout)
{
    // The core header stores width, height, planes and bit count as 16-bit values and its table
    // entries in 3 bytes.
    const bool core = layout.headerSize == 12;
    Bytes out = { 'B', 'M' };
    put(out, 0, 4); // bfSize, set below
    put(out, 0, 4);
    put(out, 0, 4); // bfOffBits, set below
    put(out, layout.headerSize, 4);
    if (core) {
        put(out, layout.width, 2), put(out, layout.height, 2), put(out, 1, 2), put(out, layout.bitCount, 2);
    } else {
        put(out, uint32_t(layout.width), 4), put(out, uint32_t(layout.height), 4), put(out, 1, 2), put(out, layout.bitCount, 2);
        // The size-of-image field holds the pixel bytes' length. The same resolution value goes in
        // both directions.
        put(out, layout.compression, 4), put(out, layout.pixels.size(), 4), put(out, 2835, 4), put(out, 2835, 4);
        put(out, layout.colorsUsed, 4), put(out, 0, 4);
        // Masks go inside a header only where it has room. At this point out holds 54 bytes, so a
        // 40-byte header ending at 54 takes none, while 108 and 124 take up to four (red, green,
        // blue, alpha) at 54..69. The resize then zero-fills the rest of the header.
        for (size_t i = 0; i < 4 && 14 + layout.headerSize >= out.size() + 4; ++i)
            put(out, i < layout.masks.size() ? layout.masks[i] : 0, 4);
        out.resize(14 + layout.headerSize);
        // Behind a 40-byte header every given mask follows the header itself, before any colour
        // table.
        if (layout.headerSize == 40)
            for (uint32_t mask : layout.masks)
                put(out, mask, 4);
    }
    // Entries are 0xRRGGBB written little-endian, giving B, G, R and, outside the core header, a
    // zero fourth byte. 0xc88c1e becomes 1E 8C C8 00.
    for (uint32_t color : layout.palette)
        put(out, color, core ? 3 : 4);
    // By default the pixels follow the table directly. A larger offset leaves a zero gap; a
    // smaller one is recorded as given, while the pixels still follow the table.
    const uint32_t pixelOffset = layout.pixelOffset.value_or(uint32_t(out.size()));
    if (out.size() < pixelOffset)
        out.resize(pixelOffset);
    out.insert(out.end(), layout.pixels.begin(), layout.pixels.end());
    // Once the length is known, the file size goes in at 2 and the pixel offset at 10, both
    // little-endian.
    for (int i = 0; i < 4; ++i)
        out[2 + i] = uint8_t(out.size() >> (8 * i)), out[10 + i] = uint8_t(pixelOffset >> (8 * i));
    return out;
}

// Rows as stored (first stored row first), each value packed at `bitCount`
// bits (24 bits: 0xRRGGBB; 16 and 32: little-endian words; below 8: the
// leftmost pixel in the high bits), rows padded to 4 bytes.
Bytes packRows(int bitCount, const std::vector<std::vector<uint32_t>>& rows)
{
    Bytes out;
    for (const auto& row : rows) {
        // Each stored line is rounded up to whole 32-bit words. Three pixels at 24 bits take 9
        // bytes padded to 12, and nine pixels at 1 bit take 4 bytes.
        Bytes line((row.size() * bitCount + 31) / 32 * 4, 0);
        for (size_t x = 0; x < row.size(); ++x) {
            if (bitCount >= 16) {
                // At 16 bits and up each value is written low byte first, so a 24-bit 0xRRGGBB is
                // stored as B, G, R.
                for (int i = 0; i < bitCount / 8; ++i)
                    line[x * bitCount / 8 + i] = uint8_t(row[x] >> (8 * i));
            } else {
                const size_t bit = x * bitCount;
                // Below 8 bits the first pixel takes the highest bits. At 4 bits pixel 1 (bit 4)
                // shifts by 0 into the low nibble. At 1 bit pixel 8 lands in the top bit of the
                // second byte.
                line[bit / 8] |= uint8_t(row[x] << (8 - bitCount - bit % 8));
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

void expectPicture(DibImage* image, const Picture& expected, const std::string& name)
{
    // A failed ASSERT returns from this helper only, so the caller still frees the image.
    ASSERT_NE(image, nullptr) << name;
    ASSERT_EQ(image->height, int(expected.size())) << name;
    ASSERT_EQ(image->width, int(expected[0].size())) << name;
    for (int y = 0; y < image->height; ++y) {
        // Row 0 from dibRow is the top row, matching Picture. Each pixel is three bytes B, G, R,
        // and every byte from 3 * width up to bytesPerLine must be zero.
        const uint8_t* row = dibRow(*image, y);
        for (int x = 0; x < image->width; ++x)
            EXPECT_EQ((BgrColor { row[3 * x], row[3 * x + 1], row[3 * x + 2] }), expected[y][x]) << name << " at " << x << ", " << y;
        for (int i = 3 * image->width; i < image->bytesPerLine; ++i)
            EXPECT_EQ(row[i], 0) << name << ": padding of row " << y;
    }
}

// Asks for no mended flag.
DibImage* decode(const Bytes& file) { return decodeBmp(file.data(), file.size()); }

struct ReadCase {
    std::string name;
    Bytes file;
    Picture expected;
    // True when the reader must report mending: a file ending early, or runs and deltas leaving a
    // line or the picture.
    bool repaired = false; // bytes missing, or runs beyond a line or the picture
};

void expectDecodes(const ReadCase& c)
{
    // Starts at the opposite of the expectation, so the check passes only if decodeBmp writes the
    // flag.
    bool repaired = !c.repaired;
    DibImage* image = decodeBmp(c.file.data(), c.file.size(), &repaired);
    expectPicture(image, c.expected, c.name);
    EXPECT_EQ(repaired, c.repaired) << c.name;
    if (image)
        freeDibImage(image);
}

std::vector<ReadCase> wellFormedFiles()
{
    // kSmall at each depth, bottom row stored first unless the height is negative.
    const std::vector<std::vector<uint32_t>> rgb = { { 0xffffff, 0x000000, 0xc88c1e }, { 0xff0000, 0x00ff00, 0x0000ff } };
    // rgb is stored bottom row first, so kSmall's bottom row (white, black, orange) leads.
    // Top-down storage swaps the two rows.
    const std::vector<std::vector<uint32_t>> rgbTopDown = { rgb[1], rgb[0] };
    // 32-bit words with alpha zero. With masks putting red in bits 16..23 they read as kSmall.
    const std::vector<std::vector<uint32_t>> bgra = { { 0x00ffffff, 0x00000000, 0x00c88c1e }, { 0x00ff0000, 0x0000ff00, 0x000000ff } };
    // Red in the low byte: 0x1e8cc8 stores C8 8C 1E 00, which the masks read as red 200, green
    // 140, blue 30, orange.
    const std::vector<std::vector<uint32_t>> rgba = { { 0xffffff, 0x000000, 0x1e8cc8 }, { 0x0000ff, 0x00ff00, 0xff0000 } };
    const std::vector<uint32_t> palette = { 0x000000, 0xff0000, 0x00ff00, 0x0000ff, 0xffffff, 0xc88c1e };
    // Indices into palette: 4 white, 0 black, 5 orange on the bottom row; 1 red, 2 green, 3 blue
    // on the top.
    const std::vector<std::vector<uint32_t>> indices = { { 4, 0, 5 }, { 1, 2, 3 } };

    // 5-6-5 and 5-5-5 with a middle colour each, widened by scaling (16 of 31 -> 132, 32 of 63 -> 130).
    const std::vector<std::vector<uint32_t>> rgb565 = { { 0xffff, 0x0000, 0x8410 }, { 0xf800, 0x07e0, 0x001f } };
    const Picture small565 = { { kRed, kGreen, kBlue }, { kWhite, kBlack, { 132, 130, 132 } } };
    // 0x061e splits into red 1, green 16 and blue 30 of 31, which widen to 8, 132 and 247.
    const std::vector<std::vector<uint32_t>> rgb555 = { { 0x7fff, 0x0000, 0x061e }, { 0x7c00, 0x03e0, 0x001f } };
    const Picture small555 = { { kRed, kGreen, kBlue }, { kWhite, kBlack, { 247, 132, 8 } } };

    // A 9-pixel-wide 1-bit picture crosses a byte; an 8-bit one with three
    // colours in its table reads any other index as black.
    const Picture oneBit = { { kWhite, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kWhite }, { kBlue, kWhite, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue } };
    // Nine pixels at 1 bit. The ninth goes to the top bit of the second byte, which tests crossing
    // a byte.
    const Bytes oneBitRows = packRows(1, { { 1, 0, 1, 1, 1, 1, 1, 1, 1 }, { 0, 1, 1, 1, 1, 1, 1, 1, 0 } });

    // In "table cut short", a colorsUsed of 0 at 8 bits claims 256 entries but only two precede
    // the pixels. Indices 2 and 3 must therefore read black, and the pixels are not taken as table
    // entries. "pixels placed after a gap" puts the pixels at 200, past a zero-filled stretch.
    return {
        { "V5 24-bit", buildBmp({ .headerSize = 124, .width = 3, .height = 2, .pixels = packRows(24, rgb) }), kSmall },
        { "V5 32-bit BGRA masks, transparent pixels keep their colour",
            buildBmp({ .headerSize = 124, .width = 3, .height = 2, .bitCount = 32, .compression = kBitFields, .masks = { 0xff0000, 0xff00, 0xff, 0xff000000 }, .pixels = packRows(32, bgra) }), kSmall },
        { "V5 32-bit RGBA masks", buildBmp({ .headerSize = 124, .width = 3, .height = 2, .bitCount = 32, .compression = kBitFields, .masks = { 0xff, 0xff00, 0xff0000, 0xff000000 }, .pixels = packRows(32, rgba) }), kSmall },
        { "V5 32-bit without bit fields ignores the header's masks",
            buildBmp({ .headerSize = 124, .width = 3, .height = 2, .bitCount = 32, .masks = { 0xff, 0xff00, 0xff0000 }, .pixels = packRows(32, bgra) }), kSmall },
        { "V4 16-bit 5-6-5", buildBmp({ .headerSize = 108, .width = 3, .height = 2, .bitCount = 16, .compression = kBitFields, .masks = { 0xf800, 0x07e0, 0x001f }, .pixels = packRows(16, rgb565) }), small565 },
        { "info 16-bit 5-6-5, masks after the header",
            buildBmp({ .width = 3, .height = 2, .bitCount = 16, .compression = kBitFields, .masks = { 0xf800, 0x07e0, 0x001f }, .pixels = packRows(16, rgb565) }), small565 },
        { "info 16-bit default 5-5-5", buildBmp({ .width = 3, .height = 2, .bitCount = 16, .pixels = packRows(16, rgb555) }), small555 },
        { "info 24-bit top-down", buildBmp({ .width = 3, .height = -2, .pixels = packRows(24, rgbTopDown) }), kSmall },
        { "info 8-bit", buildBmp({ .width = 3, .height = 2, .bitCount = 8, .palette = palette, .pixels = packRows(8, indices) }), kSmall },
        { "info 8-bit, three colours in the table", buildBmp({ .width = 3, .height = 2, .bitCount = 8, .palette = { 0x0000ff, 0xff0000, 0x00ff00 }, .colorsUsed = 3, .pixels = packRows(8, { { 2, 7, 255 }, { 0, 1, 3 } }) }),
            { { kBlue, kRed, kBlack }, { kGreen, kBlack, kBlack } } },
        { "info 8-bit, table cut short by the pixels", buildBmp({ .width = 3, .height = 2, .bitCount = 8, .palette = { 0x0000ff, 0xff0000 }, .pixels = packRows(8, { { 1, 2, 0 }, { 0, 3, 1 } }) }),
            { { kBlue, kBlack, kRed }, { kRed, kBlack, kBlue } } },
        { "info 4-bit", buildBmp({ .width = 3, .height = 2, .bitCount = 4, .palette = palette, .pixels = packRows(4, indices) }), kSmall },
        { "info 1-bit, 9 wide", buildBmp({ .width = 9, .height = 2, .bitCount = 1, .palette = { 0xffffff, 0x0000ff }, .pixels = oneBitRows }), oneBit },
        { "core 24-bit", buildBmp({ .headerSize = 12, .width = 3, .height = 2, .pixels = packRows(24, rgb) }), kSmall },
        { "core 8-bit, three-byte table entries", buildBmp({ .headerSize = 12, .width = 3, .height = 2, .bitCount = 8, .palette = palette, .pixels = packRows(8, indices) }), kSmall },
        { "pixels placed after a gap", buildBmp({ .width = 3, .height = 2, .pixels = packRows(24, rgb), .pixelOffset = 200 }), kSmall },
    };
}

// RLE pictures on the table 0 black, 1 red, 2 green, 3 blue, 4 white; lines
// are stored bottom line first.
const std::vector<uint32_t> kRlePalette = { 0x000000, 0xff0000, 0x00ff00, 0x0000ff, 0xffffff };

constexpr uint8_t kRle8Codes[] = {
    0x02, 0x01, 0x00, 0x03, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, // 2 red, absolute green blue white + pad, end of line
    0x01, 0x03, 0x00, 0x02, 0x02, 0x01, // 1 blue, delta 2 right 1 down
    0x02, 0x04, 0x00, 0x00, // 2 white, end of line
    0x05, 0x02, 0x00, 0x01, // 5 green, end of bitmap
};
// Fixed at 24 bytes because the truncation tests cut counting back from the code length.
static_assert(sizeof kRle8Codes == 24);

constexpr uint8_t kRle4Codes[] = {
    0x05, 0x12, 0x00, 0x00, // red green red green red, end of line
    0x00, 0x02, 0x01, 0x00, // delta 1 right
    0x00, 0x03, 0x34, 0x10, // absolute blue white red
    0x01, 0x20, 0x00, 0x00, // 1 green, end of line
    0x00, 0x05, 0x12, 0x34, 0x10, 0x00, // absolute red green blue white red + pad
    0x00, 0x01, // end of bitmap
};
static_assert(sizeof kRle4Codes == 24);

// A bottom-up file on kRlePalette, with depth 8 for RLE8 and 4 for RLE4.
Bytes rleFile(uint32_t compression, int width, int height, const Bytes& codes)
{
    return buildBmp({ .width = width, .height = height, .bitCount = uint16_t(compression == kRle8 ? 8 : 4), .compression = compression, .palette = kRlePalette, .pixels = codes });
}

std::vector<ReadCase> rleFiles()
{
    return {
        { "RLE8 with end of line, delta, absolute run", rleFile(kRle8, 5, 4, Bytes(std::begin(kRle8Codes), std::end(kRle8Codes))),
            { { kGreen, kGreen, kGreen, kGreen, kGreen }, { kBlack, kBlack, kBlack, kWhite, kWhite }, { kBlue, kBlack, kBlack, kBlack, kBlack }, { kRed, kRed, kGreen, kBlue, kWhite } } },
        { "RLE4 with end of line, delta, absolute runs", rleFile(kRle4, 5, 3, Bytes(std::begin(kRle4Codes), std::end(kRle4Codes))),
            { { kRed, kGreen, kBlue, kWhite, kRed }, { kBlack, kBlue, kWhite, kRed, kGreen }, { kRed, kGreen, kRed, kGreen, kRed } } },
        { "RLE8 top-down", buildBmp({ .width = 2, .height = -2, .bitCount = 8, .compression = kRle8, .palette = kRlePalette, .pixels = { 0x02, 0x01, 0x00, 0x00, 0x02, 0x03, 0x00, 0x01 } }),
            { { kRed, kRed }, { kBlue, kBlue } } },
    };
}

} // namespace

TEST(BmpReader, ReadsEveryHeaderDepthAndCompression)
{
    for (const auto& cases : { wellFormedFiles(), rleFiles() }) {
        for (const ReadCase& c : cases)
            expectDecodes(c);
    }
}

TEST(BmpReader, BitFieldsOfAnyWidth)
{
    // Fields widen to the nearest 8-bit value; a zero mask reads 0; a mask
    // of all 32 bits is one field as wide as the pixel (0xab000000 is 170.33
    // of 255).
    struct Case {
        const char* name;
        std::vector<uint32_t> masks;
        uint32_t pixel;
        BgrColor expected;
    };
    // In 10-10-10, green 512 of 1023 is about 127.6 and reads 128, blue 4 is about 1, and red 1023
    // is 255. In one-bit fields, 0x6 sets the red and green bits, so both read 255 and blue 0.
    const Case cases[] = {
        { "10-10-10", { 0x3ff00000, 0x000ffc00, 0x000003ff }, (0x3ffu << 20) | (0x200u << 10) | 0x004, { 1, 128, 255 } },
        { "green mask zero", { 0x00ff0000, 0, 0x000000ff }, 0x00ffffff, { 255, 0, 255 } },
        { "all masks zero", { 0, 0, 0 }, 0xffffffff, kBlack },
        { "red takes the whole pixel", { 0xffffffff, 0, 0 }, 0xab000000, { 0, 0, 170 } },
        { "one-bit fields", { 0x4, 0x2, 0x1 }, 0x6, { 0, 255, 255 } },
        { "a mask with a hole spans from its lowest to its highest bit", { 0x0101, 0, 0 }, 0x100, { 0, 0, 254 } },
    };
    // Each case is a 1 x 1, 32-bit picture behind a 124-byte header, with the masks in the header.
    for (const Case& c : cases)
        expectDecodes({ c.name, buildBmp({ .headerSize = 124, .width = 1, .height = 1, .bitCount = 32, .compression = kBitFields, .masks = c.masks, .pixels = packRows(32, { { c.pixel } }) }), { { c.expected } } });
}

// A whole 1 x 1 24-bit file holding one red pixel, and the same with one
// header field changed to a lie.
constexpr uint8_t kOneRedPixel[] = {
    'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // bfType, bfSize, reserved, bfOffBits
    40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, // biSize, biWidth, biHeight, biPlanes, biBitCount
    0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // biCompression ... biClrImportant
    0x00, 0x00, 0xff, 0x00, // the pixel, padded
};
static_assert(sizeof kOneRedPixel == 58);

TEST(BmpReader, RefusesBrokenAndHostileHeaders)
{
    const Bytes valid(std::begin(kOneRedPixel), std::end(kOneRedPixel));
    expectDecodes({ "the file every case below breaks", valid, { { kRed } } });

    // Writes value's 4 bytes little-endian at offset. Patches apply in order, so a later one
    // overwrites bytes of an earlier one.
    struct Patch {
        size_t offset;
        uint32_t value;
    };
    struct Case {
        const char* name;
        std::vector<Patch> patches;
    };
    // Offsets into kOneRedPixel: 10 pixel offset, 14 header size, 18 width, 22 height, 28 bit
    // count, 30 compression. Writing 4 bytes at 28 also zeroes the low half of the compression.
    // That is why the bit-field case writes 32 at 28 first and then 3 at 30.
    const Case cases[] = {
        { "not BM", { { 0, 0x0000'4d42 ^ 0x0101 } } },
        { "unknown header size", { { 14, 20 } } },
        { "header larger than the file", { { 14, 124 } } },
        { "width 0", { { 18, 0 } } },
        { "negative width", { { 18, 0xffff'fffd } } },
        { "height 0", { { 22, 0 } } },
        { "height INT_MIN", { { 22, 0x8000'0000 } } },
        { "65536 x 65536", { { 18, 65536 }, { 22, 65536 } } },
        { "just over the largest picture", { { 18, 16385 }, { 22, 16384 } } },
        { "widest int, one row", { { 18, 0x7fff'ffff } } },
        { "pixels at the end of the file", { { 10, 58 } } },
        { "pixels far beyond the file", { { 10, 0xffff'ffff } } },
        { "pixels inside the header", { { 10, 10 } } },
        { "2 bits a pixel", { { 28, 2 } } },
        { "0 bits a pixel", { { 28, 0 } } },
        { "64 bits a pixel", { { 28, 64 } } },
        { "JPEG inside", { { 30, 4 } } },
        { "RLE8 claimed for 24 bits", { { 30, kRle8 } } },
        { "RLE4 claimed for 24 bits", { { 30, kRle4 } } },
        { "bit fields claimed for 24 bits", { { 30, kBitFields } } },
        { "bit-field masks beyond the end of the file", { { 28, 32 }, { 30, kBitFields } } },
    };
    for (const Case& c : cases) {
        Bytes file = valid;
        for (const Patch& patch : c.patches)
            for (int i = 0; i < 4; ++i)
                file[patch.offset + i] = uint8_t(patch.value >> (8 * i));
        // Each patched file must give no picture at all.
        EXPECT_EQ(decode(file), nullptr) << c.name;
    }

    // Cuts inside the file header, at the header size, at the width, one byte short of the
    // headers, and at 54 with every header present but no pixel byte.
    for (size_t length : { 0, 1, 2, 14, 17, 18, 53, 54 })
        EXPECT_EQ(decodeBmp(kOneRedPixel, length), nullptr) << "cut after " << length << " bytes";
    // Null data with a nonzero length must also give null.
    EXPECT_EQ(decodeBmp(nullptr, 100), nullptr);
}

TEST(BmpReader, FileEndingInsidePixelsKeepsWhatIsThere)
{
    // kSmall bottom-up: the bottom row and one pixel of the top row are in the file.
    Bytes file = buildBmp({ .width = 3, .height = 2, .pixels = packRows(24, { { 0xffffff, 0x000000, 0xc88c1e }, { 0xff0000, 0x00ff00, 0x0000ff } }) });
    // Of the 24 pixel bytes, the bottom row's 12 and 5 of the top row's remain. That is one whole
    // red pixel and two bytes of the next, which is dropped and stays black like the third.
    file.resize(file.size() - 12 + 5);
    expectDecodes({ "uncompressed", file, { { kRed, kBlack, kBlack }, kSmall[1] }, true });
    Bytes padding = buildBmp({ .width = 3, .height = 2, .pixels = packRows(24, { { 0xffffff, 0x000000, 0xc88c1e }, { 0xff0000, 0x00ff00, 0x0000ff } }) });
    // Only the top row's 3 padding bytes go, every pixel remains, and no mending is reported.
    padding.resize(padding.size() - 3);
    expectDecodes({ "only the last row's padding missing", padding, kSmall, false });

    Bytes rle = rleFile(kRle8, 5, 4, Bytes(std::begin(kRle8Codes), std::end(kRle8Codes)));
    // Six code bytes remain: two reds, then the absolute run, whose third index (white) is gone.
    // The bottom line ends green, blue, black, and the other lines stay black.
    rle.resize(rle.size() - sizeof kRle8Codes + 6); // ends inside the absolute run, after green and blue
    const std::vector<BgrColor> blackLine(5, kBlack);
    expectDecodes({ "RLE8", rle, { blackLine, blackLine, blackLine, { kRed, kRed, kGreen, kBlue, kBlack } }, true });
}

TEST(BmpReader, RunsStayInsideThePicture)
{
    const BgrColor k = kBlack;
    // In the first case five reds are clipped to the 3-pixel line, and the absolute run of four
    // keeps green, blue, green. Runs that reach only the stored line's padding, such as 4 pixels
    // at 8 bits in a 4-byte line, are not reported as mended.
    const ReadCase cases[] = {
        { "RLE8 run and absolute run past the line end are clipped",
            rleFile(kRle8, 3, 2, { 0x05, 0x01, 0x00, 0x00, 0x00, 0x04, 0x02, 0x03, 0x02, 0x03, 0x01, 0x04, 0x00, 0x01 }),
            { { kGreen, kBlue, kGreen }, { kRed, kRed, kRed } }, true },
        { "RLE4 run past the line end is clipped", rleFile(kRle4, 3, 2, { 0x09, 0x12, 0x00, 0x00, 0x02, 0x33, 0x00, 0x01 }), { { kBlue, kBlue, k }, { kRed, kGreen, kRed } }, true },
        { "runs into the padding of the stored line are no fault", rleFile(kRle8, 3, 2, { 0x04, 0x01, 0x00, 0x00, 0x04, 0x02, 0x00, 0x01 }),
            { { kGreen, kGreen, kGreen }, { kRed, kRed, kRed } }, false },
        { "RLE4 runs into the padding are no fault", rleFile(kRle4, 3, 1, { 0x08, 0x12, 0x00, 0x01 }), { { kRed, kGreen, kRed } }, false },
        { "delta past the right edge drops the rest of the line", rleFile(kRle8, 3, 2, { 0x01, 0x01, 0x00, 0x02, 0x09, 0x00, 0x02, 0x02, 0x00, 0x00, 0x01, 0x03 }),
            { { kBlue, k, k }, { kRed, k, k } }, true },
        { "delta below the picture ends it", rleFile(kRle8, 3, 2, { 0x01, 0x01, 0x00, 0x02, 0x00, 0x05, 0x03, 0x02 }), { { k, k, k }, { kRed, k, k } }, true },
        { "delta below the picture, then the end of bitmap", rleFile(kRle8, 3, 2, { 0x01, 0x01, 0x00, 0x02, 0x00, 0x05, 0x00, 0x01 }), { { k, k, k }, { kRed, k, k } }, true },
        { "lines past the last one end it", rleFile(kRle8, 2, 1, { 0x00, 0x00, 0x00, 0x00, 0x02, 0x04 }), { { k, k } }, true },
        { "delta cut off by the end of the file", rleFile(kRle8, 2, 1, { 0x01, 0x04, 0x00, 0x02, 0x01 }), { { kWhite, k } }, true },
        { "no end of bitmap", rleFile(kRle8, 2, 1, { 0x01, 0x04 }), { { kWhite, k } }, true },
        { "every line ended, no end of bitmap", rleFile(kRle8, 2, 1, { 0x02, 0x04, 0x00, 0x00 }), { { kWhite, kWhite } }, false },
        { "a run that ends exactly at the edge", rleFile(kRle8, 2, 1, { 0x01, 0x04, 0x01, 0x01, 0x00, 0x01 }), { { kWhite, kRed } }, false },
        { "index beyond the table is black", rleFile(kRle8, 2, 1, { 0x01, 0xc8, 0x01, 0x01, 0x00, 0x01 }), { { k, kRed } }, false },
    };
    for (const ReadCase& c : cases)
        expectDecodes(c);
}

// Under the sanitizers: no cut or damaged byte of a real file may make the
// reader touch memory it doesn't own, loop or overflow.
TEST(BmpReader, SurvivesEveryCutAndDamagedHeaderByte)
{
    for (const auto& cases : { wellFormedFiles(), rleFiles() }) {
        for (const ReadCase& c : cases) {
            // Every length from empty to the whole file.
            for (size_t length = 0; length <= c.file.size(); ++length) {
                Bytes cut(c.file.begin(), c.file.begin() + length); // its own allocation, so reading past it is caught
                if (DibImage* image = decode(cut))
                    freeDibImage(image);
            }
            // Only the first 160 bytes, the headers, masks and tables, are damaged, each with five
            // values.
            for (size_t offset = 0; offset < std::min<size_t>(c.file.size(), 160); ++offset) {
                if (offset == 20 || offset == 24 || offset == 25)
                    continue; // high bytes of the size: they only make huge pictures of little data, slow and legal
                for (uint8_t value : { 0x00, 0x01, 0x7f, 0x80, 0xff }) {
                    Bytes damaged = c.file;
                    damaged[offset] = value;
                    if (DibImage* image = decode(damaged)) {
                        // Any picture returned must be at least one pixel each way.
                        EXPECT_GE(image->width, 1) << c.name;
                        EXPECT_GE(image->height, 1) << c.name;
                        freeDibImage(image);
                    }
                }
            }
        }
    }
}

TEST(BmpReader, ReadsFilesAndSaysWhyNot)
{
    ScratchDirectory folder;
    const std::string small = folder.file("small.bmp");
    ASSERT_TRUE(writeFileBytes(small, wellFormedFiles()[0].file));
    // A successful read leaves reason as it was.
    std::string reason = "untouched";
    DibImage* image = readBmpFile(small, &reason);
    expectPicture(image, kSmall, "from a file");
    if (image)
        freeDibImage(image);
    EXPECT_EQ(reason, "untouched");

    // A missing path and a folder both fail to open, with the same message format naming the path.
    EXPECT_EQ(readBmpFile("sample.bmp-that-is-not-here/sample.bmp", &reason), nullptr);
    EXPECT_EQ(reason, "Unable to open 'sample.bmp-that-is-not-here/sample.bmp', in ReadDIB");
    EXPECT_EQ(readBmpFile(folder.path(), &reason), nullptr);
    EXPECT_EQ(reason, "Unable to open '" + folder.path() + "', in ReadDIB");

    const std::string text = folder.file("notes.bmp");
    ASSERT_TRUE(writeFileBytes(text, { 'h', 'e', 'l', 'l', 'o' }));
    EXPECT_EQ(readBmpFile(text, &reason), nullptr);
    // For contents that are not a BMP, only the quoted path inside the message is checked, not its
    // wording.
    EXPECT_NE(reason.find("'" + text + "'"), std::string::npos) << reason;
    // The reason pointer may be left out.
    EXPECT_EQ(readBmpFile(text), nullptr);
}

// The picture library refuses these sound files; the loader reads them with
// our reader instead.
TEST(BmpReader, LoaderFallsBackOnFilesThePictureLibraryRefuses)
{
    const std::vector<ReadCase> sound = wellFormedFiles();
    // Names must match a case exactly, because find_if's result is dereferenced without a check.
    // Each call returns a copy.
    auto named = [&](std::string_view name) { return *std::find_if(sound.begin(), sound.end(), [&](const ReadCase& c) { return c.name == name; }); };
    const ReadCase cases[] = {
        named("V5 24-bit"),
        named("V4 16-bit 5-6-5"),
        { "RLE8 whose last line ends with end of line before end of bitmap", rleFile(kRle8, 3, 2, { 0x03, 0x01, 0x00, 0x00, 0x01, 0x03, 0x02, 0x04, 0x00, 0x00, 0x00, 0x01 }),
            { { kBlue, kWhite, kWhite }, { kRed, kRed, kRed } } },
    };
    ScratchDirectory folder;
    for (const ReadCase& c : cases) {
        // One path is rewritten for each case.
        const std::string path = folder.file("picture.bmp");
        ASSERT_TRUE(writeFileBytes(path, c.file));
        DibImage* image = loadImageFile(path);
        expectPicture(image, c.expected, c.name);
        if (image)
            freeDibImage(image);
    }

    // A name that says BMP doesn't make our reader take contents that aren't.
    const std::string impostor = folder.file("impostor.bmp");
    // GIF magic behind a .bmp name.
    ASSERT_TRUE(writeFileBytes(impostor, { 'G', 'I', 'F', '8', '9', 'a', 0, 0 }));
    EXPECT_EQ(loadImageFile(impostor), nullptr);
}

// The picture library keeps 32-bit bit-field pixels after a 40-byte header as
// raw words with the default masks: masks in another order scrambled the colours.
TEST(BmpReader, TheLoaderReadsThirtyTwoBitFieldsAfterTheInfoHeader)
{
    // kSmall with red in the low byte, green in the high byte and blue in the second.
    const std::vector<uint32_t> masks = { 0x000000ff, 0xff000000, 0x0000ff00 };
    // Puts red in the low byte, blue in the second and green in the top, so 0xc88c1e becomes
    // 0x8c001ec8.
    auto packed = [](uint32_t rgb) { return (rgb >> 16 & 0xff) | (rgb >> 8 & 0xff) << 24 | (rgb & 0xff) << 8; };
    const std::vector<std::vector<uint32_t>> rows = { { packed(0xffffff), packed(0x000000), packed(0xc88c1e) }, { packed(0xff0000), packed(0x00ff00), packed(0x0000ff) } };
    ScratchDirectory folder;
    const std::string path = folder.file("fields.bmp");
    // A 40-byte header, so buildBmp writes the three masks right after it.
    ASSERT_TRUE(writeFileBytes(path, buildBmp({ .width = 3, .height = 2, .bitCount = 32, .compression = kBitFields, .masks = masks, .pixels = packRows(32, rows) })));
    DibImage* image = loadImageFile(path);
    expectPicture(image, kSmall, "32-bit fields, 40-byte header");
    if (image)
        freeDibImage(image);
}

// Files the picture library refuses, and our reader could read only by mending
// them, give no picture: a face made of their remains would mislead. (Our
// reader's own callers, the toolkit's bitmaps, still get what it mended.)
TEST(BmpReader, TheLoaderGivesNoPictureOfABrokenFile)
{
    // The library refuses every V5 header, and these RLE files.
    std::vector<std::vector<uint32_t>> rows(64, std::vector<uint32_t>(64, 0x336699));
    Bytes cut = buildBmp({ .headerSize = 124, .width = 64, .height = 64, .pixels = packRows(24, rows) });
    // A 64-wide, 24-bit row is 192 bytes with no padding, so removing 50 rows' worth leaves 14
    // rows.
    cut.resize(cut.size() - 50 * 64 * 3); // 14 rows left
    // A 124-byte header, which the file's comment says the library refuses.
    const Bytes runPastTheLine = buildBmp({ .headerSize = 124, .width = 3, .height = 2, .bitCount = 8, .compression = kRle8, .palette = kRlePalette,
        .pixels = { 0x05, 0x01, 0x00, 0x00, 0x03, 0x02, 0x00, 0x01 } });
    const std::pair<const char*, Bytes> cases[] = {
        { "ends inside its pixels", cut },
        { "RLE8 run past the line end", runPastTheLine },
        { "RLE8 pixels past the last line", rleFile(kRle8, 2, 1, { 0x02, 0x01, 0x00, 0x00, 0x02, 0x04, 0x00, 0x01 }) },
        { "RLE4 absolute run cut by the end of the file", rleFile(kRle4, 5, 1, { 0x00, 0x05, 0x12 }) },
        { "RLE8 without its end", rleFile(kRle8, 3, 2, { 0x03, 0x01, 0x00, 0x00, 0x01, 0x02 }) },
    };
    ScratchDirectory folder;
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : cases) {
        paths.push_back(folder.file(std::to_string(paths.size()) + ".bmp"));
        ASSERT_TRUE(writeFileBytes(paths.back(), bytes));
        bool repaired = false;
        // Each file must first be one our reader decodes and reports as mended.
        DibImage* ours = decodeBmp(bytes.data(), bytes.size(), &repaired);
        EXPECT_TRUE(ours && repaired) << name << ": our reader mends it";
        if (ours)
            freeDibImage(ours);
    }
    // Results are read by index in the same order as cases.
    std::vector<DibImage*> loaded = loadImageFiles(paths);
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(loaded[i], nullptr) << cases[i].first;
        if (loaded[i])
            freeDibImage(loaded[i]);
    }
}

namespace {

// 5 x 3, every pixel a different colour.
uint32_t layoutColour(int x, int y) { return uint32_t((x * 70 + 13) & 255) << 16 | uint32_t((y * 90 + 7) & 255) << 8 | uint32_t((x * 30 + y * 50 + 99) & 255); }

// A colour 0xRRGGBB put into bit fields, each channel rounded to its field's width.
uint32_t intoFields(uint32_t rgb, const std::vector<uint32_t>& masks)
{
    uint32_t pixel = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const uint32_t mask = masks[size_t(channel)];
        const int shift = std::countr_zero(mask);
        const uint64_t value = rgb >> (16 - 8 * channel) & 255;
        // Each 8-bit channel is scaled to its field's maximum, mask >> shift, and rounded to
        // nearest by the +127. Red 200 into 0x7C00 (maximum 31, shift 10) gives (6200 + 127) / 255
        // = 24. Every mask passed here is nonzero.
        pixel |= uint32_t((value * (mask >> shift) + 127) / 255) << shift;
    }
    return pixel;
}

std::vector<ReadCase> everyLayout()
{
    constexpr int kWidth = 5, kHeight = 3;
    // Storage row s is picture row s when top-down and kHeight - 1 - s otherwise, so value always
    // gets picture coordinates.
    auto stored = [&](bool topDown, const std::function<uint32_t(int x, int y)>& value) {
        std::vector<std::vector<uint32_t>> rows;
        for (int s = 0; s < kHeight; ++s) {
            const int y = topDown ? s : kHeight - 1 - s;
            rows.emplace_back();
            for (int x = 0; x < kWidth; ++x)
                rows.back().push_back(value(x, y));
        }
        return rows;
    };
    // Fifteen colours, one per pixel. At 8 and 4 bits the index y * 5 + x (0..14) gives each pixel
    // its own colour. At 1 bit its parity picks palette[0] or palette[7].
    std::vector<uint32_t> palette;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            palette.push_back(layoutColour(x, y));
    // 16-bit layouts (5-6-5, 5-5-5, swapped 5-6-5, 4-4-4) and 32-bit ones, including one with red
    // in the top byte and one of 10 bits a channel.
    const std::vector<std::vector<uint32_t>> fieldLayouts = {
        { 0xF800, 0x07E0, 0x001F }, { 0x7C00, 0x03E0, 0x001F }, { 0x001F, 0x07E0, 0xF800 }, { 0x0F00, 0x00F0, 0x000F },
        { 0xFF0000, 0xFF00, 0xFF }, { 0xFF, 0xFF00, 0xFF0000 }, { 0xFF000000, 0xFF0000, 0xFF00 }, { 0x3FF00000, 0xFFC00, 0x3FF },
    };

    std::vector<ReadCase> cases;
    // The expected picture stays empty, because the test compares against decodeBmp's own result
    // instead.
    auto add = [&](std::string name, Bytes file) { cases.push_back({ std::move(name), std::move(file), {} }); };
    for (uint32_t headerSize : { 12u, 40u, 108u, 124u }) {
        const std::string header = headerSize == 12 ? "core" : std::to_string(headerSize) + "-byte header";
        for (bool topDown : { false, true }) {
            if (headerSize == 12 && topDown)
                continue; // the core header's height is unsigned
            const std::string order = topDown ? ", top-down" : "";
            const int32_t height = topDown ? -kHeight : kHeight;
            auto file = [&](BmpLayout layout) {
                layout.headerSize = headerSize, layout.width = kWidth, layout.height = height;
                return buildBmp(layout);
            };
            auto identity = [&](int x, int y) { return layoutColour(x, y); };
            // index gives a function of the pixel position, taken modulo the palette size that the
            // bit count allows.
            auto index = [&](int bits) { return [=](int x, int y) { return uint32_t(y * kWidth + x) % (1u << bits); }; };
            add(header + ", 24 bits" + order, file({ .pixels = packRows(24, stored(topDown, identity)) }));
            add(header + ", 8 bits" + order, file({ .bitCount = 8, .palette = palette, .pixels = packRows(8, stored(topDown, index(8))) }));
            add(header + ", 4 bits" + order, file({ .bitCount = 4, .palette = palette, .pixels = packRows(4, stored(topDown, index(4))) }));
            add(header + ", 1 bit" + order, file({ .bitCount = 1, .palette = { palette[0], palette[7] }, .pixels = packRows(1, stored(topDown, index(1))) }));
            // The core header gets only the paletted and 24-bit layouts.
            if (headerSize == 12)
                continue;
            // Uncompressed 32-bit pixels are plain 0xRRGGBB words.
            add(header + ", 32 bits" + order, file({ .bitCount = 32, .pixels = packRows(32, stored(topDown, identity)) }));
            // Uncompressed 16-bit pixels are packed as 5-5-5 (fieldLayouts[1]), the layout the
            // "info 16-bit default 5-5-5" case reads.
            add(header + ", 16 bits" + order,
                file({ .bitCount = 16, .pixels = packRows(16, stored(topDown, [&](int x, int y) { return intoFields(layoutColour(x, y), fieldLayouts[1]); })) }));
            for (const std::vector<uint32_t>& masks : fieldLayouts) {
                // 32 bits when the red or blue mask reaches past bit 15, otherwise 16.
                const uint16_t bits = masks[0] > 0xFFFF || masks[2] > 0xFFFF ? 32 : 16;
                char name[80];
                std::snprintf(name, sizeof name, ", %d-bit fields %X %X %X", bits, masks[0], masks[1], masks[2]);
                add(header + name + order, file({ .bitCount = bits, .compression = kBitFields, .masks = masks,
                                               .pixels = packRows(bits, stored(topDown, [&](int x, int y) { return intoFields(layoutColour(x, y), masks); })) }));
            }
        }
        // RLE only behind the info-style headers, bottom-up, with the shared codes and table.
        if (headerSize != 12) {
            add(header + ", RLE8", buildBmp({ .headerSize = headerSize, .width = 5, .height = 4, .bitCount = 8, .compression = kRle8, .palette = kRlePalette,
                                       .pixels = Bytes(std::begin(kRle8Codes), std::end(kRle8Codes)) }));
            add(header + ", RLE4", buildBmp({ .headerSize = headerSize, .width = 5, .height = 3, .bitCount = 4, .compression = kRle4, .palette = kRlePalette,
                                       .pixels = Bytes(std::begin(kRle4Codes), std::end(kRle4Codes)) }));
        }
    }
    return cases;
}

} // namespace

// Through the picture library, or through our reader where the library
// refuses a file or misreads its layout, every sound layout reads as our
// reader reads it.
TEST(BmpReader, TheLoaderReadsEveryLayoutAsOurReaderDoes)
{
    const std::vector<ReadCase> layouts = everyLayout();
    ScratchDirectory folder;
    std::vector<std::string> paths;
    for (size_t i = 0; i < layouts.size(); ++i) {
        paths.push_back(folder.file(std::to_string(i) + ".bmp"));
        ASSERT_TRUE(writeFileBytes(paths.back(), layouts[i].file));
    }
    // All files are loaded in one call, with results indexed like paths.
    std::vector<DibImage*> loaded = loadImageFiles(paths);
    for (size_t i = 0; i < layouts.size(); ++i) {
        SCOPED_TRACE(layouts[i].name);
        // Starts true so that EXPECT_FALSE passes only if decodeBmp clears the flag.
        bool repaired = true;
        DibImage* ours = decodeBmp(layouts[i].file.data(), layouts[i].file.size(), &repaired);
        ASSERT_NE(ours, nullptr);
        EXPECT_FALSE(repaired);
        ASSERT_NE(loaded[i], nullptr);
        ASSERT_EQ(std::tie(loaded[i]->width, loaded[i]->height), std::tie(ours->width, ours->height));
        // Compares the raw bits, row padding included, over our image's bytesTotal.
        EXPECT_EQ(std::memcmp(loaded[i]->bits, ours->bits, ours->bytesTotal), 0);
        freeDibImage(ours);
        freeDibImage(loaded[i]);
    }
}
