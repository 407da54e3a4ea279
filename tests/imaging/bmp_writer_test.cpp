#include "imaging/bmp_writer.h"
#include "support/freeimage_fixtures.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

using namespace vextora;
using namespace vextora::fixtures;
namespace fs = std::filesystem;

namespace {

// Every pixel different: {x + 1, y + 2, x * 16 + y}; row padding 0xAA, so
// copying a byte too many shows in the file.
DibImage* patternImage(int width, int height)
{
    DibImage* image = allocDibImage(width, height);
    std::memset(image->bits, 0xAA, image->bytesTotal);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = dibRow(*image, y) + 3 * x;
            pixel[0] = uint8_t(x + 1), pixel[1] = uint8_t(y + 2), pixel[2] = uint8_t(x * 16 + y);
        }
    return image;
}

uint32_t field32(const std::vector<uint8_t>& file, size_t offset)
{
    return uint32_t(file[offset]) | uint32_t(file[offset + 1]) << 8 | uint32_t(file[offset + 2]) << 16 | uint32_t(file[offset + 3]) << 24;
}

std::vector<uint8_t> hexBytes(const char* text)
{
    std::vector<uint8_t> bytes;
    for (const char* at = text; *at; at += at[2] ? 3 : 2)
        bytes.push_back(uint8_t(std::stoi(std::string(at, 2), nullptr, 16)));
    return bytes;
}

const std::vector<uint8_t> kOldContents = { 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e' };

std::vector<std::string> entriesOf(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(BmpWriter, HeaderAndSizeFollowTheRegion)
{
    const char* wholeHeader = "42 4D C2 5C 2F 00 00 00 00 00 36 00 00 00 28 00 00 00 F9 03 00 00 F9 03 00 00 01 00 18 00 "
                              "00 00 00 00 00 00 00 00 40 0B 00 00 40 0B 00 00 00 00 00 00 00 00 00 00";
    const char* cropHeader = "42 4D 8A 91 23 00 00 00 00 00 36 00 00 00 28 00 00 00 FC 02 00 00 F9 03 00 00 01 00 18 00 "
                             "00 00 00 00 00 00 00 00 40 0B 00 00 40 0B 00 00 00 00 00 00 00 00 00 00";
    struct Case {
        const char* name;
        int side;
        int x1, y1, x2, y2;
        int width, height;
        size_t fileSize;
        const char* header; // all 54 bytes, where given
    };
    const Case cases[] = {
        { "p 127, whole", 1017, 0, 0, 1017, 1017, 1017, 1017, 3103938, wholeHeader },
        { "p 127, sides cropped", 1017, 127, 0, 890, 1017, 764, 1017, 2331018, cropHeader },
        { "p 50, whole", 401, 0, 0, 401, 401, 401, 401, 482858, nullptr },
        { "p 50, sides cropped", 401, 50, 0, 351, 401, 302, 401, 364162, nullptr },
    };
    ScratchDirectory directory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DibImage* image = patternImage(c.side, c.side);
        std::string path = directory.file("template.bmp");
        ASSERT_EQ(writeDibBmp(image, path, c.x1, c.y1, c.x2, c.y2), 0);
        std::vector<uint8_t> file = readFileBytes(path);
        ASSERT_EQ(file.size(), c.fileSize);
        EXPECT_EQ(field32(file, 2), c.fileSize);          // bfSize
        EXPECT_EQ(field32(file, 18), uint32_t(c.width));  // biWidth
        EXPECT_EQ(field32(file, 22), uint32_t(c.height)); // biHeight
        // Where no bytes are given, every other field is as in the others.
        std::vector<uint8_t> header = hexBytes(c.header ? c.header : wholeHeader);
        if (!c.header)
            std::copy(file.begin() + 2, file.begin() + 6, header.begin() + 2), std::copy(file.begin() + 18, file.begin() + 26, header.begin() + 18);
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 54), header);
        freeDibImage(image);
    }
}

