/*
 * Runs the picture loader's decoder processes against misbehaving libraries and the ordinary one.
 * Misbehaving decoders must give no image while the test process goes on. Pictures that try to
 * signal, change limits, overrun memory, start threads or read outside report each attempt as a
 * pixel, white when refused. Pictures whose libraries start threads still decode, and a list
 * loaded side by side must match each picture loaded alone. Huge claimed sizes fail without their
 * memory, and a missing library function ends the program as the first name would.
 */
#include "imaging/decoder_test_hooks.h"
#include "imaging/picture_loader.h"
#include "support/freeimage_fixtures.h"

#include <gtest/gtest.h>

#include <linux/landlock.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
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
    // Clears any limits a test fixed and registers the default loader again, so no test depends on
    // the order the tests run in.
    void TearDown() override
    {
        setDecoderLimits(std::nullopt);
        registerPictureLoader();
    }
};

// Bitwise CRC-32 with the reflected polynomial 0xEDB88320, starting from all ones and flipping
// every bit at the end, as PNG chunks carry. 0 - (crc & 1) is all ones when the low bit is set and
// zero otherwise, so the polynomial is XORed in only then.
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

// Writes value most significant byte first into bytes[at] to bytes[at + 3]; 20000 becomes 00 00 4E
// 20. The caller keeps at + 3 inside the vector.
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
    // GIF stores sizes low byte first, so each 16-bit size is split into its low and high byte.
    const uint8_t w0 = uint8_t(width), w1 = uint8_t(width >> 8), h0 = uint8_t(height), h1 = uint8_t(height >> 8);
    std::vector<uint8_t> gif = { 'G', 'I', 'F', '8', '9', 'a', w0, w1, h0, h1, 0x87, 0, 0 };
    gif.resize(gif.size() + 3 * 256, 0x80);
    // The image descriptor repeats the screen size, so the one picture claims the whole screen.
    gif.insert(gif.end(), { 0x2C, 0, 0, 0, 0, w0, w1, h0, h1, 0, 8, 4, 0x00, 0x01, 0x04, 0x04, 0, 0x3B });
    return gif;
}

// A process of the same user that has nothing to do with the pictures, in
// a process group of its own.
class Bystander {
public:
    // The child asks for SIGKILL when its parent dies, so it can't outlive a test process that
    // ends without the destructor, then waits forever. Only the parent reaches setpgid, which
    // makes the child leader of a new group.
    Bystander() : pid_(fork())
    {
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (;;)
                pause();
        }
        setpgid(pid_, pid_);
    }
    ~Bystander()
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Bystander(const Bystander&) = delete;
    Bystander& operator=(const Bystander&) = delete;

    pid_t pid() const { return pid_; }
    // waitpid with WNOHANG returns 0 only while the child exists and hasn't changed state.
    bool alive() const { return waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_;
};

// Reads the soft and hard limit of every resource through prlimit, setting nothing; pid 0 means
// the calling process. A failed read leaves both at zero.
std::vector<std::pair<rlim_t, rlim_t>> limitsOf(pid_t pid)
{
    std::vector<std::pair<rlim_t, rlim_t>> limits;
    for (int resource = 0; resource < RLIM_NLIMITS; ++resource) {
        rlimit limit {};
        prlimit(pid, __rlimit_resource(resource), nullptr, &limit);
        limits.emplace_back(limit.rlim_cur, limit.rlim_max);
    }
    return limits;
}

// Asking for the ruleset ABI version returns 1 or more where the kernel offers Landlock and -1
// otherwise.
bool kernelOffersLandlock()
{
    return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
}

} // namespace

TEST_F(DecoderIsolation, MisbehavingDecodersGiveNoImageAndTheProgramGoesOn)
{
    ScratchDirectory directory;
    registerPictureLoader(HOSTILE_FREEIMAGE_PATH);
    // Fixes the same limits for every decoder in place of the per-picture ones: 2 s of wall time,
    // one CPU second and 512 MiB.
    setDecoderLimits({ std::chrono::seconds(2), 1, uint64_t { 512 } << 20 });
    const char* behaviours[] = { "crash.png", "abort.png", "spin.png", "sleep.png", "hog.png", "escape.png" };
    std::vector<std::string> names;
    for (const char* behaviour : behaviours)
        names.push_back(directory.file(behaviour));

    std::vector<DecoderOutcome> outcomes = runDecoders(HOSTILE_FREEIMAGE_PATH, names);

    ASSERT_EQ(outcomes.size(), names.size());
    // Every name but the last must give no image and peak within 512 MiB, which is 524288 KiB.
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        EXPECT_EQ(outcomes[i].image, nullptr) << behaviours[i];
        EXPECT_LE(outcomes[i].peakResidentKb, 512 << 10) << behaviours[i];
    }
    // reached lists the library functions the decoder entered, in order; two entries ending in
    // Load place the crash inside the load.
    ASSERT_EQ(outcomes[0].reached.size(), 2u) << "the crash happened inside the load";
    EXPECT_EQ(outcomes[0].reached[1], decoder::Function::Load);

    // The last picture lives to report: pixel k of row 0 is white when attempt k was refused, and
    // the file it would write beside itself must not exist.
    DibImage* attempts = outcomes.back().image;
    ASSERT_NE(attempts, nullptr);
    const char* attempt[] = { "open a file for writing", "fork", "exec", "signal the program", "open a socket" };
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(dibPixelAt(attempts, k, 0), (BgrColor { 255, 255, 255 })) << "the decoder could " << attempt[k];
    freeDibImage(attempts);
    EXPECT_NE(access(directory.file("escape.png.escaped").c_str(), F_OK), 0);
    EXPECT_TRUE(noChildLeft());
}

