/*
 * Tests loading pictures through loadImageFile. Every depth and file format must come back as an
 * upright 24-bit image, and colour tables and 16-bit channels must map to the right 8-bit colours.
 * The JPEG EXIF orientation must be applied, the file's contents must decide the format before its
 * name, unreadable files must give null, and two loads must share no memory. Death tests check
 * that a missing picture library, library function or decoder program ends the process with a
 * fixed error text, and only at the first load. The last tests call convertDibPixels directly with
 * hand-built BITMAPINFOHEADERs to pin down each pixel layout, each refusal, and the clipping to
 * the smaller of the two pictures.
 */
#include "imaging/decoder_test_hooks.h"
#include "imaging/dib_conversion.h"
#include "imaging/picture_loader.h"
#include "support/freeimage_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

using namespace vextora;
using namespace vextora::fixtures;

namespace {

constexpr Rgba kRed { 255, 0, 0 }, kGreen { 0, 255, 0 }, kBlue { 0, 0, 255 }, kWhite { 255, 255, 255 };
constexpr Rgba kPale { 255, 255, 132 }; // 132 survives 5 bits: 16 * 255 / 31

// Rgba lists red first while DIB pixels store blue first, so every expected colour passes through
// this swap.
BgrColor bgr(const Rgba& c) { return { c.b, c.g, c.r }; }

// "" when the image is width x height, every pixel within `tolerance` of the
// expected colour and every padding byte zero; else the first difference.
std::string differences(const DibImage* image, int width, int height, const std::function<BgrColor(int x, int y)>& expected, int tolerance = 0)
{
    std::ostringstream out;
    // A size mismatch is reported on its own, since comparing pixels of differently shaped images
    // could read outside the smaller one.
    if (image->width != width || image->height != height) {
        out << "size " << image->width << " x " << image->height;
        return out.str();
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = dibRow(*image, y);
        for (int x = 0; x < width; ++x) {
            BgrColor want = expected(x, y);
            // Each pixel takes 3 bytes in blue, green, red order, counted from the start that
            // dibRow gives for the row.
            const uint8_t* got = row + 3 * x;
            // The tolerance applies to each channel separately. With 6, a JPEG pixel read as red
            // 250, green 3, blue 0 still matches pure red.
            if (std::abs(got[0] - want.b) > tolerance || std::abs(got[1] - want.g) > tolerance || std::abs(got[2] - want.r) > tolerance) {
                out << "(" << x << ", " << y << ") is {" << int(got[0]) << ", " << int(got[1]) << ", " << int(got[2]) << "}, want {"
                    << int(want.b) << ", " << int(want.g) << ", " << int(want.r) << "}";
                return out.str();
            }
        }
        // Bytes from 3 * width up to bytesPerLine are padding and must be zero; for width 7 that
        // is every byte from 21 on.
        for (int i = 3 * width; i < image->bytesPerLine; ++i)
            if (row[i] != 0)
                return "padding of row " + std::to_string(y);
    }
    // An empty string means the image matched, which lets EXPECT_EQ print the first difference
    // when it fails.
    return "";
}

// A 7 x 5 picture cut unevenly into four colours, so a flip, a turn or an
// off-by-one shows: the left part is 3 columns wide, the top part 2 rows high.
struct Quadrants {
    Rgba topLeft, topRight, bottomLeft, bottomRight;
    // Column 3 and row 2 start the right and bottom parts, so the picture splits into 3 + 4
    // columns and 2 + 3 rows, and a mirrored or turned read lands on another colour.
    Rgba at(int x, int y) const { return y < 2 ? (x < 3 ? topLeft : topRight) : (x < 3 ? bottomLeft : bottomRight); }
    std::vector<Rgba> palette() const
    {
        std::vector<Rgba> colours;
        // Entries are deduplicated by red, green and blue only, with alpha not compared, so
        // kTwoColours gives a two-entry table that fits a 1-bit BMP.
        for (const Rgba& c : { topLeft, topRight, bottomLeft, bottomRight })
            if (std::none_of(colours.begin(), colours.end(), [&](const Rgba& e) { return e.r == c.r && e.g == c.g && e.b == c.b; }))
                colours.push_back(c);
        return colours;
    }
};

constexpr Quadrants kFourColours { kRed, kGreen, kBlue, kPale };

DibImage* saveAndLoad(const std::string& path, FileFormat format, PixelLayout layout, const Quadrants& colours)
{
    SaveOptions options;
    options.palette = colours.palette();
    // Returns null when saving fails, so a failed save shows up as the caller's failed ASSERT_NE
    // on the load.
    if (!saveFixture(path, format, layout, 7, 5, [&](int x, int y) { return colours.at(x, y); }, options))
        return nullptr;
    return loadImageFile(path);
}

// Reads the depth straight from the saved bytes, so a case fails if the saver wrote a layout other
// than the one it asks for.
std::string storedKind(const std::vector<uint8_t>& file)
{
    // Byte 28 is biBitCount: the 14-byte file header plus 14 bytes into the info header.
    if (file.size() > 30 && file[0] == 'B' && file[1] == 'M')
        return "BMP " + std::to_string(file[28]) + " bits";
    // The 8-byte signature, IHDR's length and type, then its width and height put the bit depth at
    // byte 24 and the colour type at 25. Byte 0 of the signature is not checked.
    if (file.size() > 26 && file[1] == 'P' && file[2] == 'N' && file[3] == 'G') // IHDR: bit depth, colour type
        return "PNG " + std::to_string(file[24]) + " bits, type " + std::to_string(file[25]);
    // TIFF files are not inspected, so they report "other".
    return "other";
}

} // namespace