TEST(BmpWriter, RowsGoBottomUpWithZeroPadding)
{
    DibImage* image = patternImage(7, 5);
    ScratchDirectory directory;
    ASSERT_EQ(writeDibBmp(image, directory.file("region.bmp"), 5, 3, 1, 1), 0);
    std::vector<uint8_t> file = readFileBytes(directory.file("region.bmp"));

    // Columns 1 to 5 of rows 3, 2, 1: 15 pixel bytes and one zero per row.
    std::vector<uint8_t> expected;
    for (int y = 3; y >= 1; --y) {
        for (int x = 1; x <= 5; ++x)
            expected.insert(expected.end(), { uint8_t(x + 1), uint8_t(y + 2), uint8_t(x * 16 + y) });
        expected.push_back(0);
    }
    ASSERT_EQ(file.size(), 54 + expected.size());
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.end()), expected);
    EXPECT_EQ(field32(file, 18), 5u);
    EXPECT_EQ(field32(file, 22), 3u);
    freeDibImage(image);
}

TEST(BmpWriter, EndsInAnyOrderOrBeyondTheEdgesWriteTheSameFile)
{
    struct Region {
        int x1, y1, x2, y2;
    };
    const std::pair<Region, Region> cases[] = {
        { { 5, 3, 1, 1 }, { 1, 1, 5, 3 } },
        { { 1, 3, 5, 1 }, { 1, 1, 5, 3 } },
        { { -5, -5, 3, 2 }, { 0, 0, 3, 2 } },
        { { 100, -1, -100, 100 }, { 0, 0, 6, 4 } },
    };
    DibImage* image = patternImage(7, 5);
    ScratchDirectory directory;
    for (const auto& [given, plain] : cases) {
        SCOPED_TRACE(testing::Message() << given.x1 << ", " << given.y1 << ", " << given.x2 << ", " << given.y2);
        ASSERT_EQ(writeDibBmp(image, directory.file("given.bmp"), given.x1, given.y1, given.x2, given.y2), 0);
        ASSERT_EQ(writeDibBmp(image, directory.file("plain.bmp"), plain.x1, plain.y1, plain.x2, plain.y2), 0);
        EXPECT_EQ(readFileBytes(directory.file("given.bmp")), readFileBytes(directory.file("plain.bmp")));
    }
    freeDibImage(image);
}

TEST(BmpWriter, RefusedRegionsLeaveAnExistingFileAlone)
{
    struct Case {
        const char* name;
        int width, height;
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        { "one column", 7, 5, 2, 0, 2, 4 },
        { "one row", 7, 5, 0, 3, 6, 3 },
        { "both x ends beyond the right edge", 7, 5, 7, 0, 9, 4 },
        { "both y ends above the top", 7, 5, 0, -4, 6, -1 },
        { "image one pixel wide", 1, 5, 0, 0, 5, 5 },
        { "image one pixel high", 7, 1, 0, 0, 5, 5 },
    };
    ScratchDirectory directory;
    const std::string existing = directory.file("existing.bmp");
    ASSERT_TRUE(writeFileBytes(existing, kOldContents));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DibImage* image = patternImage(c.width, c.height);
        EXPECT_EQ(writeDibBmp(image, existing, c.x1, c.y1, c.x2, c.y2), 1);
        EXPECT_EQ(writeDibBmp(image, directory.file("new.bmp"), c.x1, c.y1, c.x2, c.y2), 1);
        EXPECT_EQ(readFileBytes(existing), kOldContents);
        EXPECT_EQ(entriesOf(directory.path()), std::vector<std::string> { "existing.bmp" });
        freeDibImage(image);
    }
}

TEST(BmpWriter, NamesThatCannotBeWrittenGiveOne)
{
    DibImage* image = patternImage(7, 5);
    ScratchDirectory directory;
    fs::create_directory(directory.file("folder"));
    EXPECT_EQ(writeDibBmp(image, "", 0, 0, 6, 4), 1);
    EXPECT_EQ(writeDibBmp(image, directory.file("missing/picture.bmp"), 0, 0, 6, 4), 1);
    EXPECT_EQ(writeDibBmp(image, directory.file("folder"), 0, 0, 6, 4), 1);
    EXPECT_EQ(writeDibBmp(image, directory.file("folder/"), 0, 0, 6, 4), 1);
    EXPECT_TRUE(fs::is_directory(directory.file("folder")));
    EXPECT_TRUE(fs::is_empty(directory.file("folder")));
    EXPECT_EQ(entriesOf(directory.path()), std::vector<std::string> { "folder" });

    if (geteuid() != 0) { // root may write anything
        const std::string readOnly = directory.file("read-only.bmp");
        ASSERT_TRUE(writeFileBytes(readOnly, kOldContents));
        fs::permissions(readOnly, fs::perms::owner_read);
        EXPECT_EQ(writeDibBmp(image, readOnly, 0, 0, 6, 4), 1);
        EXPECT_EQ(readFileBytes(readOnly), kOldContents);
    }
    freeDibImage(image);
}

