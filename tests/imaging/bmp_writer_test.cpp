/*
 * Tests writeDibBmp, which saves an inclusive rectangle of a DibImage as a BMP file and returns 0
 * on success or 1 on refusal or failure. patternImage builds images whose bytes show which pixel
 * and which padding reached the file, and field32 and hexBytes read header fields and build
 * expected headers. Later tests compare a reference write against writes through links, pipes,
 * unwritable names, hard links and full disks. They check the target's bytes and that no stray
 * entries appear next to it. Disk-full and killed cases run in forked children with a low
 * RLIMIT_FSIZE, so the parent can inspect what was left behind.
 */
#include "imaging/bmp_writer.h"
#include "support/freeimage_fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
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
    // Filling the whole buffer first leaves 0xAA in every byte the loop skips, which is the
    // end-of-row padding. RowsGoBottomUpWithZeroPadding expects zeros there, so a writer that
    // copies the image's padding fails it.
    std::memset(image->bits, 0xAA, image->bytesTotal);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Three bytes per pixel, so column x starts at byte 3 * x of its row.
            uint8_t* pixel = dibRow(*image, y) + 3 * x;
            // The casts keep only the low 8 bits: with x = 300, x + 1 = 301 is stored as 45.
            pixel[0] = uint8_t(x + 1), pixel[1] = uint8_t(y + 2), pixel[2] = uint8_t(x * 16 + y);
        }
    return image;
}

uint32_t field32(const std::vector<uint8_t>& file, size_t offset)
{
    // Reads four bytes as a little-endian unsigned value, the byte order of BMP header fields:
    // bytes 02 01 00 00 give 258.
    return uint32_t(file[offset]) | uint32_t(file[offset + 1]) << 8 | uint32_t(file[offset + 2]) << 16 | uint32_t(file[offset + 3]) << 24;
}

std::vector<uint8_t> hexBytes(const char* text)
{
    std::vector<uint8_t> bytes;
    // Takes two hex digits at a time and steps over the one separator after them. At the last pair
    // at[2] is the terminating zero, so the step of 2 lands on it and the loop ends. Pairs must be
    // separated by exactly one character.
    for (const char* at = text; *at; at += at[2] ? 3 : 2)
        bytes.push_back(uint8_t(std::stoi(std::string(at, 2), nullptr, 16)));
    return bytes;
}