TEST(PictureLoader, ReadsEveryDepthUpright)
{
    constexpr Quadrants kTwoColours { kRed, kBlue, kBlue, kRed };
    constexpr Quadrants kGreys { kWhite, { 0, 0, 0 }, { 64, 64, 64 }, { 200, 200, 200 } };
    // Each part has a different alpha (128, 0, 255 and 10), yet the loaded pixels must show the
    // plain colours, so alpha has no effect on them.
    constexpr Quadrants kTranslucent { { 255, 0, 0, 128 }, { 0, 255, 0, 0 }, { 0, 0, 255, 255 }, { 255, 255, 132, 10 } };
    struct Case {
        const char* file;
        FileFormat format;
        PixelLayout layout;
        Quadrants colours;
        const char* stored;
    };
    const Case cases[] = {
        { "palette1.bmp", FileFormat::Bmp, PixelLayout::Palette1, kTwoColours, "BMP 1 bits" },
        { "palette4.bmp", FileFormat::Bmp, PixelLayout::Palette4, kFourColours, "BMP 4 bits" },
        { "palette8.bmp", FileFormat::Bmp, PixelLayout::Palette8, kFourColours, "BMP 8 bits" },
        { "palette8.png", FileFormat::Png, PixelLayout::Palette8, kFourColours, "PNG 8 bits, type 3" },
        { "rgb555.bmp", FileFormat::Bmp, PixelLayout::Rgb555, kFourColours, "BMP 16 bits" },
        { "rgb565.bmp", FileFormat::Bmp, PixelLayout::Rgb565, kFourColours, "BMP 16 bits" },
        { "rgb24.bmp", FileFormat::Bmp, PixelLayout::Rgb24, kFourColours, "BMP 24 bits" },
        { "rgb24.png", FileFormat::Png, PixelLayout::Rgb24, kFourColours, "PNG 8 bits, type 2" },
        { "rgb24.tif", FileFormat::Tiff, PixelLayout::Rgb24, kFourColours, "other" },
        { "rgba32.bmp", FileFormat::Bmp, PixelLayout::Rgba32, kTranslucent, "BMP 32 bits" },
        { "rgba32.png", FileFormat::Png, PixelLayout::Rgba32, kTranslucent, "PNG 8 bits, type 6" },
        { "grey16.png", FileFormat::Png, PixelLayout::Grey16, kGreys, "PNG 16 bits, type 0" },
        { "rgb48.png", FileFormat::Png, PixelLayout::Rgb48, kFourColours, "PNG 16 bits, type 2" },
        { "rgba64.png", FileFormat::Png, PixelLayout::Rgba64, kTranslucent, "PNG 16 bits, type 6" },
        { "rgb48.tif", FileFormat::Tiff, PixelLayout::Rgb48, kFourColours, "other" },
    };
    ScratchDirectory directory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = directory.file(c.file);
        // The case's colour table goes to every layout, whether or not that layout stores one.
        DibImage* image = saveAndLoad(path, c.format, c.layout, c.colours);
        ASSERT_NE(image, nullptr);
        // Confirms the file really holds the layout under test. rgb555 and rgb565 both show as 16
        // bits, and both TIFF cases as "other".
        EXPECT_EQ(storedKind(readFileBytes(path)), c.stored);
        EXPECT_EQ(differences(image, 7, 5, [&](int x, int y) { return bgr(c.colours.at(x, y)); }), "");
        freeDibImage(image);
    }
}

