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

bool noChildLeft()
{
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

size_t openDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

} // namespace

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
