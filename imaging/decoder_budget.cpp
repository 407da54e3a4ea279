#include "imaging/decoder_budget.h"

#include "imaging/picture_limits.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace vextora {

namespace {

// Measured peaks (the decoder's own VmHWM) at 1, 12, 48 and 256 megapixels:
// the library's bitmap, plus for JPEG libjpeg's whole-picture coefficient
// buffers (2 bytes per sample in a progressive file without chroma
// subsampling) or the rotated copy of an EXIF orientation, for TIFF a
// 32-bit raster, for a picture that isn't 24-bit the whole picture converted
// before it is scaled, and the result. About 12 MB for the libraries.
constexpr int kFormatJpeg = 2;
constexpr int kFormatTiff = 18;
constexpr int kFormatPng = 13;
constexpr int kFormatBmp = 0;
constexpr uint64_t kDecoderBaseBytes = uint64_t { 12 } << 20;
constexpr uint64_t kJpegExtraBytesPerPixel = 6;
constexpr uint64_t kTiffExtraBytesPerPixel = 4;
constexpr uint64_t kOtherExtraBytesPerPixel = 4; // formats not measured: room for a copy of their own
// A picture whose size its header doesn't give: as if it were this large,
// twice a photo, so that a file that only spins the library (a damaged PICT
// does) holds its decoder for seconds, not a minute.
constexpr uint64_t kUnknownSizePixels = 24ULL << 20;
constexpr uint64_t kAddressSpaceBytes = uint64_t { 4 } << 30;

// CPU time: a start, then twice the rate of the slowest decode measured (a
// progressive JPEG of noise at quality 95 without chroma subsampling: 0.15 s
// a megapixel on a busy machine).
constexpr double kBaseCpuSeconds = 2.0;
constexpr double kCpuSecondsPerMegapixel = 0.3;
// The wall clock runs on while others share the processors.
constexpr unsigned kWallTimePerCpuTime = 3;

uint64_t extraBytesPerPixel(int format)
{
    switch (format) {
    case kFormatJpeg: return kJpegExtraBytesPerPixel;
    case kFormatTiff: return kTiffExtraBytesPerPixel;
    case kFormatPng: case kFormatBmp: return 0;
    default: return kOtherExtraBytesPerPixel;
    }
}

uint64_t availableMemoryBytes()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    uint64_t kb = 0;
    while (meminfo >> name >> kb) {
        if (name == "MemAvailable:")
            return kb << 10;
        meminfo.ignore(64, '\n');
    }
    return 0;
}

} // namespace

DecoderBudget currentDecoderBudget()
{
    cpu_set_t cpus;
    long processors = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : sysconf(_SC_NPROCESSORS_ONLN);
    return { availableMemoryBytes() / 2, size_t(std::max(1L, processors)) };
}

uint64_t decoderPeakEstimate(const PictureHeader& header, int faceSide)
{
    const bool known = header.sizeKnown();
    const uint64_t pixels = known ? uint64_t(header.width) * header.height : kUnknownSizePixels;
    const uint32_t bitsPerPixel = known ? header.bitsPerPixel : 32;
    uint64_t bytes = kDecoderBaseBytes + pixels * bitsPerPixel / 8 + pixels * (known ? extraBytesPerPixel(header.format) : kTiffExtraBytesPerPixel);
    if (faceSide > 0)
        bytes += uint64_t(faceSide) * uint64_t(faceSide) * 3 + (bitsPerPixel != 24 ? pixels * 3 : 0);
    else
        bytes += pixels * 3;
    return bytes;
}

DecoderLimits decoderLimitsFor(const PictureHeader& header)
{
    const uint64_t pixels = header.sizeKnown() ? std::min<uint64_t>(uint64_t(header.width) * header.height, kMaxPicturePixels) : kUnknownSizePixels;
    const unsigned cpuSeconds = unsigned(std::ceil(kBaseCpuSeconds + kCpuSecondsPerMegapixel * double(pixels) / 1e6));
    return { std::chrono::seconds(kWallTimePerCpuTime * cpuSeconds), cpuSeconds, kAddressSpaceBytes };
}

DecoderLimits largestPictureLimits()
{
    return decoderLimitsFor({ uint32_t(kMaxPicturePixels >> 14), 1 << 14 });
}

size_t decodersToStart(std::span<const uint64_t> waitingPeaks, uint64_t committedBytes, size_t decoding, const DecoderBudget& budget)
{
    size_t starting = 0;
    for (uint64_t peak : waitingPeaks) {
        const size_t together = decoding + starting;
        if (together >= budget.processors || (together > 0 && committedBytes + peak > budget.memoryBytes))
            break;
        committedBytes += peak;
        ++starting;
    }
    return starting;
}

} // namespace vextora
