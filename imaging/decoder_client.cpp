#include "imaging/decoder_client.h"

#include "imaging/decoder_process.h"
#include "imaging/decoder_test_hooks.h"
#include "imaging/picture_limits.h"
#include "imaging/pixel_rows.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/wait.h>

extern char** environ;

namespace vextora {

namespace {

using Clock = std::chrono::steady_clock;
using decoder::Function;

DecoderLimits currentLimits = kDefaultDecoderLimits;
std::optional<std::string> programForTests;
size_t startedSoFar = 0;

// A decoder tells us little: a few events and a result.
constexpr size_t kLongestReport = 256;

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

uint32_t readU32(const char* bytes) { return readLe32(reinterpret_cast<const uint8_t*>(bytes)); }

// The pixels as the decoder left them in the memfd, read straight into a new
// image; a face must have the side it was asked for.
DibImage* imageFromPixels(int pixelFd, uint32_t width, uint32_t height, int faceSide)
{
    if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX || uint64_t(width) * height > uint64_t(kMaxPicturePixels)
        || (faceSide > 0 && (width != uint32_t(faceSide) || height != uint32_t(faceSide))))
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

// One decoder at work.
struct Decoding {
    size_t index;
    DecoderProcess process;
    Clock::time_point deadline;
    std::string report = {};
};

// What the report says; the image only when the decoder also ended cleanly.
DecoderOutcome outcomeOf(const Decoding& decoding, bool endedCleanly, int faceSide)
{
    DecoderOutcome outcome;
    const std::string& report = decoding.report;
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
                outcome.image = imageFromPixels(decoding.process.pixelFd(), readU32(&report[at + 1]), readU32(&report[at + 5]), faceSide);
            break;
        } else {
            break; // kNoImage, or bytes that make no sense
        }
    }
    return outcome;
}

// Reads what is there; false once the pipe is closed or the decoder talks too much.
bool readReport(Decoding& decoding)
{
    char buffer[kLongestReport];
    ssize_t got = read(decoding.process.reportFd(), buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (got <= 0 || decoding.report.size() + size_t(got) > kLongestReport)
        return false;
    decoding.report.append(buffer, size_t(got));
    return true;
}

} // namespace

const std::string& decoderProgram()
{
    static const std::string besideProgram = [] {
        char self[PATH_MAX];
        ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0)
            return std::string();
        std::string program(self, size_t(length));
        return program.substr(0, program.rfind('/') + 1) + VEXTORA_DECODER_FROM_PROGRAM;
    }();
    return programForTests ? *programForTests : besideProgram;
}

struct DecoderBatch::State {
    std::string libraryPath;
    std::vector<std::string> fileNames;
    int faceSide;
    size_t concurrency;
    size_t next = 0; // the first file not started yet
    std::vector<std::optional<DecoderOutcome>> done;
    std::vector<Decoding> running;

    void startMore()
    {
        for (; running.size() < concurrency && next < fileNames.size(); ++next) {
            const std::string& program = decoderProgram();
            std::optional<DecoderProcess> process = DecoderProcess::start(program,
                { program, std::to_string(getpid()), std::to_string(currentLimits.addressSpaceBytes),
                    std::to_string(currentLimits.cpuSeconds), libraryPath, fileNames[next], std::to_string(faceSide) },
                decoderEnvironment());
            if (!process) {
                done[next] = DecoderOutcome {};
                continue;
            }
            ++startedSoFar;
            running.push_back({ next, std::move(*process), Clock::now() + currentLimits.wallTime });
        }
    }

    // Waits for a report to move or the nearest deadline; a decoder whose
    // pipe has closed is about to exit, so it is looked at again soon.
    void waitForNews()
    {
        std::vector<pollfd> watched;
        Clock::time_point wakeUp = Clock::time_point::max();
        for (const Decoding& decoding : running) {
            if (decoding.process.reportFd() >= 0)
                watched.push_back({ decoding.process.reportFd(), POLLIN, 0 });
            else
                wakeUp = std::min(wakeUp, Clock::now() + std::chrono::milliseconds(1));
            wakeUp = std::min(wakeUp, decoding.deadline);
        }
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(wakeUp - Clock::now()).count();
        poll(watched.data(), watched.size(), int(std::clamp<decltype(wait)>(wait, 0, INT_MAX)));
        size_t at = 0;
        for (Decoding& decoding : running) {
            if (decoding.process.reportFd() >= 0 && watched[at++].revents != 0 && !readReport(decoding))
                decoding.process.closeReport();
        }
    }

    // True when the decoder has ended (or was stopped at its deadline) and its outcome is in.
    bool finished(Decoding& decoding)
    {
        std::optional<int> status;
        if (decoding.process.reportFd() < 0)
            status = decoding.process.reapIfEnded();
        if (!status && Clock::now() >= decoding.deadline)
            status = decoding.process.killAndReap();
        if (!status)
            return false;
        // -1: someone else reaped it, so its report alone counts, which it sends whole only right before it exits.
        const bool endedCleanly = *status == -1 || (WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        done[decoding.index] = outcomeOf(decoding, endedCleanly, faceSide);
        return true;
    }
};

DecoderBatch::DecoderBatch(const std::string& libraryPath, const std::vector<std::string>& fileNames, int faceSide)
    : state_(new State { libraryPath, fileNames, faceSide, concurrencyFor(fileNames.size()), 0,
          std::vector<std::optional<DecoderOutcome>>(fileNames.size()), {} })
{
}

DecoderBatch::~DecoderBatch()
{
    for (std::optional<DecoderOutcome>& outcome : state_->done) {
        if (outcome && outcome->image)
            freeDibImage(outcome->image);
    }
}

DecoderOutcome DecoderBatch::take(size_t index)
{
    State& state = *state_;
    while (!state.done[index]) {
        state.startMore();
        if (state.running.empty())
            continue;
        state.waitForNews();
        std::erase_if(state.running, [&](Decoding& decoding) { return state.finished(decoding); });
    }
    DecoderOutcome outcome = std::move(*state.done[index]);
    state.done[index]->image = nullptr;
    return outcome;
}

std::vector<DecoderOutcome> runDecoders(const std::string& libraryPath, const std::vector<std::string>& fileNames, int faceSide)
{
    DecoderBatch batch(libraryPath, fileNames, faceSide);
    std::vector<DecoderOutcome> outcomes;
    for (size_t i = 0; i < fileNames.size(); ++i)
        outcomes.push_back(batch.take(i));
    return outcomes;
}

void setDecoderLimits(const DecoderLimits& limits) { currentLimits = limits; }
void setDecoderProgram(const std::optional<std::string>& path) { programForTests = path; }
size_t decodersStarted() { return startedSoFar; }

} // namespace vextora