TEST(PictureLoader, ColourTableEntriesGiveTheirColours)
{
    ScratchDirectory directory;
    SaveOptions options;
    options.palette = { kRed, kGreen, kBlue };
    const Rgba picture[2][3] = { { kRed, kGreen, kBlue }, { kBlue, kBlue, kRed } };
    ASSERT_TRUE(saveFixture(directory.file("3x2.bmp"), FileFormat::Bmp, PixelLayout::Palette8, 3, 2,
        [&](int x, int y) { return picture[y][x]; }, options));
    DibImage* image = loadImageFile(directory.file("3x2.bmp"));
    ASSERT_NE(image, nullptr);
    // The table colours written out in blue, green, red order rather than through bgr: entry 0 is
    // red, so the top-left pixel reads {0, 0, 255}.
    const BgrColor topRow[3] = { { 0, 0, 255 }, { 0, 255, 0 }, { 255, 0, 0 } };
    EXPECT_EQ(differences(image, 3, 2, [&](int x, int y) { return y == 0 ? topRow[x] : bgr(picture[1][x]); }), "");
    freeDibImage(image);
}

TEST(PictureLoader, TransparentPixelsShowTheColourTheyStore)
{
    ScratchDirectory directory;
    // Both colours have alpha 0, yet the loaded pixels must still give 255, 255, 255 and 10, 20,
    // 200.
    const Rgba clearWhite { 255, 255, 255, 0 }, clearBlue { 10, 20, 200, 0 };
    auto picture = [&](int x, int) { return x < 2 ? clearWhite : clearBlue; };
    ASSERT_TRUE(saveFixture(directory.file("clear.png"), FileFormat::Png, PixelLayout::Rgba32, 6, 5, picture));
    ASSERT_EQ(storedKind(readFileBytes(directory.file("clear.png"))), "PNG 8 bits, type 6");
    DibImage* image = loadImageFile(directory.file("clear.png"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(differences(image, 6, 5, [&](int x, int y) { return bgr(picture(x, y)); }), "");
    freeDibImage(image);
}

TEST(PictureLoader, SixteenBitChannelsAreScaledToEightBits)
{
    auto picture = [](int x, int y) {
        // The channels change with x and y at different rates, so a swapped channel or position
        // shows. At (4, 2) the largest green is 13107 * 4 + 77 * 2 = 52582, still within 16 bits.
        return Rgba16 { uint16_t(0xFFFF - 9001 * x - 301 * y), uint16_t(13107 * x + 77 * y), uint16_t(0x00FF + 4099 * x + y), uint16_t(1000 * x) };
    };
    // Rounded division by 257 maps 0xFFFF to 255, and maps 0x00FF to 1, since 255 / 257 is about
    // 0.99.
    auto eightBits = [](uint16_t v) { return uint8_t(std::lround(v / 257.0)); };
    struct Case {
        const char* file;
        FileFormat format;
        PixelLayout layout;
    };
    const Case cases[] = {
        { "rgb48.png", FileFormat::Png, PixelLayout::Rgb48 },
        { "rgba64.png", FileFormat::Png, PixelLayout::Rgba64 },
        { "rgb48.tif", FileFormat::Tiff, PixelLayout::Rgb48 },
        { "grey16.png", FileFormat::Png, PixelLayout::Grey16 },
    };
    ScratchDirectory directory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(saveFixture16(directory.file(c.file), c.format, c.layout, 5, 3, picture));
        DibImage* image = loadImageFile(directory.file(c.file));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(differences(image, 5, 3, [&](int x, int y) {
            Rgba16 p = picture(x, y);
            // Grey expectations use red alone, so all three output bytes must equal its scaled
            // value.
            if (c.layout == PixelLayout::Grey16)
                return BgrColor { eightBits(p.r), eightBits(p.r), eightBits(p.r) };
            return BgrColor { eightBits(p.b), eightBits(p.g), eightBits(p.r) };
        }), "");
        freeDibImage(image);
    }
}

TEST(PictureLoader, JpegIsTurnedAsItsExifOrientationSays)
{
    // 40 x 24, cut on 8-pixel block edges so the colours come back nearly exact.
    constexpr int W = 40, H = 24;
    auto stored = [](int x, int y) { return y < 8 ? (x < 16 ? kRed : kGreen) : (x < 16 ? kBlue : kWhite); };
    struct Case {
        const char* file;
        int orientation;
        int width, height;
        std::function<BgrColor(int x, int y)> expected;
    };
    // Orientation 6 gives a picture H wide and W high whose pixel (x, y) comes from stored (y, H -
    // 1 - x). The stored bottom-left (0, 23) ends up at (0, 0), a clockwise turn; 8 turns the
    // other way and 3 is a half turn. A JPEG saved under a .png name is still turned, so the
    // contents decide.
    const Case cases[] = {
        { "plain.jpg", 0, W, H, [&](int x, int y) { return bgr(stored(x, y)); } },
        { "upright.jpg", 1, W, H, [&](int x, int y) { return bgr(stored(x, y)); } },
        { "upside-down.jpg", 3, W, H, [&](int x, int y) { return bgr(stored(W - 1 - x, H - 1 - y)); } },
        { "turned-right.jpg", 6, H, W, [&](int x, int y) { return bgr(stored(y, H - 1 - x)); } },
        { "turned-left.jpg", 8, H, W, [&](int x, int y) { return bgr(stored(W - 1 - y, x)); } },
        { "jpeg-named.png", 6, H, W, [&](int x, int y) { return bgr(stored(y, H - 1 - x)); } },
    };
    ScratchDirectory directory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SaveOptions options;
        options.exifOrientation = c.orientation;
        ASSERT_TRUE(saveFixture(directory.file(c.file), FileFormat::Jpeg, PixelLayout::Rgb24, W, H, stored, options));
        DibImage* image = loadImageFile(directory.file(c.file));
        ASSERT_NE(image, nullptr);
        // A tolerance of 6 absorbs the JPEG's lossy colours; the sizes must still be exact.
        EXPECT_EQ(differences(image, c.width, c.height, c.expected, 6), "");
        freeDibImage(image);
    }
}

