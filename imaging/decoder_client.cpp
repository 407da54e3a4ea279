#include "imaging/decoder_client.h"

#include "imaging/picture_limits.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace vextora {

namespace {

using Clock = std::chrono::steady_clock;
using decoder::Function;

DecoderLimits currentLimits = kDefaultDecoderLimits;

// A decoder tells us little: a few events and a result.
constexpr size_t kLongestReport = 256;

std::string decoderPath()
{
    static const std::string path = [] {
        char self[PATH_MAX];
        ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0) // never a name the working directory could answer
            return std::string();
        std::string program(self, size_t(length));
        return program.substr(0, program.rfind('/') + 1) + "vextora2-decoder";
    }();
    return path;
}

// As many side by side as there are processors, and a gigabyte of memory
// for each: a photo needs far less, and should hostile pictures together
// exhaust the memory, the system takes the decoders first (they ask it to).
size_t concurrencyFor(size_t decodings)
{
    long processors = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    struct sysinfo memory {};
    uint64_t physical = sysinfo(&memory) == 0 ? uint64_t(memory.totalram) * memory.mem_unit : 0;
    uint64_t fitting = std::max<uint64_t>(1, physical >> 30);
    return std::min<size_t>(decodings, size_t(std::min<uint64_t>(uint64_t(processors), fitting)));
}

// The program's environment, and for the decoder's C library: large pages
// for the picture library's bitmaps, which it fills right after allocating.
char** decoderEnvironment()
{
    static std::vector<std::string> variables;
    static std::vector<char*> pointers;
    if (pointers.empty()) {
        std::string tunables = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
        for (char** variable = environ; *variable; ++variable) {
            if (std::strncmp(*variable, "GLIBC_TUNABLES=", 15) == 0)
                tunables = *variable + std::string(":glibc.malloc.hugetlb=1");
            else
                variables.push_back(*variable);
        }
        variables.push_back(tunables);
        for (std::string& variable : variables)
            pointers.push_back(variable.data());
        pointers.push_back(nullptr);
    }
    return pointers.data();
}

struct Running {
    size_t index;
    pid_t pid;
    int reportFd;
    int pixelFd;
    Clock::time_point deadline;
    std::string report;
};

bool startDecoder(const std::string& libraryPath, const std::string& fileName, Running& running)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    int pixels = memfd_create("vextora-picture", MFD_CLOEXEC);
    if (pixels < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, report[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files, pixels, decoder::kPixelFd);
    posix_spawn_file_actions_addclosefrom_np(&files, decoder::kPixelFd + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string parent = std::to_string(getpid());
    const std::string memory = std::to_string(currentLimits.addressSpaceBytes);
    const std::string cpu = std::to_string(currentLimits.cpuSeconds);
    const std::string program = decoderPath();
    char* arguments[] = { const_cast<char*>(program.c_str()), const_cast<char*>(parent.c_str()),
        const_cast<char*>(memory.c_str()), const_cast<char*>(cpu.c_str()), const_cast<char*>(libraryPath.c_str()),
        const_cast<char*>(fileName.c_str()), nullptr };
    static_assert(std::size(arguments) == decoder::kArgumentCount + 1);
    pid_t pid;
    int error = posix_spawn(&pid, program.c_str(), &files, &attributes, arguments, decoderEnvironment());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    close(report[1]);
    if (error != 0) {
        // An installation without its decoder can read no picture at all; say why once.
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "vextora2: can't start the picture decoder %s: %s\n", program.c_str(), std::strerror(error));
        told = true;
        close(report[0]);
        close(pixels);
        return false;
    }
    running.pid = pid;
    running.reportFd = report[0];
    running.pixelFd = pixels;
    running.deadline = Clock::now() + currentLimits.wallTime;
    return true;
}

uint32_t readU32(const char* bytes)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uint8_t(bytes[i]);
    return value;
}

// The pixels as the decoder left them in the memfd, read straight into a new image.
DibImage* imageFromPixels(int pixelFd, uint32_t width, uint32_t height)
{
    if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX || uint64_t(width) * height > uint64_t(kMaxPicturePixels))
        return nullptr;
    struct stat status {};
    DibImage* image = nullptr;
    if (fstat(pixelFd, &status) != 0 || uint64_t(status.st_size) != uint64_t(dibBytesPerLine(int(width))) * height
        || !(image = allocDibImage(int(width), int(height))))
        return nullptr;
    size_t done = 0;
    while (done < image->bytesTotal) {
        ssize_t got = pread(pixelFd, image->bits + done, image->bytesTotal - done, off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            freeDibImage(image);
            return nullptr;
        }
        done += size_t(got);
    }
    return image;
}