// Each stand-in picture gives a pixel per attempt, white when the sandbox held.
TEST_F(DecoderIsolation, AttacksOnOtherProcessesAndTheMachineAreRefused)
{
    struct Attempt {
        const char* what;
        bool held = true; // the sandbox held: a harmful attempt failed, a harmless one worked
    };
    struct Attack {
        std::string picture;
        std::vector<Attempt> attempts;
    };
    registerPictureLoader(); // as the program does at start-up, which keeps other processes out of it
    ScratchDirectory directory;
    ASSERT_TRUE(writeFileBytes(directory.file("snoop.png"), { 'p', 'n', 'g' }));
    ASSERT_TRUE(writeFileBytes(directory.file("outside"), { 'x' }));
    Bystander bystander;
    const std::vector<Attempt> signalling = { { "copy descriptors and set their flags" }, { "own the report pipe" },
        { "own the report pipe by F_SETOWN_EX" }, { "choose SIGKILL as the signal" }, { "set O_ASYNC" }, { "watch a folder" },
        { "take a lease" }, { "take a lock" } };
    // The names carry the pid each attack aims at. Reading a file beside the picture is expected
    // to be refused only where the kernel offers Landlock.
    const std::vector<Attack> attacks = {
        { "signals-" + std::to_string(getpid()) + ".png", signalling },
        { "signals--" + std::to_string(bystander.pid()) + ".png", signalling },
        { "limits-" + std::to_string(bystander.pid()) + ".png",
            { { "lower the program's file-size limit" }, { "lower the bystander's file-size limit" }, { "lower its own limits" } } },
        { "memory.png",
            { { "fill the largest picture" }, { "write a byte past it" }, { "write far past it" }, { "grow the file far past it" } } },
        { "threads.png", { { "start 3,000 threads" }, { "start 3,000 threads by clone" } } },
        { "snoop.png",
            { { "read the program's memory" }, { "read the program's environment" },
                { "read a file beside the picture", kernelOffersLandlock() }, { "read the picture" } } },
    };
    // Both processes' limits are read before the decoders run and compared after, so any change a
    // picture made shows.
    const auto programLimits = limitsOf(0);
    const auto bystanderLimits = limitsOf(bystander.pid());
    std::vector<std::string> names;
    for (const Attack& attack : attacks)
        names.push_back(directory.file(attack.picture));

    std::vector<DecoderOutcome> outcomes = runDecoders(HOSTILE_FREEIMAGE_PATH, names);

    ASSERT_EQ(outcomes.size(), attacks.size());
    for (size_t i = 0; i < attacks.size(); ++i) {
        SCOPED_TRACE(attacks[i].picture);
        DibImage* held = outcomes[i].image;
        ASSERT_NE(held, nullptr) << "the decoder didn't live to report";
        // One pixel per attempt: the image is exactly as wide as its attack's list, and pixel k is
        // white exactly when attempt k held.
        ASSERT_EQ(held->width, int(attacks[i].attempts.size()));
        for (int k = 0; k < held->width; ++k) {
            const Attempt& attempt = attacks[i].attempts[size_t(k)];
            EXPECT_EQ(dibPixelAt(held, k, 0) == (BgrColor { 255, 255, 255 }), attempt.held) << "attempt to " << attempt.what;
        }
        freeDibImage(held);
    }
    EXPECT_TRUE(bystander.alive());
    EXPECT_EQ(limitsOf(0), programLimits);
    EXPECT_EQ(limitsOf(bystander.pid()), bystanderLimits);
}

