/*
 * Drives a batch of decoder processes. startMore spawns one per file, in name order, with no more
 * processes than processors, each under the largest picture's CPU and address-space limits and the
 * short header-pass wall time. waitForNews polls their report pipes until a header message
 * arrives, which moves the decoder to Waiting with limits and a peak estimate from its header.
 * letWaitingGoOn then lets waiting decoders decode in order while decodersToStart allows, lowering
 * each one's CPU limit first; committedBytes holds the estimates of those decoding until finished
 * reaps them. take repeats these steps until the requested index has an outcome, so files can
 * finish in any order.
 */
#include "imaging/decoder_client.h"

#include "imaging/decoder_budget.h"
#include "imaging/decoder_process.h"
#include "imaging/decoder_test_hooks.h"
#include "imaging/picture_limits.h"
#include "imaging/pixel_rows.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

extern char** environ;

namespace vextora {

namespace {

using Clock = std::chrono::steady_clock;
using decoder::Function;

// Set only through the setters at the end of this file; while set, they replace the computed
// limits or the program path for every later batch in the process.
std::optional<DecoderLimits> limitsForTests;
std::optional<std::string> programForTests;
size_t startedSoFar = 0;

// A decoder tells us little: a few events and a result.
constexpr size_t kLongestReport = 256;

// What a report says so far. Parsing stops at the first message that is
// incomplete or makes no sense; a result counts only as the report's end.
struct Report {
    // Every reached message in the order received; this code does not drop duplicates.
    std::vector<Function> reached;
    // A later missing message overwrites an earlier one.
    std::optional<Function> missing;
    // Only the first header counts; a second one stops parsing.
    std::optional<PictureHeader> header;
    char result = 0; // kImage or kNoImage
    uint32_t peakKb = 0, width = 0, height = 0;
};

// Each message is a kind byte and then its body: one function byte for reached or missing, four
// little-endian 32-bit numbers (width, height, format, bits per pixel) for a header, peak KB,
// width and height for an image, and peak KB alone for no image. A result is taken only if its
// body fills exactly the rest of the bytes. For example, a 2-byte reached message, a 17-byte
// header and a 13-byte image make 32 bytes; the image kind sits at offset 19, leaving 12 bytes, so
// it counts.
Report parseReport(const std::string& bytes)
{
    Report report;
    // Reads 4 bytes from an offset that the size check of each branch has already bounded.
    auto number = [&](size_t at) { return readLe32(reinterpret_cast<const uint8_t*>(bytes.data()) + at); };
    for (size_t at = 0; at < bytes.size();) {
        const char kind = bytes[at];
        const size_t left = bytes.size() - at - 1;
        // The function byte must be below kFunctionCount, so the cast below stays within the
        // enum's known values.
        if ((kind == decoder::kReached || kind == decoder::kMissing) && left >= 1 && uint8_t(bytes[at + 1]) < decoder::kFunctionCount) {
            const auto function = Function(bytes[at + 1]);
            if (kind == decoder::kReached)
                report.reached.push_back(function);
            else
                report.missing = function;
            at += 2;
        } else if (kind == decoder::kHeader && left >= 16 && !report.header) {
            report.header = PictureHeader { number(at + 1), number(at + 5), int(number(at + 9)), number(at + 13) };
            at += 17;
        } else if ((kind == decoder::kImage && left == 12) || (kind == decoder::kNoImage && left == 4)) {
            report.result = kind;
            report.peakKb = number(at + 1);
            if (kind == decoder::kImage)
                report.width = number(at + 5), report.height = number(at + 9);
            break;
        } else {
            break;
        }
    }
    return report;
}

// The pixels as the decoder left them in the memfd, read straight into a new
// image; a face must have the side it was asked for.
DibImage* imageFromPixels(int pixelFd, uint32_t width, uint32_t height, int faceSide)
{
    // allocDibImage takes int sizes, so each side must fit an int, and the area is capped at the
    // largest picture accepted. A face must be exactly faceSide square.
    if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX || uint64_t(width) * height > uint64_t(kMaxPicturePixels)
        || (faceSide > 0 && (width != uint32_t(faceSide) || height != uint32_t(faceSide))))
        return nullptr;
    struct stat status {};
    DibImage* image = nullptr;
    // The memfd must hold exactly line stride times height, so a decoder that wrote a different
    // amount gives no image.
    if (fstat(pixelFd, &status) != 0 || uint64_t(status.st_size) != uint64_t(dibBytesPerLine(int(width))) * height
        || !(image = allocDibImage(int(width), int(height))))
        return nullptr;
    size_t done = 0;
    while (done < image->bytesTotal) {
        // pread at an explicit offset does not depend on the file position the decoder left; short
        // reads loop, and end of file or an error before the end frees the image.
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

// HeaderPass runs under the header-pass deadline, Waiting has a header and no deadline and has not
// been told to go on, and Decoding has been told to go on and is counted in committedBytes.
enum class Stage { HeaderPass, Waiting, Decoding };

// One decoder at work.
struct Decoding {
    // Position in fileNames and done.
    size_t index;
    DecoderProcess process;
    DecoderLimits limits;
    // When finished() kills it; time_point::max() while waiting.
    Clock::time_point deadline;
    Stage stage = Stage::HeaderPass;
    uint64_t peakEstimate = 0;
    // Bytes received so far, never more than kLongestReport.
    std::string report = {};
};

// Reads what is there; false once the pipe is closed or the decoder talks too much.
bool readReport(Decoding& decoding)
{
    // One read per poll wakeup. When the cap would be passed, the new bytes are dropped and the
    // pipe is closed, so the prefix already read is all that gets parsed.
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
    // Computed once: the directory of /proc/self/exe, with its trailing slash, plus the decoder's
    // name, so "/opt/app/bin/prog" gives "/opt/app/bin/" followed by that name. When readlink
    // fails it is empty, spawning fails, and each file gets an outcome without an image.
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
    // Read once, when the batch is made; later changes in MemAvailable are not seen.
    DecoderBudget budget = currentDecoderBudget();
    size_t next = 0; // the first file not started yet
    // Sized from fileNames, which is declared earlier and is therefore already initialized.
    std::vector<std::optional<DecoderOutcome>> done = std::vector<std::optional<DecoderOutcome>>(fileNames.size());
    // startMore appends in increasing index order and erase_if keeps that order, so waiting
    // decoders are considered first to last.
    std::vector<Decoding> running = {}; // in the order of the names
    uint64_t committedBytes = 0; // the peaks expected of those decoding

    void startMore()
    {
        // Processes in every stage count against processors, so header passes and waiting decoders
        // also limit how many are spawned. Arguments: parent pid, address-space bytes, CPU
        // seconds, library path, file name and face side.
        for (; running.size() < budget.processors && next < fileNames.size(); ++next) {
            const DecoderLimits start = limitsForTests.value_or(largestPictureLimits());
            const std::string& program = decoderProgram();
            std::optional<DecoderProcess> process = DecoderProcess::start(program,
                { program, std::to_string(getpid()), std::to_string(start.addressSpaceBytes), std::to_string(start.cpuSeconds),
                    libraryPath, fileNames[next], std::to_string(faceSide) },
                environ);
            // A spawn failure gets a default outcome and is not counted as started.
            if (!process) {
                done[next] = DecoderOutcome {};
                continue;
            }
            ++startedSoFar;
            // The header pass keeps the largest picture's CPU and address-space limits but has its
            // own short wall time.
            const DecoderLimits headerPass { limitsForTests ? limitsForTests->wallTime : kHeaderPassTime, start.cpuSeconds, start.addressSpaceBytes };
            running.push_back({ next, std::move(*process), headerPass, Clock::now() + headerPass.wallTime });
        }
    }

    // Those past their header pass go on in order, as far as processors and memory allow.
    void letWaitingGoOn()
    {
        // decodersToStart stops at the first waiting decoder that does not fit, so a later small
        // picture never overtakes an earlier large one. For example, with 4 processors, 4 GB of
        // budget, 2 decoding with 2 GB committed, and waiting peaks of 1 GB and 3 GB, the first
        // goes and the second stops at 6 GB.
        std::vector<Decoding*> waiting;
        std::vector<uint64_t> peaks;
        size_t decoding = 0;
        for (Decoding& candidate : running) {
            decoding += candidate.stage == Stage::Decoding;
            if (candidate.stage == Stage::Waiting) {
                waiting.push_back(&candidate);
                peaks.push_back(candidate.peakEstimate);
            }
        }
        const size_t starting = decodersToStart(peaks, committedBytes, decoding, budget);
        for (size_t i = 0; i < starting; ++i) {
            Decoding& going = *waiting[i];
            // The CPU limit is lowered before the go-on byte, so decoding never runs under the
            // larger start limit; the wall deadline starts only now.
            going.process.limitCpuSeconds(going.limits.cpuSeconds);
            going.process.letGoOn(); // one gone meanwhile is reaped as any other
            going.stage = Stage::Decoding;
            going.deadline = Clock::now() + going.limits.wallTime;
            committedBytes += going.peakEstimate;
        }
    }

    void headerArrived(Decoding& decoding, const PictureHeader& header)
    {
        decoding.stage = Stage::Waiting;
        // The header pass's limits are replaced by those of the picture, unless test limits are
        // set.
        decoding.limits = limitsForTests.value_or(decoderLimitsFor(header));
        decoding.peakEstimate = decoderPeakEstimate(header, faceSide);
        decoding.deadline = Clock::time_point::max(); // a waiting decoder does nothing
    }

    // Waits for a report to move or the nearest deadline; a decoder whose
    // pipe has closed is about to exit, so it is looked at again soon.
    void waitForNews()
    {
        // Decoders whose pipe is closed have no entry, so the entries of watched follow running
        // with those skipped.
        std::vector<pollfd> watched;
        Clock::time_point wakeUp = Clock::time_point::max();
        for (const Decoding& decoding : running) {
            if (decoding.process.reportFd() >= 0)
                watched.push_back({ decoding.process.reportFd(), POLLIN, 0 });
            else
                wakeUp = std::min(wakeUp, Clock::now() + std::chrono::milliseconds(1));
            wakeUp = std::min(wakeUp, decoding.deadline);
        }
        // Rounding up keeps poll from returning just before a deadline.
        const auto wait = wakeUp == Clock::time_point::max() ? -1 : std::chrono::ceil<std::chrono::milliseconds>(wakeUp - Clock::now()).count();
        poll(watched.data(), watched.size(), int(std::clamp<decltype(wait)>(wait, -1, INT_MAX)));
        size_t at = 0;
        for (Decoding& decoding : running) {
            // reportFd is checked first, so `at` advances only for decoders that have an entry, in
            // step with how watched was built.
            if (decoding.process.reportFd() < 0 || watched[at++].revents == 0)
                continue;
            // Closing the pipe marks the decoder for reaping in finished(). During the header
            // pass, the whole report is parsed again after each read until a header appears.
            if (!readReport(decoding))
                decoding.process.closeReport();
            else if (decoding.stage == Stage::HeaderPass)
                if (std::optional<PictureHeader> header = parseReport(decoding.report).header)
                    headerArrived(decoding, *header);
        }
    }

    // True when the decoder has ended (or was stopped at its deadline) and its outcome is in.
    bool finished(Decoding& decoding)
    {
        // The decoder is reaped without blocking once its pipe has closed, otherwise only at its
        // deadline. VmHWM is read before the kill, because /proc no longer has the process once it
        // is reaped.
        std::optional<int> status;
        rusage usage {};
        uint32_t peakWhenStopped = 0;
        if (decoding.process.reportFd() < 0)
            status = decoding.process.reapIfEnded(&usage);
        if (!status && Clock::now() >= decoding.deadline) {
            peakWhenStopped = decoding.process.peakResidentKb();
            status = decoding.process.killAndReap(&usage);
        }
        if (!status)
            return false;
        // Only decoders in the Decoding stage had their estimate added to committedBytes.
        if (decoding.stage == Stage::Decoding)
            committedBytes -= decoding.peakEstimate;
        // -1: someone else reaped it, so its report alone counts, which it sends whole only right before it exits.
        const bool endedCleanly = *status == -1 || (WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        const Report report = parseReport(decoding.report);
        // CPU time adds user and system seconds, then microseconds: 1 s plus 600000 µs of user
        // time and 0 s plus 500000 µs of system time give 1 s plus 1100000 µs, which is 2100 ms.
        DecoderOutcome outcome { report.reached, report.missing, nullptr, long(std::max(report.peakKb, peakWhenStopped)), decoding.limits,
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                + std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec)) };
        // A killed or failing decoder gives no image, even if it had reported one.
        if (report.result == decoder::kImage && endedCleanly)
            outcome.image = imageFromPixels(decoding.process.pixelFd(), report.width, report.height, faceSide);
        done[decoding.index] = std::move(outcome);
        return true;
    }
};

// No decoder starts until the first take.
DecoderBatch::DecoderBatch(const std::string& libraryPath, const std::vector<std::string>& fileNames, int faceSide)
    : state_(new State { libraryPath, fileNames, faceSide })
{
}

// Images never taken are freed here; the DecoderProcess destructors in running kill and reap the
// decoders that are still running.
DecoderBatch::~DecoderBatch()
{
    for (std::optional<DecoderOutcome>& outcome : state_->done) {
        if (outcome && outcome->image)
            freeDibImage(outcome->image);
    }
}

// The loop ends because each index is either recorded at a failed spawn or stays in running until
// finished records it.
DecoderOutcome DecoderBatch::take(size_t index)
{
    State& state = *state_;
    while (!state.done[index]) {
        state.startMore();
        if (state.running.empty())
            continue;
        state.letWaitingGoOn();
        state.waitForNews();
        std::erase_if(state.running, [&](Decoding& decoding) { return state.finished(decoding); });
    }
    DecoderOutcome outcome = std::move(*state.done[index]);
    // Cleared so that the destructor does not free the caller's image; taking the same index again
    // returns at once with no image.
    state.done[index]->image = nullptr;
    return outcome;
}

// take(0) may finish later files as well; their outcomes wait in done.
std::vector<DecoderOutcome> runDecoders(const std::string& libraryPath, const std::vector<std::string>& fileNames, int faceSide)
{
    DecoderBatch batch(libraryPath, fileNames, faceSide);
    std::vector<DecoderOutcome> outcomes;
    for (size_t i = 0; i < fileNames.size(); ++i)
        outcomes.push_back(batch.take(i));
    return outcomes;
}

void setDecoderLimits(const DecoderLimits& limits) { limitsForTests = limits; }
void setDecoderLimits(std::nullopt_t) { limitsForTests.reset(); }
void setDecoderProgram(const std::optional<std::string>& path) { programForTests = path; }
// Counts successful spawns of all batches since the process began.
size_t decodersStarted() { return startedSoFar; }

} // namespace vextora
