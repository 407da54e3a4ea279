// How many decoders decode at once and within what time: bounded by the
// processors and by half the memory available, with limits that grow with
// each picture's size.
#include "imaging/decoder_budget.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vextora;

namespace {

// Format codes passed to picture() as PictureHeader's format field; the functions under test get
// them as they are.
constexpr int kFormatJpeg = 2, kFormatPng = 13, kFormatTiff = 18, kFormatGif = 25;
constexpr uint64_t kGiB = uint64_t { 1 } << 30;

// Builds a header in PictureHeader's field order (width, height, format, bits per pixel), a 24-bit
// JPEG unless told otherwise.
PictureHeader picture(uint32_t width, uint32_t height, int format = kFormatJpeg, uint32_t bitsPerPixel = 24)
{
    return { width, height, format, bitsPerPixel };
}

// An 8 GB machine with little else running: about 7 GB available, half of it for decoders.
constexpr DecoderBudget kEightGigabytes { 7 * kGiB / 2, 8 };

} // namespace

// decodersToStart gets the waiting estimates in order, the bytes and count of decoders already
// running, and the budget. It must start as many from the front as both processors and memory
// allow. With four processors and two photos decoding, two of six start. Six of the largest don't
// fit two at once in 3.5 GiB, yet one starts when nothing runs, even one over the whole budget. A
// large one at the front blocks a small one behind it.
TEST(DecoderBudget, DecodersAtOnceStayWithinProcessorsAndMemory)
{
    // Peak estimates for a 12-megapixel photo and for the largest picture, both reduced to a
    // 254-pixel face.
    const uint64_t photo = decoderPeakEstimate(picture(4000, 3000), 254);
    const uint64_t largest = decoderPeakEstimate(picture(16384, 16384), 254);
    // committed is the estimated bytes of the decoders already running, decoding is their count,
    // and starting is the number expected to start.
    struct Case {
        const char* name;
        std::vector<uint64_t> waiting;
        uint64_t committed;
        size_t decoding;
        DecoderBudget budget;
        size_t starting;
    };
    const Case cases[] = {
        { "six photos, eight processors", std::vector<uint64_t>(6, photo), 0, 0, kEightGigabytes, 6 },
        { "six photos, four processors", std::vector<uint64_t>(6, photo), 0, 0, { kEightGigabytes.memoryBytes, 4 }, 4 },
        { "six photos, two of four processors busy", std::vector<uint64_t>(6, photo), 2 * photo, 2, { kEightGigabytes.memoryBytes, 4 }, 2 },
        { "six of the largest pictures", std::vector<uint64_t>(6, largest), 0, 0, kEightGigabytes, 1 },
        { "the largest beside one decoding", { largest }, largest, 1, kEightGigabytes, 0 },
        { "one larger than the whole budget, alone", { 5 * kGiB }, 0, 0, kEightGigabytes, 1 },
        { "in order: a large one holds back a small one behind it", { largest, photo }, largest, 1, kEightGigabytes, 0 },
        { "none waiting", {}, 0, 0, kEightGigabytes, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodersToStart(c.waiting, c.committed, c.decoding, c.budget), c.starting);
    }
}

// An estimate must reach the measured peak in bytes and stay under three times it plus 64 MiB. For
// the 12 MP JPEG, 114304 KiB is 117,047,296 bytes, so the estimate must fall between that and
// 418,250,752.
TEST(DecoderBudget, PeakEstimatesCoverWhatDecodersWereMeasuredToUse)
{
    // Decoders' own peaks measured on pictures of noise (KiB), with a face of 254.
    struct Case {
        const char* name;
        PictureHeader header;
        int faceSide;
        uint64_t measuredKb;
    };
    const Case cases[] = {
        { "JPEG, 12 MP, progressive without subsampling", picture(4000, 3000), 254, 114304 },
        { "JPEG, 48 MP, progressive without subsampling", picture(8000, 6000), 254, 429920 },
        { "JPEG, 12 MP, whole picture handed back", picture(4000, 3000), 0, 149156 },
        { "JPEG, 256 MP, progressive without subsampling", picture(16384, 16384), 254, 2367828 },
        { "PNG, 48 MP", picture(8000, 6000, kFormatPng), 254, 148644 },
        { "PNG, 256 MP", picture(16384, 16384, kFormatPng), 254, 794676 },
        { "TIFF with LZW compression, 256 MP", picture(16384, 16384, kFormatTiff), 254, 810300 },
        { "PNG with alpha, 12 MP", picture(4000, 3000, kFormatPng, 32), 254, 90108 },
        { "TIFF with JPEG compression, 12 MP", picture(4000, 3000, kFormatTiff), 254, 91512 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t estimate = decoderPeakEstimate(c.header, c.faceSide);
        EXPECT_GE(estimate, c.measuredKb << 10);
        EXPECT_LE(estimate, 3 * (c.measuredKb << 10) + (uint64_t { 64 } << 20)) << "so far above that fewer decode at once than could";
    }
}

// A 16384 x 16384 picture gets at least twice the slowest measured decode. A picture of no known
// size gets a limit between a photo's and that, and every wall-clock limit is at least twice its
// CPU seconds.
TEST(DecoderBudget, TimeLimitsGrowWithThePicture)
{
    const DecoderLimits photo = decoderLimitsFor(picture(4000, 3000));
    const DecoderLimits largest = decoderLimitsFor(picture(16384, 16384));
    const DecoderLimits unknown = decoderLimitsFor(picture(0, 0, kFormatGif, 0));
    EXPECT_LE(photo.cpuSeconds, 8u) << "a photo that hangs its decoder is given up within seconds";
    // The slowest decode measured: a progressive 256-megapixel JPEG of noise, 40 s on a busy machine.
    EXPECT_GE(largest.cpuSeconds, 80u);
    EXPECT_GT(unknown.cpuSeconds, photo.cpuSeconds);
    EXPECT_LT(unknown.cpuSeconds, largest.cpuSeconds);
    for (const DecoderLimits& limits : { photo, largest, unknown })
        EXPECT_GE(limits.wallTime, std::chrono::seconds(2 * limits.cpuSeconds)) << "room for others on the processors";
    EXPECT_EQ(largestPictureLimits().cpuSeconds, largest.cpuSeconds);
}