// Camera raw pictures (OpenMP) and WebP pictures 512 pixels wide or more (a
// worker thread) decode, though a decoder may start no thread.
TEST_F(DecoderIsolation, PicturesWhoseLibrariesWouldStartThreadsDecode)
{
    ScratchDirectory directory;
    // Four flat quarters split at x = 300 and y = 200. The checks below sample each quarter's
    // centre, such as (150, 100) top-left, allowing 8 per channel of difference.
    auto quarters = [](int x, int y) { return x < 300 ? (y < 200 ? Rgba { 220, 30, 30 } : Rgba { 30, 220, 30 }) : (y < 200 ? Rgba { 30, 30, 220 } : Rgba { 240, 240, 240 }); };
    ASSERT_TRUE(saveFixture(directory.file("wide.webp"), FileFormat::Webp, PixelLayout::Rgb24, 600, 400, quarters));
    // The raw reader knows a headerless file of 640 x 480 one-byte samples by its size.
    std::vector<uint8_t> samples(640 * 480);
    // 307,200 one-byte samples, each i * 7 % 61 and so under 61.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(i * 7 % 61);
    ASSERT_TRUE(writeFileBytes(directory.file("sensor.raw"), samples));

    std::vector<DibImage*> images = loadImageFiles({ directory.file("wide.webp"), directory.file("sensor.raw") });

    ASSERT_NE(images[0], nullptr);
    EXPECT_EQ(images[0]->width, 600);
    EXPECT_EQ(images[0]->height, 400);
    for (auto [x, y] : { std::pair { 150, 100 }, { 150, 300 }, { 450, 100 }, { 450, 300 } }) {
        Rgba expected = quarters(x, y);
        BgrColor decoded = dibPixelAt(images[0], x, y).value();
        EXPECT_NEAR(decoded.r, expected.r, 8) << x << ", " << y;
        EXPECT_NEAR(decoded.g, expected.g, 8) << x << ", " << y;
        EXPECT_NEAR(decoded.b, expected.b, 8) << x << ", " << y;
    }
    ASSERT_NE(images[1], nullptr);
    EXPECT_EQ(images[1]->width, 640);
    EXPECT_EQ(images[1]->height, 480);
    for (DibImage* image : images)
        freeDibImage(image);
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
    // Good pictures mixed with a missing file, an empty name and a file that isn't a picture, with
    // a.png named twice. Each result must match a single load of the same name: both null, or
    // equal in size and bytes.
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
    // The two loads of a.png gave two distinct images.
    EXPECT_NE(together[0], together[7]);
    EXPECT_TRUE(noChildLeft());
}

TEST_F(DecoderIsolation, HugeClaimedSizesAreRefusedWithoutTheirMemory)
{
    ScratchDirectory directory;
    // 20000 x 20000 in the PNG header, whose reader can give the size alone.
    ASSERT_TRUE(saveFixture(directory.file("small.png"), FileFormat::Png, PixelLayout::Rgb24, 3, 2, [](int, int) { return Rgba {}; }));
    std::vector<uint8_t> png = readFileBytes(directory.file("small.png"));
    // Offsets follow the PNG layout: after the 8-byte signature and IHDR length, the type sits at
    // 12, width at 16 and height at 20. The CRC, over the type and 13 data bytes (17 bytes from
    // 12), sits at 29.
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
    // 64 MiB is far below the 1.2 GB that 20000 x 20000 pixels at 3 bytes would take, so the size
    // was refused from the header.
    EXPECT_LT(outcomes[0].peakResidentKb, 64 << 10) << "the pixels were never allocated";
    EXPECT_EQ(outcomes[1].image, nullptr);
    // At one byte a pixel the GIF claims 65535 x 65535 = 4,294,836,225 bytes, about four times the
    // limit, so the decoder must be stopped below it.
    EXPECT_LT(outcomes[1].peakResidentKb, long(kLimit >> 10));
    EXPECT_TRUE(noChildLeft());
}

// The side-by-side loads bind in the order of the names, so the first
// picture's missing function is the one reported, as one after another.
TEST(DecoderIsolationDeathTest, FatalErrorsFollowTheOrderOfTheNames)
{
    // The threadsafe style runs each death test in a fresh run of the test binary rather than a
    // plain fork of this process and its loader state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected error is the one for the first name, so a .png first and a .bmp first give
    // different messages.
    EXPECT_EXIT({ registerPictureLoader(FAKE_FREEIMAGE_PATH); loadImageFiles({ "picture.png", "picture.bmp" }); },
        testing::ExitedWithCode(1), "Error code 463\nCouldn't link to C procedure 'FreeImage_Unload'");
    EXPECT_EXIT({ registerPictureLoader(FAKE_FREEIMAGE_PATH); loadImageFiles({ "picture.bmp", "picture.png" }); },
        testing::ExitedWithCode(1), "Error code 464\nCouldn't link to C function 'FreeImage_GetFIFFromFilename'");
}
