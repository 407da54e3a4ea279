// Faces scaled inside the decoder: byte for byte what the whole picture
// stretched by stretchDibImage gives, for every way the size can change and
// every way the pixels reach the scaling (the library's own 24-bit rows, a
// picture converted first, our own BMP reader's result).
#include "imaging/dib_kit.h"
#include "imaging/picture_loader.h"
#include "support/freeimage_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vextora;
using namespace vextora::fixtures;

namespace {

// Colours that change from pixel to pixel without a pattern a stretch could
// hide, with an alpha that varies too.
Rgba speckle(int x, int y)
{
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return { uint8_t(h), uint8_t(h >> 8), uint8_t(h >> 16), uint8_t(h >> 24) };
}

void put(std::vector<uint8_t>& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// A 24-bit BMP with a 108-byte (version 4) header, which the picture library
// refuses and our own reader reads.
std::vector<uint8_t> version4Bmp(int width, int height)
{
    const uint32_t stride = uint32_t(dibBytesPerLine(width));
    std::vector<uint8_t> bytes = { 'B', 'M' };
    put(bytes, 14 + 108 + stride * uint32_t(height), 4), put(bytes, 0, 4), put(bytes, 14 + 108, 4); // bfSize, reserved, bfOffBits
    put(bytes, 108, 4), put(bytes, uint32_t(width), 4), put(bytes, uint32_t(height), 4);          // biSize, biWidth, biHeight
    put(bytes, 1, 2), put(bytes, 24, 2), put(bytes, 0, 4), put(bytes, 0, 4);                       // planes, bit count, BI_RGB, image size
    put(bytes, 2835, 4), put(bytes, 2835, 4), put(bytes, 0, 4), put(bytes, 0, 4);                 // resolution, colours used, important
    bytes.resize(bytes.size() + 16, 0), put(bytes, 0x73524742, 4), bytes.resize(14 + 108, 0);      // masks, 'sRGB', endpoints, gamma
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            Rgba c = speckle(x, y);
            bytes.insert(bytes.end(), { c.b, c.g, c.r });
        }
        bytes.resize(bytes.size() + stride - 3 * uint32_t(width), 0);
    }
    return bytes;
}

} // namespace

TEST(FaceLoading, FacesAreTheWholePictureStretchedByteForByte)
{
    enum class Kind { Jpeg, Jpeg90, Png24, Png32, Palette8, Png48, Bmp24, OwnBmp };
    struct Case {
        const char* name;
        Kind kind;
        int width, height, side;
    };
    const Case cases[] = {
        { "shrunk 4 times across, 3 times down", Kind::Jpeg, 1016, 762, 254 },
        { "shrunk by odd factors", Kind::Jpeg, 1001, 703, 254 },
        { "shrunk by odd factors, turned by its EXIF orientation", Kind::Jpeg90, 703, 1001, 254 },
        { "enlarged both ways", Kind::Png24, 97, 61, 254 },
        { "wider than the face, lower than it", Kind::Png24, 600, 41, 254 },
        { "narrower than the face, higher than it", Kind::Bmp24, 41, 600, 254 },
        { "the face's own size", Kind::Png24, 254, 254, 254 },
        { "one pixel", Kind::Png24, 1, 1, 100 },
        { "one pixel wide", Kind::Png32, 1, 333, 100 },
        { "one pixel high", Kind::Palette8, 333, 1, 100 },
        { "32 bits a pixel, shrunk by odd factors", Kind::Png32, 517, 389, 254 },
        { "a colour table, shrunk and enlarged", Kind::Palette8, 519, 83, 160 },
        { "16 bits a channel, shrunk by odd factors", Kind::Png48, 333, 271, 100 },
        { "read by our own BMP reader, shrunk by odd factors", Kind::OwnBmp, 333, 271, 100 },
    };
    ScratchDirectory directory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = directory.file("picture");
        SaveOptions options;
        options.jpegQuality = 90;
        if (c.kind == Kind::Palette8) {
            for (int i = 0; i < 256; ++i)
                options.palette.push_back(speckle(i, 7));
        }
        auto paletted = [&](int x, int y) { return options.palette[size_t(speckle(x, y).r)]; };
        bool saved = false;
        switch (c.kind) {
        case Kind::Jpeg: saved = saveFixture(path, FileFormat::Jpeg, PixelLayout::Rgb24, c.width, c.height, speckle, options); break;
        case Kind::Jpeg90:
            options.exifOrientation = 6;
            saved = saveFixture(path, FileFormat::Jpeg, PixelLayout::Rgb24, c.height, c.width, speckle, options);
            break;
        case Kind::Png24: saved = saveFixture(path, FileFormat::Png, PixelLayout::Rgb24, c.width, c.height, speckle); break;
        case Kind::Png32: saved = saveFixture(path, FileFormat::Png, PixelLayout::Rgba32, c.width, c.height, speckle); break;
        case Kind::Palette8: saved = saveFixture(path, FileFormat::Png, PixelLayout::Palette8, c.width, c.height, paletted, options); break;
        case Kind::Png48: saved = saveFixture(path, FileFormat::Png, PixelLayout::Rgb48, c.width, c.height, speckle); break;
        case Kind::Bmp24: saved = saveFixture(path, FileFormat::Bmp, PixelLayout::Rgb24, c.width, c.height, speckle); break;
        case Kind::OwnBmp: saved = writeFileBytes(path, version4Bmp(c.width, c.height)); break;
        }
        ASSERT_TRUE(saved);

        DibImage* whole = loadImageFile(path);
        ASSERT_NE(whole, nullptr);
        ASSERT_EQ(whole->width, c.width);
        ASSERT_EQ(whole->height, c.height);
        DibImage* expected = stretchDibImage(whole, c.side, c.side, 1);
        DibImage* face = PictureLoads({ path }, c.side).take(0);
        ASSERT_NE(face, nullptr);
        ASSERT_EQ(face->width, c.side);
        ASSERT_EQ(face->height, c.side);
        EXPECT_EQ(std::memcmp(face->bits, expected->bits, expected->bytesTotal), 0);
        freeDibImage(face);
        freeDibImage(expected);
    }
}