TEST(PictureLoader, ContentsDecideBeforeTheName)
{
    struct Case {
        const char* file;
        FileFormat format;
    };
    // Each name points to the wrong format or to none, and the load must still read the contents
    // correctly.
    const Case cases[] = {
        { "png-named.jpg", FileFormat::Png },
        { "bmp-named.png", FileFormat::Bmp },
        { "tiff-without-extension", FileFormat::Tiff },
    };
    ScratchDirectory directory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DibImage* image = saveAndLoad(directory.file(c.file), c.format, PixelLayout::Rgb24, kFourColours);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(differences(image, 7, 5, [](int x, int y) { return bgr(kFourColours.at(x, y)); }), "");
        freeDibImage(image);
    }
}

TEST(PictureLoader, UnreadableFilesGiveNoImage)
{
    ScratchDirectory directory;
    // Text with no picture signature, written under names that claim PNG, JPEG and an unknown
    // type.
    const std::vector<uint8_t> garbage = { 'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n' };
    ASSERT_TRUE(writeFileBytes(directory.file("garbage.png"), garbage));
    ASSERT_TRUE(writeFileBytes(directory.file("garbage.jpg"), garbage));
    ASSERT_TRUE(writeFileBytes(directory.file("garbage.unknown"), garbage));
    ASSERT_TRUE(saveFixture(directory.file("whole.png"), FileFormat::Png, PixelLayout::Rgb24, 7, 5, [](int x, int y) { return kFourColours.at(x, y); }));
    std::vector<uint8_t> truncated = readFileBytes(directory.file("whole.png"));
    truncated.resize(30); // signature and part of the header
    ASSERT_TRUE(writeFileBytes(directory.file("truncated.png"), truncated));

    // Also the empty name, missing files with and without an extension, and the directory itself.
    // Each must give null without ending the test.
    const std::string names[] = {
        "",
        directory.file("missing.png"),
        directory.file("missing"),
        directory.file("garbage.png"),
        directory.file("garbage.jpg"),
        directory.file("garbage.unknown"),
        directory.file("truncated.png"),
        directory.path(),
    };
    for (const std::string& name : names)
        EXPECT_EQ(loadImageFile(name), nullptr) << "'" << name << "'";
}