// What the report says; the image only when the decoder also ended cleanly.
void readOutcome(const Running& running, bool endedCleanly, DecoderOutcome& outcome)
{
    const std::string& report = running.report;
    for (size_t at = 0; at < report.size();) {
        char kind = report[at];
        if ((kind == decoder::kReached || kind == decoder::kMissing) && at + 1 < report.size()
            && uint8_t(report[at + 1]) < decoder::kFunctionCount) {
            auto function = Function(report[at + 1]);
            if (kind == decoder::kReached)
                outcome.reached.push_back(function);
            else
                outcome.missing = function;
            at += 2;
        } else if (kind == decoder::kImage && at + 9 == report.size()) {
            if (endedCleanly)
                outcome.image = imageFromPixels(running.pixelFd, readU32(&report[at + 1]), readU32(&report[at + 5]));
            return;
        } else {
            return; // kNoImage, or bytes that make no sense
        }
    }
}

// status is -1 when someone else reaped the decoder: then its report alone
// counts, which it sends whole only right before it exits.
void finish(Running& running, int status, const rusage& usage, std::vector<DecoderOutcome>& outcomes)
{
    bool endedCleanly = status == -1 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    outcomes[running.index].peakResidentKb = usage.ru_maxrss;
    readOutcome(running, endedCleanly, outcomes[running.index]);
    if (running.reportFd >= 0)
        close(running.reportFd);
    close(running.pixelFd);
}

// Reads what is there; false once the pipe is closed or the decoder talks too much.
bool readReport(Running& running)
{
    char buffer[kLongestReport];
    ssize_t got = read(running.reportFd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (got <= 0 || running.report.size() + size_t(got) > kLongestReport)
        return false;
    running.report.append(buffer, size_t(got));
    return true;
}

// The decoder's exit status, -1 when someone else has reaped it.
int waitFor(pid_t pid, rusage& usage)
{
    int status = 0;
    pid_t reaped;
    while ((reaped = wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    return reaped == pid ? status : -1;
}

} // namespace

void setDecoderLimits(const DecoderLimits& limits) { currentLimits = limits; }

std::vector<DecoderOutcome> runDecoders(const std::string& libraryPath, const std::vector<std::string>& fileNames)
{
    std::vector<DecoderOutcome> outcomes(fileNames.size());
    const size_t concurrency = concurrencyFor(fileNames.size());
    std::vector<Running> running;
    size_t next = 0;
    while (next < fileNames.size() || !running.empty()) {
        while (running.size() < concurrency && next < fileNames.size()) {
            Running started { next, 0, -1, -1, {}, {} };
            if (startDecoder(libraryPath, fileNames[next], started))
                running.push_back(std::move(started));
            ++next;
        }
        if (running.empty())
            continue;

        // Wait for a report to move or the nearest deadline; a decoder whose
        // pipe has closed is about to exit, so it is looked at again soon.
        std::vector<pollfd> watched;
        Clock::time_point wakeUp = Clock::time_point::max();
        for (const Running& decoding : running) {
            if (decoding.reportFd >= 0)
                watched.push_back({ decoding.reportFd, POLLIN, 0 });
            else
                wakeUp = std::min(wakeUp, Clock::now() + std::chrono::milliseconds(1));
            wakeUp = std::min(wakeUp, decoding.deadline);
        }
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(wakeUp - Clock::now()).count();
        poll(watched.data(), watched.size(), int(std::clamp<decltype(wait)>(wait, 0, INT_MAX)));

        size_t watchedIndex = 0;
        for (Running& decoding : running) {
            if (decoding.reportFd < 0)
                continue;
            if (watched[watchedIndex++].revents != 0 && !readReport(decoding)) {
                close(decoding.reportFd);
                decoding.reportFd = -1;
            }
        }
        std::erase_if(running, [&](Running& decoding) {
            int status = 0;
            rusage usage {};
            if (decoding.reportFd < 0) {
                pid_t reaped = wait4(decoding.pid, &status, WNOHANG, &usage);
                if (reaped == decoding.pid || (reaped < 0 && errno == ECHILD)) {
                    finish(decoding, reaped == decoding.pid ? status : -1, usage, outcomes);
                    return true;
                }
            }
            if (Clock::now() >= decoding.deadline) {
                kill(decoding.pid, SIGKILL);
                status = waitFor(decoding.pid, usage);
                finish(decoding, status, usage, outcomes);
                return true;
            }
            return false;
        });
    }
    return outcomes;
}

} // namespace vextora
