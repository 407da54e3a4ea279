// The decoders' owner: a batch dropped before its decoders end stops and
// reaps them and closes every descriptor it held.
#include "imaging/decoder_test_hooks.h"
#include "support/freeimage_fixtures.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

using namespace vextora;
using namespace vextora::fixtures;

namespace {

// waitpid returns 0 while a child runs and reaps one that has ended. So this is true only when the
// process has no child at all, running or ended.
bool noChildLeft()
{
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// Counts the entries of /proc/self/fd, which include the iterator's own descriptor; that one is
// there in every call, so two counts compare fairly.
size_t openDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

} // namespace

// The third name's decoder ends at once, so take(2) returns while the two that never end still
// run. Leaving the scope must then kill and reap every one and close what it held.
TEST(DecoderBatch, DroppedBeforeItsDecodersEndLeavesNoProcessNorDescriptor)
{
    ScratchDirectory directory;
    const size_t descriptorsBefore = openDescriptors();
    const size_t startedBefore = decodersStarted();
    {
        // Decoders that never end on their own, and one that ends at once.
        DecoderBatch batch(HOSTILE_FREEIMAGE_PATH,
            { directory.file("sleep.png"), directory.file("spin.png"), directory.file("plain.png"), directory.file("sleep.png") });
        EXPECT_EQ(batch.take(2).image, nullptr);
        EXPECT_GE(decodersStarted() - startedBefore, 3u);
        EXPECT_FALSE(noChildLeft()) << "the held decoders are still there";
    }
    EXPECT_TRUE(noChildLeft());
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

TEST(DecoderBatch, AHangingSmallPictureIsGivenUpWithinItsFewSeconds)
{
    std::vector<DecoderOutcome> outcomes = runDecoders(SLOW_FREEIMAGE_PATH, { "640x480-spin.png" });
    EXPECT_EQ(outcomes[0].image, nullptr);
    EXPECT_LE(outcomes[0].limits.cpuSeconds, 3u) << "a small picture's limit";
    // The spinning decoder is stopped near its small limit, with at most two seconds of CPU over
    // it.
    EXPECT_LE(outcomes[0].cpuTime, std::chrono::seconds(outcomes[0].limits.cpuSeconds + 2)) << "stopped at its limit";
    EXPECT_TRUE(noChildLeft());
}

TEST(DecoderBatch, ALargeValidPictureDecodesWithinItsLimits)
{
    ScratchDirectory directory;
    const std::string path = directory.file("large.jpg");
    // 48 megapixels of fine detail at high quality: seconds of decoding.
    ASSERT_TRUE(saveFixture(path, FileFormat::Jpeg, PixelLayout::Rgb24, 8000, 6000, [](int x, int y) {
        return Rgba { uint8_t(x * 7 ^ y * 13), uint8_t(x * y), uint8_t(x + 3 * y) };
    }, { {}, 95 }));
    // Decodes the same 48-megapixel file twice, reduced to a 254-pixel face, and expects limits
    // larger than a photo gets.
    std::vector<DecoderOutcome> outcomes = runDecoders("libfreeimage.so.3", { path, path }, 254);
    for (const DecoderOutcome& outcome : outcomes) {
        ASSERT_NE(outcome.image, nullptr);
        EXPECT_EQ(outcome.image->width, 254);
        EXPECT_GT(outcome.limits.cpuSeconds, 8u) << "more than a photo's limit";
        freeDibImage(outcome.image);
    }
}

TEST(DecoderBatch, ADecoderReportsItsOwnPeakMemoryNotTheProgramsBeforeItStarted)
{
    ScratchDirectory directory;
    ASSERT_TRUE(saveFixture(directory.file("small.png"), FileFormat::Png, PixelLayout::Rgb24, 7, 5, [](int x, int y) {
        return Rgba { uint8_t(30 * x), uint8_t(40 * y), 9 };
    }));
    // The program itself holds far more than a decoder of a small picture needs.
    constexpr size_t kProgramBytes = size_t { 512 } << 20;
    // Filling the 512 MiB makes its pages resident before the decoder starts. The decoder's
    // reported peak must stay under a quarter of it, 131072 KiB, so it can't include what the
    // program already held.
    std::vector<uint8_t> held(kProgramBytes, 1);
    std::vector<DecoderOutcome> outcomes = runDecoders("libfreeimage.so.3", { directory.file("small.png") });
    ASSERT_NE(outcomes[0].image, nullptr);
    freeDibImage(outcomes[0].image);
    EXPECT_GT(outcomes[0].peakResidentKb, 0);
    EXPECT_LT(outcomes[0].peakResidentKb, long(kProgramBytes >> 10) / 4);
    // Reads the buffer after the decode, so it stays in use through it.
    EXPECT_EQ(held[kProgramBytes / 2], 1);
}