TEST(PictureLoader, TwoLoadsGiveIndependentImages)
{
    ScratchDirectory directory;
    std::string path = directory.file("twice.png");
    ASSERT_TRUE(saveFixture(path, FileFormat::Png, PixelLayout::Rgb24, 7, 5, [](int x, int y) { return kFourColours.at(x, y); }));
    DibImage* first = loadImageFile(path);
    DibImage* second = loadImageFile(path);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Separate pixel buffers with equal contents show that each load returns a fresh image.
    ASSERT_NE(first->bits, second->bits);
    ASSERT_EQ(std::memcmp(first->bits, second->bits, first->bytesTotal), 0);

    // Overwriting and freeing the first image must leave the second intact, which fails if the two
    // share pixel memory.
    std::memset(first->bits, 0x77, first->bytesTotal);
    freeDibImage(first);
    EXPECT_EQ(differences(second, 7, 5, [](int x, int y) { return bgr(kFourColours.at(x, y)); }), "");
    freeDibImage(second);
}

// Each runs in a fresh process, so the binding starts unbound there.
TEST(PictureLoaderDeathTest, MissingLibraryOrFunctionIsFatal)
{
    // The threadsafe style runs the test binary again for each EXPECT_EXIT, so each child
    // registers the library from scratch.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Registering alone exits normally, so the library is opened only when a load first needs it.
    EXPECT_EXIT({ registerPictureLoader("libvextora-missing.so.3"); std::exit(0); },
        testing::ExitedWithCode(0), "") << "registering opens nothing";
    // The first load tries the library and exits with code 1 and the message matched here. The
    // dots are escaped because the pattern is a regular expression.
    EXPECT_EXIT({ registerPictureLoader("libvextora-missing.so.3"); loadImageFile("picture.png"); },
        testing::ExitedWithCode(1), "Error code 465\nCouldn't find DLL 'libvextora-missing\\.so\\.3'");
    // The fake library calls any name not ending in ".png" unrecognised, so the loader next asks
    // for FreeImage_GetFIFFromFilename, which the fake lacks.
    EXPECT_EXIT({ registerPictureLoader(FAKE_FREEIMAGE_PATH); loadImageFile("picture.bmp"); },
        testing::ExitedWithCode(1), "Error code 464\nCouldn't link to C function 'FreeImage_GetFIFFromFilename'");
    // For a ".png" name the fake recognises the file and loads a 0 x 0 bitmap. No image can be
    // made from it, and the next function the loader needs, FreeImage_Unload, is the one missing.
    EXPECT_EXIT({ registerPictureLoader(FAKE_FREEIMAGE_PATH); loadImageFile("picture.png"); },
        testing::ExitedWithCode(1), "Error code 463\nCouldn't link to C procedure 'FreeImage_Unload'");
}