TEST(BmpWriter, ReplacesTheFileBehindALinkKeepingItsPermissions)
{
    DibImage* image = patternImage(7, 5);
    ScratchDirectory directory;
    ASSERT_EQ(writeDibBmp(image, directory.file("reference.bmp"), 0, 0, 6, 4), 0);
    const std::vector<uint8_t> reference = readFileBytes(directory.file("reference.bmp"));

    fs::create_directory(directory.file("real"));
    const std::string real = directory.file("real/picture.bmp");
    ASSERT_TRUE(writeFileBytes(real, kOldContents));
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real/picture.bmp", directory.file("link.bmp"));
    fs::create_symlink("real/later.bmp", directory.file("dangling.bmp"));

    EXPECT_EQ(writeDibBmp(image, directory.file("link.bmp"), 0, 0, 6, 4), 0);
    EXPECT_EQ(writeDibBmp(image, directory.file("dangling.bmp"), 0, 0, 6, 4), 0);

    EXPECT_TRUE(fs::is_symlink(directory.file("link.bmp")));
    EXPECT_EQ(readFileBytes(real), reference);
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(fs::read_symlink(directory.file("dangling.bmp")), "real/later.bmp");
    EXPECT_EQ(readFileBytes(directory.file("real/later.bmp")), reference);
    EXPECT_EQ(entriesOf(directory.file("real")), (std::vector<std::string> { "later.bmp", "picture.bmp" }));
    freeDibImage(image);
}

TEST(BmpWriter, WritesInPlaceIntoWhatIsNotARegularFile)
{
    DibImage* image = patternImage(7, 5);
    ScratchDirectory directory;
    ASSERT_EQ(writeDibBmp(image, directory.file("reference.bmp"), 0, 0, 6, 4), 0);
    const std::string pipe = directory.file("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    std::vector<uint8_t> received;
    std::thread reader([&] { received = readFileBytes(pipe); });
    EXPECT_EQ(writeDibBmp(image, pipe, 0, 0, 6, 4), 0);
    reader.join();

    EXPECT_EQ(received, readFileBytes(directory.file("reference.bmp")));
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(entriesOf(directory.path()), (std::vector<std::string> { "pipe", "reference.bmp" }));
    freeDibImage(image);
}

TEST(BmpWriter, FullDiskGivesOneAndKeepsTheOldFile)
{
    // The disk fills up in a child process whose file size limit is low;
    // with SIGXFSZ ignored the write fails with an error instead.
    auto writeWithFileLimit = [](const DibImage* image, const std::string& path, rlim_t limit) {
        pid_t child = fork();
        if (child == 0) {
            rlimit fileLimit { limit, limit };
            setrlimit(RLIMIT_FSIZE, &fileLimit);
            signal(SIGXFSZ, SIG_IGN);
            _exit(writeDibBmp(image, path, 0, 0, image->width - 1, image->height - 1));
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    struct Case {
        const char* name;
        int side;
        rlim_t limit;
        int result;
    };
    const Case cases[] = {
        { "fits", 20, 64 * 1024, 0 },
        { "header fits, rows don't", 100, 1000, 1 },
        { "nothing fits", 100, 20, 1 },
        { "all but the last byte fits", 20, 54 + 20 * 60 - 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        DibImage* image = patternImage(c.side, c.side);
        ASSERT_EQ(writeDibBmp(image, directory.file("reference.bmp"), 0, 0, c.side - 1, c.side - 1), 0);
        const std::string target = directory.file("target.bmp");
        ASSERT_TRUE(writeFileBytes(target, kOldContents));

        EXPECT_EQ(writeWithFileLimit(image, target, c.limit), c.result);
        EXPECT_EQ(readFileBytes(target), c.result == 0 ? readFileBytes(directory.file("reference.bmp")) : kOldContents);
        EXPECT_EQ(entriesOf(directory.path()), (std::vector<std::string> { "reference.bmp", "target.bmp" }));
        freeDibImage(image);
    }
}