// Eight bytes that are no BMP, so a test can tell whether a failed or refused write touched the
// file.
const std::vector<uint8_t> kOldContents = { 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e' };

std::vector<std::string> entriesOf(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // Sorted so comparisons with expected name lists don't depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(BmpWriter, HeaderAndSizeFollowTheRegion)
{
    // Expected headers for the 1017-pixel image, whole and with 127 columns cut from each side.
    const char* wholeHeader = "42 4D C2 5C 2F 00 00 00 00 00 36 00 00 00 28 00 00 00 F9 03 00 00 F9 03 00 00 01 00 18 00 "
                              "00 00 00 00 00 00 00 00 40 0B 00 00 40 0B 00 00 00 00 00 00 00 00 00 00";
    const char* cropHeader = "42 4D 8A 91 23 00 00 00 00 00 36 00 00 00 28 00 00 00 FC 02 00 00 F9 03 00 00 01 00 18 00 "
                             "00 00 00 00 00 00 00 00 40 0B 00 00 40 0B 00 00 00 00 00 00 00 00 00 00";
    struct Case {
        const char* name;
        int side;
        int x1, y1, x2, y2;
        int width, height;
        // 54 header bytes plus one row per line of height, each 3 * width bytes rounded up to a
        // multiple of 4. For 1017 wide, 3051 rounds up to 3052, and 3052 * 1017 + 54 = 3103938.
        size_t fileSize;
        const char* header; // all 54 bytes, where given
    };
    // Region ends are inclusive. Columns 127 to 890 give 764 pixels, 2292 bytes a row with no
    // padding, so 2292 * 1017 + 54 = 2331018. Columns 50 to 351 give 302 pixels, 906 bytes padded
    // to 908, so 908 * 401 + 54 = 364162.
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
        // The same name for every case, so each write replaces the file the case before left.
        std::string path = directory.file("template.bmp");
        ASSERT_EQ(writeDibBmp(image, path, c.x1, c.y1, c.x2, c.y2), 0);
        std::vector<uint8_t> file = readFileBytes(path);
        // ASSERT ends the test on a wrong size, before the header comparison below takes 54 bytes
        // from a file that may be shorter.
        ASSERT_EQ(file.size(), c.fileSize);
        EXPECT_EQ(field32(file, 2), c.fileSize);          // bfSize
        EXPECT_EQ(field32(file, 18), uint32_t(c.width));  // biWidth
        EXPECT_EQ(field32(file, 22), uint32_t(c.height)); // biHeight
        // Where no bytes are given, every other field is as in the others.
        std::vector<uint8_t> header = hexBytes(c.header ? c.header : wholeHeader);
        // The file's own size field (bytes 2 to 5) and width and height (bytes 18 to 25) are
        // copied into the borrowed header. The comparison then checks only the remaining fields,
        // since the three above already checked these against the case.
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
    // Corners given reversed as (5, 3) and (1, 1) select columns 1 to 5 and rows 1 to 3. 5 pixels
    // of 3 bytes make 15, padded to 16, so the file is 54 + 3 * 16 = 102 bytes.
    ASSERT_EQ(writeDibBmp(image, directory.file("region.bmp"), 5, 3, 1, 1), 0);
    std::vector<uint8_t> file = readFileBytes(directory.file("region.bmp"));

    // Columns 1 to 5 of rows 3, 2, 1: 15 pixel bytes and one zero per row.
    std::vector<uint8_t> expected;
    // The file holds the highest selected row first, so y runs from 3 down to 1.
    for (int y = 3; y >= 1; --y) {
        for (int x = 1; x <= 5; ++x)
            expected.insert(expected.end(), { uint8_t(x + 1), uint8_t(y + 2), uint8_t(x * 16 + y) });
        // The one padding byte must be zero even though the image's own padding is 0xAA.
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
    // Each pair is a region as given and the region it must match. Ends are put in order and
    // clamped to the 7 x 5 image: x = -5 becomes 0, x = 100 becomes 6 and y = 100 becomes 4.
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
        // Whole files are compared, so the header's width and height must agree as well as the
        // rows.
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
    // Each region covers at most one column or one row of its image, or none at all.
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
        // Both an existing name and a new name must be refused with 1.
        EXPECT_EQ(writeDibBmp(image, existing, c.x1, c.y1, c.x2, c.y2), 1);
        EXPECT_EQ(writeDibBmp(image, directory.file("new.bmp"), c.x1, c.y1, c.x2, c.y2), 1);
        // The existing file keeps its bytes, and the check below shows new.bmp was never created
        // and no partial file was left.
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
    // An empty name, a name in a missing folder, a folder, and a name ending in a slash all fail
    // with 1.
    EXPECT_EQ(writeDibBmp(image, "", 0, 0, 6, 4), 1);
    EXPECT_EQ(writeDibBmp(image, directory.file("missing/picture.bmp"), 0, 0, 6, 4), 1);
    EXPECT_EQ(writeDibBmp(image, directory.file("folder"), 0, 0, 6, 4), 1);
    EXPECT_EQ(writeDibBmp(image, directory.file("folder/"), 0, 0, 6, 4), 1);
    // The folder stays an empty folder and nothing appears beside it, so a failed write leaves no
    // temporary file.
    EXPECT_TRUE(fs::is_directory(directory.file("folder")));
    EXPECT_TRUE(fs::is_empty(directory.file("folder")));
    EXPECT_EQ(entriesOf(directory.path()), std::vector<std::string> { "folder" });

    if (geteuid() != 0) { // root may write anything
        const std::string readOnly = directory.file("read-only.bmp");
        ASSERT_TRUE(writeFileBytes(readOnly, kOldContents));
        // The owner may only read. The write must fail with the old bytes in place, even though
        // the folder itself is writable.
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
    // A plain write of the whole 7 x 5 image gives the bytes every write through a link must
    // match.
    ASSERT_EQ(writeDibBmp(image, directory.file("reference.bmp"), 0, 0, 6, 4), 0);
    const std::vector<uint8_t> reference = readFileBytes(directory.file("reference.bmp"));

    fs::create_directory(directory.file("real"));
    const std::string real = directory.file("real/picture.bmp");
    ASSERT_TRUE(writeFileBytes(real, kOldContents));
    // Mode 0640, checked after the write to show the file keeps its permissions.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A relative link target resolves from the link's own folder, so link.bmp names
    // real/picture.bmp.
    fs::create_symlink("real/picture.bmp", directory.file("link.bmp"));
    // real/later.bmp does not exist yet, so this link dangles until the write creates its target.
    fs::create_symlink("real/later.bmp", directory.file("dangling.bmp"));

    EXPECT_EQ(writeDibBmp(image, directory.file("link.bmp"), 0, 0, 6, 4), 0);
    EXPECT_EQ(writeDibBmp(image, directory.file("dangling.bmp"), 0, 0, 6, 4), 0);

    // The link must stay a link, with the new bytes in the file it names.
    EXPECT_TRUE(fs::is_symlink(directory.file("link.bmp")));
    EXPECT_EQ(readFileBytes(real), reference);
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(fs::read_symlink(directory.file("dangling.bmp")), "real/later.bmp");
    EXPECT_EQ(readFileBytes(directory.file("real/later.bmp")), reference);
    // Only the two targets are in real, so no temporary file is left where the writing happened.
    EXPECT_EQ(entriesOf(directory.file("real")), (std::vector<std::string> { "later.bmp", "picture.bmp" }));
    freeDibImage(image);
}

// A pipe's reader end, opened before the writer comes, and a second writer
// of ours that keeps the reader from seeing the end until `finishWriting`.
struct PipeReader {
    // Opening a pipe's read end normally waits for a writer, and O_NONBLOCK makes it return at
    // once. With the reader already open, the non-blocking write open also succeeds. Members are
    // opened in declaration order, reader first.
    explicit PipeReader(const std::string& path)
        : reader(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
        , heldOpen(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC))
    {
        fcntl(reader, F_SETFL, 0); // reads wait for bytes from here on
    }
    ~PipeReader()
    {
        // Each descriptor is closed once: finishWriting sets heldOpen to -1, and a test that
        // closes reader itself sets that to -1.
        finishWriting();
        if (reader >= 0)
            close(reader);
    }
    void finishWriting()
    {
        if (heldOpen >= 0)
            close(std::exchange(heldOpen, -1));
    }
    // Up to `limit` bytes, until the last writer has gone.
    std::vector<uint8_t> read(size_t limit = SIZE_MAX)
    {
        std::vector<uint8_t> bytes;
        uint8_t buffer[4096];
        ssize_t got;
        // read returns 0 once no writer holds the pipe and a negative value on error, and either
        // ends the loop. Each call asks for at most what is left of the limit, so no more than
        // limit bytes are taken.
        while (bytes.size() < limit && (got = ::read(reader, buffer, std::min(sizeof buffer, limit - bytes.size()))) > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        return bytes;
    }
    int reader;
    int heldOpen;
};

TEST(BmpWriter, WritesInPlaceIntoWhatIsNotARegularFile)
{
    // 300 x 300 is more than a pipe holds: the writer waits for the reader.
    DibImage* image = patternImage(300, 300);
    ScratchDirectory directory;
    // The same image written to a regular file gives the bytes the pipe must carry: 300 rows of
    // 900 bytes plus the header, 270054 bytes.
    ASSERT_EQ(writeDibBmp(image, directory.file("reference.bmp"), 0, 0, 299, 299), 0);
    const std::string pipe = directory.file("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    PipeReader reader(pipe);
    std::vector<uint8_t> received;
    // The reader runs on its own thread because writeDibBmp blocks until the pipe has been
    // drained.
    std::thread reading([&] { received = reader.read(); });
    EXPECT_EQ(writeDibBmp(image, pipe, 0, 0, 299, 299), 0);
    // This comes only after the writer has returned. Closing our writer earlier could let the
    // reader see the end of data at a moment when no writer held the pipe.
    reader.finishWriting();
    reading.join();

    EXPECT_EQ(received, readFileBytes(directory.file("reference.bmp")));
    // The pipe must still be a pipe, not replaced by a regular file, and no temporary file may be
    // left next to it.
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(entriesOf(directory.path()), (std::vector<std::string> { "pipe", "reference.bmp" }));
    freeDibImage(image);
}

TEST(BmpWriter, APipeWhoseReaderLeavesGivesOneAndTheProgramGoesOn)
{
    DibImage* image = patternImage(300, 300);
    ScratchDirectory directory;
    const std::string pipe = directory.file("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    PipeReader reader(pipe);
    std::thread leaving([&] {
        // After 1000 bytes the only read end is closed, so the writer's next write finds no reader
        // and fails with a broken pipe.
        reader.read(1000);
        // reader is set to -1 so the destructor does not close it again.
        close(std::exchange(reader.reader, -1));
    });
    // Without SIGPIPE held back, the write after the reader has gone ends this process.
    EXPECT_EQ(writeDibBmp(image, pipe, 0, 0, 299, 299), 1);
    leaving.join();
    sigset_t pending;
    // A SIGPIPE blocked during the write and never taken out would show here as pending.
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "the broken pipe's signal is left waiting";
    freeDibImage(image);
}

TEST(BmpWriter, FullDiskGivesOneAndKeepsTheOldFile)
{
    // The disk fills up in a child process whose file size limit is low;
    // with SIGXFSZ ignored the write fails with an error instead.
    auto writeWithFileLimit = [](const DibImage* image, const std::string& path, rlim_t limit) {
        // A fork keeps the limit and the ignored signal out of the test process, and the child
        // reports writeDibBmp's result as its exit status.
        pid_t child = fork();
        if (child == 0) {
            rlimit fileLimit { limit, limit };
            setrlimit(RLIMIT_FSIZE, &fileLimit);
            signal(SIGXFSZ, SIG_IGN);
            // _exit skips the exit handlers the child inherits from the test framework.
            _exit(writeDibBmp(image, path, 0, 0, image->width - 1, image->height - 1));
        }
        int status = 0;
        waitpid(child, &status, 0);
        // -1 when the child did not exit normally, which no case expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    struct Case {
        const char* name;
        int side;
        rlim_t limit;
        int result;
    };
    // A 20 x 20 image has 60-byte rows with no padding, 54 + 20 * 60 = 1254 bytes in all, so a
    // limit of 1253 fails on the last byte. A 100 x 100 image is 30054 bytes.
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
        // A failed write must leave the old eight bytes, not a truncated or partial file.
        EXPECT_EQ(readFileBytes(target), c.result == 0 ? readFileBytes(directory.file("reference.bmp")) : kOldContents);
        // No temporary file may remain after a success or a failure.
        EXPECT_EQ(entriesOf(directory.path()), (std::vector<std::string> { "reference.bmp", "target.bmp" }));
        freeDibImage(image);
    }
}

namespace {

// What a name in the folder holds after an export.
enum class Holds { OldBytes, NewBytes, LinkLoop, Pipe };

// Makes the folder refuse new entries while existing files stay writable:
// the immutable flag where the file system has it (which binds root too),
// else no write permission. False when neither holds.
bool lockFolder(const std::string& folder)
{
    int flags = 0;
    bool immutable = false;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The flags are read first so only the immutable bit is added. Setting it can fail, for
    // example without privilege or on a file system without these flags, and then immutable stays
    // false.
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        immutable = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0)
        close(fd);
    std::error_code ignored;
    if (!immutable)
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, ignored);
    const std::string probe = folder + "/probe";
    // O_EXCL makes the probe a real creation attempt, and its failure means the lock holds.
    const int made = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0)
        return true;
    // The probe was created, as root can do in a folder locked only by permissions. It is removed
    // and the lock reported as not holding.
    close(made);
    unlink(probe.c_str());
    return false;
}

void unlockFolder(const std::string& folder)
{
    int flags = 0;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Only a set flag is cleared, so a folder locked by permissions alone gets no flag change.
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0)
        close(fd);
    std::error_code ignored;
    // Full owner permissions undo the fallback lock. This runs whichever way the folder was
    // locked.
    fs::permissions(folder, fs::perms::owner_all, ignored);
}

std::vector<std::string> openDescriptors()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
        names.push_back(entry.path().filename().string() + " " + fs::read_symlink(entry.path()).string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(BmpWriter, ExportTargets)
{
    // A full disk is the file size limit of the exporting process (600 bytes,
    // less than the new file's 1254): with its signal ignored the write fails;
    // left at its default, the signal kills the process half-way through.
    enum class Disk { Roomy, Full, FullAndKilled };
    constexpr rlim_t kFullAt = 600;
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> setUp; // makes the folder's entries but for old.bmp
        bool withOldFile; // old.bmp holds kOldContents
        const char* target;
        Disk disk;
        int result; // -1: killed
        std::vector<std::pair<std::string, Holds>> afterwards; // every name the folder then holds
    };
    auto nothing = [](const std::string&) {};
    // Needs old.bmp, which check writes before calling setUp.
    auto hardLink = [](const std::string& folder) { fs::create_hard_link(folder + "/old.bmp", folder + "/other.bmp"); };
    // a and b name each other, so resolving either never ends.
    auto loop = [](const std::string& folder) {
        fs::create_symlink("b", folder + "/a");
        fs::create_symlink("a", folder + "/b");
    };
    auto pipe = [](const std::string& folder) { ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0600), 0); };
    auto linkToPipe = [&](const std::string& folder) {
        pipe(folder);
        fs::create_symlink("pipe", folder + "/link");
    };
    const std::vector<std::pair<std::string, Holds>> oldFileOnly = { { "old.bmp", Holds::OldBytes } };
    // The killed cases list the same names and bytes as the disk-full ones: the old bytes and no
    // leftover entry even when the process dies mid-write.
    const Case cases[] = {
        { "a new file", nothing, false, "new.bmp", Disk::Roomy, 0, { { "new.bmp", Holds::NewBytes } } },
        { "a file replaced", nothing, true, "old.bmp", Disk::Roomy, 0, { { "old.bmp", Holds::NewBytes } } },
        { "a loop of links", loop, false, "a", Disk::Roomy, 1, { { "a", Holds::LinkLoop }, { "b", Holds::LinkLoop } } },
        { "a link to itself", [](const std::string& folder) { fs::create_symlink("self", folder + "/self"); }, false, "self",
            Disk::Roomy, 1, { { "self", Holds::LinkLoop } } },
        { "a loop in the folder part of the name", loop, false, "a/new.bmp", Disk::Roomy, 1, { { "a", Holds::LinkLoop }, { "b", Holds::LinkLoop } } },
        { "a pipe without a reader", pipe, false, "pipe", Disk::Roomy, 1, { { "pipe", Holds::Pipe } } },
        { "a link to a pipe without a reader", linkToPipe, false, "link", Disk::Roomy, 1, { { "link", Holds::Pipe }, { "pipe", Holds::Pipe } } },
        { "a file with another hard link, in place", hardLink, true, "old.bmp", Disk::Roomy, 0,
            { { "old.bmp", Holds::NewBytes }, { "other.bmp", Holds::NewBytes } } },
        { "a file with another hard link, disk full", hardLink, true, "old.bmp", Disk::Full, 1,
            { { "old.bmp", Holds::OldBytes }, { "other.bmp", Holds::OldBytes } } },
        { "a file with another hard link, killed", hardLink, true, "old.bmp", Disk::FullAndKilled, -1,
            { { "old.bmp", Holds::OldBytes }, { "other.bmp", Holds::OldBytes } } },
        { "a file replaced, disk full", nothing, true, "old.bmp", Disk::Full, 1, oldFileOnly },
        { "a file replaced, killed", nothing, true, "old.bmp", Disk::FullAndKilled, -1, oldFileOnly },
        { "a new file, disk full", nothing, false, "new.bmp", Disk::Full, 1, {} },
        { "a new file, killed", nothing, false, "new.bmp", Disk::FullAndKilled, -1, {} },
    };

    // 20 x 20 is 1254 bytes, beyond the 600-byte limit of Full and FullAndKilled.
    DibImage* image = patternImage(20, 20);
    ScratchDirectory directory;
    ASSERT_EQ(writeDibBmp(image, directory.file("reference.bmp"), 0, 0, 19, 19), 0);
    const std::vector<uint8_t> reference = readFileBytes(directory.file("reference.bmp"));

    // Each export in a child process: a hang is cut short by its alarm, and
    // a descriptor it leaves open shows as the result 99.
    auto exportTo = [&](const std::string& path, Disk disk) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(60);
            if (disk != Disk::Roomy) {
                // A zero core size means a child killed by SIGXFSZ writes no core file.
                const rlimit fileLimit { kFullAt, kFullAt }, noCore { 0, 0 };
                setrlimit(RLIMIT_FSIZE, &fileLimit);
                setrlimit(RLIMIT_CORE, &noCore);
                // When ignored, a write past the limit fails with an error. Left at its default,
                // the signal ends the child.
                signal(SIGXFSZ, disk == Disk::Full ? SIG_IGN : SIG_DFL);
            }
            // Descriptors are listed just before and just after the write and compared.
            const std::vector<std::string> descriptors = openDescriptors();
            const int result = writeDibBmp(image, path, 0, 0, 19, 19);
            _exit(openDescriptors() == descriptors ? result : 99);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // The exit status when the child exits, -1 when SIGXFSZ killed it, and -2 for any other
        // signal, such as the alarm's SIGALRM, which no case expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ ? -1 : -2;
    };
    auto check = [&](const Case& c, const std::string& folder, const std::string& where) {
        SCOPED_TRACE(c.name + where);
        // old.bmp comes before setUp, because the hard-link set-up links to it.
        if (c.withOldFile) {
            ASSERT_TRUE(writeFileBytes(folder + "/old.bmp", kOldContents));
        }
        c.setUp(folder);
        EXPECT_EQ(exportTo(folder + "/" + c.target, c.disk), c.result);
        std::vector<std::string> expectedNames;
        for (const auto& [name, holds] : c.afterwards) {
            expectedNames.push_back(name);
            const std::string path = folder + "/" + name;
            switch (holds) {
            case Holds::OldBytes: EXPECT_EQ(readFileBytes(path), kOldContents) << name; break;
            case Holds::NewBytes: EXPECT_EQ(readFileBytes(path), reference) << name; break;
            case Holds::LinkLoop: EXPECT_TRUE(fs::is_symlink(path)) << name; break;
            case Holds::Pipe: EXPECT_TRUE(fs::is_fifo(path)) << name; break;
            }
        }
        std::sort(expectedNames.begin(), expectedNames.end());
        // The folder must hold exactly the listed names, so any temporary file left beside the
        // target fails the case.
        EXPECT_EQ(entriesOf(folder), expectedNames);
    };

    for (size_t k = 0; k < std::size(cases); ++k) {
        // Each case gets a fresh folder, so none sees another's leftovers.
        const std::string folder = directory.file("case" + std::to_string(k));
        fs::create_directory(folder);
        check(cases[k], folder, "");
    }

    // A folder that takes no new file: the old file is written in place.
    const Case locked[] = {
        { "a file in a locked folder", nothing, true, "old.bmp", Disk::Roomy, 0, { { "old.bmp", Holds::NewBytes } } },
        { "a file in a locked folder, disk full", nothing, true, "old.bmp", Disk::Full, 1, oldFileOnly },
        { "a new file in a locked folder", nothing, false, "new.bmp", Disk::Roomy, 1, {} },
    };
    for (size_t k = 0; k < std::size(locked); ++k) {
        const std::string folder = directory.file("locked" + std::to_string(k));
        fs::create_directory(folder);
        if (locked[k].withOldFile) {
            // old.bmp is written before locking because a locked folder takes no new entry.
            ASSERT_TRUE(writeFileBytes(folder + "/old.bmp", kOldContents));
        }
        // unlockFolder still runs on skip, to give back any permissions the fallback took.
        if (!lockFolder(folder)) {
            unlockFolder(folder);
            std::printf("%s: skipped, this folder can't be locked here\n", locked[k].name);
            continue;
        }
        // withOldFile is passed as false because old.bmp was already written before the lock.
        check({ locked[k].name, nothing, false, locked[k].target, locked[k].disk, locked[k].result, locked[k].afterwards }, folder, "");
        // Unlocked after each case so the folder takes new entries again.
        unlockFolder(folder);
    }

    freeDibImage(image);
}