TEST(PictureLoaderDeathTest, MissingOrUnrunnableDecoderIsFatalAtTheFirstLoad)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each death test runs in a fresh process: the files must be where it looks.
    const std::string missing = "/vextora-missing/vextora2-decoder";
    const std::string unrunnable = __FILE__; // a file without permission to run it
    // A folder, which exists but cannot run as a program.
    const std::string folder = testing::TempDir();
    EXPECT_EXIT({ setDecoderProgram(missing); std::exit(0); }, testing::ExitedWithCode(0), "") << "nothing is looked at before a load";
    // The missing decoder is noticed only at the first load, which exits with code 1.
    EXPECT_EXIT({ setDecoderProgram(missing); loadImageFile("picture.png"); },
        testing::ExitedWithCode(1), "Error code 465\nCouldn't find program '" + missing + "'");
    // A file without permission to run and a folder both give the same message as a missing
    // program, here through loadImageFiles with two names.
    for (const std::string& decoder : { unrunnable, folder }) {
        EXPECT_EXIT({ setDecoderProgram(decoder); loadImageFiles({ "a.png", "b.png" }); },
            testing::ExitedWithCode(1), "Error code 465\nCouldn't find program '" + decoder + "'");
    }
}

// The conversion on its own, over hand-made bitmaps.

namespace {

// A BITMAPINFOHEADER followed by 32-bit words: masks, or colour-table entries
// written as 0x00RRGGBB (which lies in memory as blue, green, red, 0).
std::vector<uint8_t> infoHeader(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression = 0, uint32_t colorsUsed = 0, std::vector<uint32_t> words = {})
{
    std::vector<uint8_t> bytes;
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    };
    // biSize 40, width, height, biPlanes 1, biBitCount and biCompression, where 3 means bit fields
    // and 1 run-length coding in the cases below.
    put(40, 4), put(uint32_t(width), 4), put(uint32_t(height), 4), put(1, 2), put(bitCount, 2), put(compression, 4);
    // biSizeImage and both resolutions are 0, then come biClrUsed and biClrImportant. The extra
    // words follow straight after the 40 bytes.
    put(0, 4), put(0, 4), put(0, 4), put(colorsUsed, 4), put(0, 4);
    for (uint32_t word : words)
        put(word, 4);
    return bytes;
}

DibImage* filledImage(int width, int height, uint8_t value)
{
    // Fills the padding too, so a test can tell any byte the conversion wrote from one it left
    // alone.
    DibImage* image = allocDibImage(width, height);
    std::memset(image->bits, value, image->bytesTotal);
    return image;
}

} // namespace

