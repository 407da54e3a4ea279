// The damaged and hostile picture suite (made by make_bad_pictures) through
// the loader: the program is never taken down or held, decoders stay within
// their memory, no decoder is left behind, and what does load is a sound image.
#include "imaging/decoder_test_hooks.h"
#include "imaging/picture_limits.h"
#include "imaging/picture_loader.h"
#include "support/freeimage_fixtures.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>

using namespace vextora;
using namespace vextora::fixtures;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMemoryLimit = uint64_t { 1 } << 30;

class BadPictures : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new ScratchDirectory;
        std::string command = std::string(MAKE_BAD_PICTURES_PATH) + " '" + folder->path() + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    void SetUp() override { setDecoderLimits({ std::chrono::seconds(5), 3, kMemoryLimit }); }
    void TearDown() override { setDecoderLimits(std::nullopt); }

    static std::vector<std::string> filesIn(const std::string& subfolder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder->path() + "/" + subfolder))
            names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static ScratchDirectory* folder;
};

ScratchDirectory* BadPictures::folder = nullptr;

// Row padding zero, size within the cap.
bool soundImage(const DibImage* image)
{
    if (image->width < 1 || image->height < 1 || int64_t(image->width) * image->height > kMaxPicturePixels
        || image->bytesPerLine != dibBytesPerLine(image->width))
        return false;
    for (int y = 0; y < image->height; ++y)
        for (int i = 3 * image->width; i < image->bytesPerLine; ++i)
            if (dibRow(*image, y)[i] != 0)
                return false;
    return true;
}

long peakResidentKb(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST_F(BadPictures, EveryOriginalLoads)
{
    // The library refuses the CMYK TIFF that convert writes.
    const std::set<std::string> refused = { "cmyk.tif" };
    std::vector<std::string> names = filesIn("originals");
    std::vector<DibImage*> images = loadImageFiles(names);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string name = fs::path(names[i]).filename();
        if (refused.count(name)) {
            EXPECT_EQ(images[i], nullptr) << name;
            continue;
        }
        ASSERT_NE(images[i], nullptr) << name << " is no test of its format if it doesn't load whole";
        EXPECT_TRUE(soundImage(images[i])) << name;
        freeDibImage(images[i]);
    }
}

TEST_F(BadPictures, NeitherCrashNorHangNorMemoryTakeTheProgramDown)
{
    std::vector<std::string> names = filesIn("bad");
    ASSERT_GT(names.size(), 500u);
    const long ownBefore = peakResidentKb(RUSAGE_SELF);
    // All at once: a decoder held to its time limit keeps one place, the others go on.
    std::vector<DibImage*> images = loadImageFiles(names);
    ASSERT_EQ(images.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (!images[i])
            continue;
        EXPECT_TRUE(soundImage(images[i])) << names[i];
        freeDibImage(images[i]);
    }
    EXPECT_TRUE(waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD) << "a decoder was left behind";
    EXPECT_LE(peakResidentKb(RUSAGE_CHILDREN), long(kMemoryLimit >> 10));
    EXPECT_LT(peakResidentKb(RUSAGE_SELF) - ownBefore, 64 << 10) << "the program itself grew";
}
