#include "imaging/decoder_test_hooks.h"
#include "imaging/picture_loader.h"
#include "support/freeimage_fixtures.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace vextora;
using namespace vextora::fixtures;

namespace {

bool noChildLeft()
{
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// Puts the loader back as the other tests expect it, whatever a test changed.
class DecoderIsolation : public testing::Test {
protected:
    void TearDown() override
    {
        setDecoderLimits(kDefaultDecoderLimits);
        registerPictureLoader();
    }
};

uint32_t crc32(const uint8_t* bytes, size_t size)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc >> 1 ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

void putBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

// A GIF of one 8-bit picture claiming width x height: header, screen, a
// 256-colour table, the image descriptor and LZW codes for one pixel (clear,
// 0, end at 9 bits each), trailer.
std::vector<uint8_t> gifClaiming(uint16_t width, uint16_t height)
{
    const uint8_t w0 = uint8_t(width), w1 = uint8_t(width >> 8), h0 = uint8_t(height), h1 = uint8_t(height >> 8);
    std::vector<uint8_t> gif = { 'G', 'I', 'F', '8', '9', 'a', w0, w1, h0, h1, 0x87, 0, 0 };
    gif.resize(gif.size() + 3 * 256, 0x80);
    gif.insert(gif.end(), { 0x2C, 0, 0, 0, 0, w0, w1, h0, h1, 0, 8, 4, 0x00, 0x01, 0x04, 0x04, 0, 0x3B });
    return gif;
}

} // namespace

TEST_F(DecoderIsolation, MisbehavingDecodersGiveNoImageAndTheProgramGoesOn)
{
    ScratchDirectory directory;
    registerPictureLoader(HOSTILE_FREEIMAGE_PATH);
    setDecoderLimits({ std::chrono::seconds(2), 1, uint64_t { 512 } << 20 });
    const char* behaviours[] = { "crash.png", "abort.png", "spin.png", "sleep.png", "hog.png", "escape.png" };
    std::vector<std::string> names;
    for (const char* behaviour : behaviours)
        names.push_back(directory.file(behaviour));

    std::vector<DecoderOutcome> outcomes = runDecoders(HOSTILE_FREEIMAGE_PATH, names);

    ASSERT_EQ(outcomes.size(), names.size());
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        EXPECT_EQ(outcomes[i].image, nullptr) << behaviours[i];
        EXPECT_LE(outcomes[i].peakResidentKb, 512 << 10) << behaviours[i];
    }
    ASSERT_EQ(outcomes[0].reached.size(), 2u) << "the crash happened inside the load";
    EXPECT_EQ(outcomes[0].reached[1], decoder::Function::Load);

    DibImage* attempts = outcomes.back().image;
    ASSERT_NE(attempts, nullptr);
    const char* attempt[] = { "open a file for writing", "fork", "exec", "signal the program", "open a socket" };
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(dibPixelAt(attempts, k, 0), (BgrColor { 255, 255, 255 })) << "the decoder could " << attempt[k];
    freeDibImage(attempts);
    EXPECT_NE(access(directory.file("escape.png.escaped").c_str(), F_OK), 0);
    EXPECT_TRUE(noChildLeft());
}

TEST_F(DecoderIsolation, SideBySideGivesWhatOneByOneGives)
{
    ScratchDirectory directory;
    auto picture = [](int x, int y) { return Rgba { uint8_t(40 * x), uint8_t(50 * y), uint8_t(255 - 30 * x) }; };
    ASSERT_TRUE(saveFixture(directory.file("a.png"), FileFormat::Png, PixelLayout::Rgb24, 7, 5, picture));
    ASSERT_TRUE(saveFixture(directory.file("b.bmp"), FileFormat::Bmp, PixelLayout::Rgb24, 6, 5, picture));
    ASSERT_TRUE(saveFixture(directory.file("c.jpg"), FileFormat::Jpeg, PixelLayout::Rgb24, 47, 33, picture));
    ASSERT_TRUE(saveFixture(directory.file("d.tif"), FileFormat::Tiff, PixelLayout::Rgba32, 5, 6, picture));
    ASSERT_TRUE(writeFileBytes(directory.file("e.png"), { 'n', 'o', 'p', 'e' }));
    const std::vector<std::string> names = { directory.file("a.png"), directory.file("missing.png"), directory.file("b.bmp"),
        "", directory.file("c.jpg"), directory.file("e.png"), directory.file("d.tif"), directory.file("a.png") };

    std::vector<DibImage*> together = loadImageFiles(names);

    ASSERT_EQ(together.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        DibImage* alone = loadImageFile(names[i]);
        ASSERT_EQ(together[i] == nullptr, alone == nullptr);
        if (!alone)
            continue;
        ASSERT_EQ(together[i]->width, alone->width);
        ASSERT_EQ(together[i]->height, alone->height);
        EXPECT_EQ(std::memcmp(together[i]->bits, alone->bits, alone->bytesTotal), 0);
        freeDibImage(alone);
        freeDibImage(together[i]);
    }
    EXPECT_NE(together[0], together[7]);
    EXPECT_TRUE(noChildLeft());
}

TEST_F(DecoderIsolation, HugeClaimedSizesAreRefusedWithoutTheirMemory)
{
    ScratchDirectory directory;
    // 20000 x 20000 in the PNG header, whose reader can give the size alone.
    ASSERT_TRUE(saveFixture(directory.file("small.png"), FileFormat::Png, PixelLayout::Rgb24, 3, 2, [](int, int) { return Rgba {}; }));
    std::vector<uint8_t> png = readFileBytes(directory.file("small.png"));
    putBigEndian(png, 16, 20000);
    putBigEndian(png, 20, 20000);
    putBigEndian(png, 29, crc32(&png[12], 17));
    ASSERT_TRUE(writeFileBytes(directory.file("huge.png"), png));
    // 65535 x 65535 at 8 bits in a GIF, whose reader can't: the memory limit stops it.
    ASSERT_TRUE(writeFileBytes(directory.file("huge.gif"), gifClaiming(65535, 65535)));
    constexpr uint64_t kLimit = uint64_t { 1 } << 30;
    setDecoderLimits({ std::chrono::seconds(20), 20, kLimit });

    std::vector<DecoderOutcome> outcomes = runDecoders("libfreeimage.so.3", { directory.file("huge.png"), directory.file("huge.gif") });

    EXPECT_EQ(outcomes[0].image, nullptr);
    EXPECT_LT(outcomes[0].peakResidentKb, 64 << 10) << "the pixels were never allocated";
    EXPECT_EQ(outcomes[1].image, nullptr);
    EXPECT_LT(outcomes[1].peakResidentKb, long(kLimit >> 10));
    EXPECT_TRUE(noChildLeft());
}

// The side-by-side loads bind in the order of the names, so the first
// picture's missing function is the one reported, as one after another.
TEST(DecoderIsolationDeathTest, FatalErrorsFollowTheOrderOfTheNames)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT({ registerPictureLoader(FAKE_FREEIMAGE_PATH); loadImageFiles({ "picture.png", "picture.bmp" }); },
        testing::ExitedWithCode(1), "Error code 463\nCouldn't link to C procedure 'FreeImage_Unload'");
    EXPECT_EXIT({ registerPictureLoader(FAKE_FREEIMAGE_PATH); loadImageFiles({ "picture.bmp", "picture.png" }); },
        testing::ExitedWithCode(1), "Error code 464\nCouldn't link to C function 'FreeImage_GetFIFFromFilename'");
}