TEST(DibConversion, ReadsEachLayoutUpright)
{
    constexpr uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    // K is also what table indices beyond the table's end must give, such as 2 and 255 when
    // biClrUsed is 2. With biClrUsed 0 the table ends where the info does, so index 3 of a
    // three-word table is black.
    constexpr BgrColor R { 0, 0, 255 }, G { 0, 255, 0 }, B { 255, 0, 0 }, K { 0, 0, 0 };
    struct Case {
        const char* name;
        std::vector<uint8_t> info;
        std::vector<uint8_t> bits; // stored order: bottom row first unless the height is negative
        DibSampleType sampleType;
        int width, height;
        std::vector<BgrColor> expected; // top row first
    };
    // Rows are stored bottom first. In the 1-bit case the first 4-byte row, {0x80, 0x80}, is the
    // bottom row: B, then seven R, then B from the top bit of the next byte. The top row, 0x55,
    // alternates R and B starting with R, and its ninth pixel is R from 0x00.
    const Case cases[] = {
        { "8-bit, indices past a short table are black", infoHeader(4, 1, 8, 0, 2, { red, green }), { 0, 1, 2, 255 },
            DibSampleType::Standard, 4, 1, { R, G, K, K } },
        { "8-bit, table cut short by the end of the info", infoHeader(4, 1, 8, 0, 0, { red, green, blue }), { 2, 1, 0, 3 },
            DibSampleType::Standard, 4, 1, { B, G, R, K } },
        { "1-bit, nine pixels over two bytes", infoHeader(9, 2, 1, 0, 2, { red, blue }),
            { 0x80, 0x80, 0, 0, 0x55, 0x00, 0, 0 }, DibSampleType::Standard, 9, 2,
            { R, B, R, B, R, B, R, B, R, /**/ B, R, R, R, R, R, R, R, B } },
        { "4-bit, odd width, high nibble first", infoHeader(3, 1, 4, 0, 3, { red, green, blue }), { 0x21, 0x0F, 0, 0 },
            DibSampleType::Standard, 3, 1, { B, G, R } },
        { "16-bit without masks is 5-5-5", infoHeader(3, 1, 16), { 0x00, 0x7C, 0xE0, 0x03, 0x10, 0x00, 0, 0 },
            DibSampleType::Standard, 3, 1, { R, G, { 132, 0, 0 } } },
        { "16-bit 5-6-5 masks", infoHeader(3, 1, 16, 3, 0, { 0xF800, 0x07E0, 0x001F }), { 0x00, 0xF8, 0x00, 0x04, 0x10, 0x00, 0, 0 },
            DibSampleType::Standard, 3, 1, { R, { 0, 130, 0 }, { 132, 0, 0 } } },
        { "16-bit masks zero, full-width and with a hole", infoHeader(2, 1, 16, 3, 0, { 0, 0xFFFF, 0x0101 }), { 0xFF, 0xFF, 0x00, 0x01 },
            DibSampleType::Standard, 2, 1, { { 255, 255, 0 }, { 254, 1, 0 } } },
        { "24-bit bottom-up", infoHeader(1, 2, 24), { 4, 5, 6, 0, 1, 2, 3, 0 }, DibSampleType::Standard, 1, 2, { { 1, 2, 3 }, { 4, 5, 6 } } },
        { "24-bit top-down", infoHeader(1, -2, 24), { 4, 5, 6, 0, 1, 2, 3, 0 }, DibSampleType::Standard, 1, 2, { { 4, 5, 6 }, { 1, 2, 3 } } },
        { "32-bit drops the fourth byte", infoHeader(1, 1, 32), { 10, 20, 30, 0 }, DibSampleType::Standard, 1, 1, { { 10, 20, 30 } } },
        { "32-bit masks in R, G, B byte order", infoHeader(1, 1, 32, 3, 0, { 0x0000FF, 0x00FF00, 0xFF0000 }), { 30, 20, 10, 99 },
            DibSampleType::Standard, 1, 1, { { 10, 20, 30 } } },
        { "32-bit masks of 32 and 16 bits", infoHeader(2, 1, 32, 3, 0, { 0xFFFFFFFF, 0, 0xFFFF0000 }), { 0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF },
            DibSampleType::Standard, 2, 1, { { 128, 0, 128 }, { 255, 0, 255 } } },
        { "16-bit grey", infoHeader(2, 1, 16), { 0x80, 0x80, 0xFF, 0xFF }, DibSampleType::Grey16, 2, 1, { { 128, 128, 128 }, { 255, 255, 255 } } },
        { "16-bit channels R, G, B", infoHeader(1, 1, 48), { 0xFF, 0xFF, 0, 0, 0x80, 0x80, 0, 0 }, DibSampleType::Rgb16, 1, 1, { { 128, 0, 255 } } },
        { "16-bit channels R, G, B, A", infoHeader(1, 1, 64), { 0, 0, 0xFF, 0xFF, 0, 0, 0, 0 }, DibSampleType::Rgba16, 1, 1, { G } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DibImage* image = allocDibImage(c.width, c.height);
        // In the 5-5-5 case, 0x0010 has blue 16 of 31, and 16 * 255 / 31 = 131.6 rounds to 132. In
        // 5-6-5, green 0x0400 is 32 of 63, giving 130. The masked cases agree with (value & mask)
        // * 255 / mask, rounded: green 0x0100 of 0xFFFF gives 1, and blue 0x0100 of the holed mask
        // 0x0101 gives 256 * 255 / 257 = 254.
        ASSERT_TRUE(convertDibPixels({ c.info, c.bits, c.sampleType }, image));
        // expected lists the pixels top row first, at index y * width + x.
        EXPECT_EQ(differences(image, c.width, c.height, [&](int x, int y) { return c.expected[size_t(y * c.width + x)]; }), "");
        freeDibImage(image);
    }
}

TEST(DibConversion, RefusesWhatItCannotReadAndLeavesTheImageAlone)
{
    std::vector<uint8_t> header40 = infoHeader(2, 2, 24);
    std::vector<uint8_t> claims64 = header40;
    // biSize now claims 64 bytes, more than the 40-byte info holds.
    claims64[0] = 64;
    // Trimmed to bitsSize for each case. A 2 x 2 24-bit picture needs two 8-byte rows, so 15 bytes
    // is one short.
    const std::vector<uint8_t> enoughBits(64, 0xEE);
    struct Case {
        const char* name;
        std::vector<uint8_t> info;
        size_t bitsSize;
        DibSampleType sampleType;
    };
    // INT_MAX rows need far more than the 64 bytes given, and INT_MIN has no positive counterpart
    // in int. The last case pairs 16-bit channels with a 24-bit header.
    const Case cases[] = {
        { "header shorter than 40 bytes", std::vector<uint8_t>(header40.begin(), header40.end() - 1), 16, DibSampleType::Standard },
        { "header size past the info", claims64, 16, DibSampleType::Standard },
        { "zero width", infoHeader(0, 2, 24), 16, DibSampleType::Standard },
        { "negative width", infoHeader(-2, 2, 24), 16, DibSampleType::Standard },
        { "zero height", infoHeader(2, 0, 24), 16, DibSampleType::Standard },
        { "2 bits per pixel", infoHeader(2, 2, 2), 16, DibSampleType::Standard },
        { "run-length coded", infoHeader(2, 2, 8, 1), 16, DibSampleType::Standard },
        { "24-bit with bit fields", infoHeader(2, 2, 24, 3, 0, { 0xFF0000, 0xFF00, 0xFF }), 16, DibSampleType::Standard },
        { "bit fields without masks", infoHeader(2, 2, 16, 3), 16, DibSampleType::Standard },
        { "bits one byte short", header40, 15, DibSampleType::Standard },
        { "no bits", header40, 0, DibSampleType::Standard },
        { "huge height", infoHeader(2, INT_MAX, 24), 64, DibSampleType::Standard },
        { "most negative height", infoHeader(2, INT_MIN, 24), 64, DibSampleType::Standard },
        { "16-bit channels with 24 bits per pixel", header40, 64, DibSampleType::Rgb16 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DibImage* image = filledImage(2, 2, 0x5A);
        EXPECT_FALSE(convertDibPixels({ c.info, std::span(enoughBits).first(c.bitsSize), c.sampleType }, image));
        // Every byte, padding included, must still be 0x5A: a refused conversion writes nothing.
        EXPECT_TRUE(std::all_of(image->bits, image->bits + image->bytesTotal, [](uint8_t b) { return b == 0x5A; }));
        freeDibImage(image);
    }
}

TEST(DibConversion, WritesOnlyWhereBothPicturesReach)
{
    // 3 x 3 source, every pixel {x, y, 9}, into a 2 x 4 image.
    std::vector<uint8_t> bits;
    // With a positive height, stored row s is picture row 2 - s. Each pixel's blue and green bytes
    // are its x and y and its red is 9, and 3 zero bytes pad each 9-byte row to 12.
    for (int stored = 0; stored < 3; ++stored) {
        for (int x = 0; x < 3; ++x)
            bits.insert(bits.end(), { uint8_t(x), uint8_t(2 - stored), 9 });
        bits.insert(bits.end(), 3, 0);
    }
    DibImage* image = filledImage(2, 4, 0x5A);
    ASSERT_TRUE(convertDibPixels({ infoHeader(3, 3, 24), bits }, image));
    // Only x < 2 and y < 3 lie in both pictures: source column 2 is dropped, and image row 3 keeps
    // its fill.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(dibPixelAt(image, x, y), (y < 3 ? BgrColor { uint8_t(x), uint8_t(y), 9 } : BgrColor { 0x5A, 0x5A, 0x5A })) << x << ", " << y;
    // A 2-pixel row holds 6 pixel bytes, so byte 6 lies in the padding of the first stored row,
    // which must keep its fill.
    EXPECT_EQ(image->bits[6], 0x5A) << "padding untouched";
    freeDibImage(image);
}
