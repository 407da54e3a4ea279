// Picture files are decoded in decoder processes of ours, never in the
// program: the executable "vextora2-decoder" in the running program's own
// directory (the build puts it beside the program and links it beside the
// test programs and benchmarks). Each decoder is started with posix_spawn,
// gets a time limit, an address-space limit and a system-call filter, and
// hands its pixels back through a memfd that the program reads once into the
// new image. Several run side by side; the program's thread only polls their
// pipes. Every decoder started is waited for before runDecoders returns.
#pragma once

#include "imaging/decoder_protocol.h"
#include "imaging/dib_image.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vextora {

struct DecoderLimits {
    std::chrono::milliseconds wallTime; // from the decoder's start; then it is killed
    unsigned cpuSeconds;
    uint64_t addressSpaceBytes;
};

// 4 GiB of address space holds the largest picture we accept at 16 bits a
// channel together with its 24-bit image and the libraries; 20 seconds decode
// it many times over.
inline constexpr DecoderLimits kDefaultDecoderLimits { std::chrono::seconds(20), 20, uint64_t { 4 } << 30 };

// For tests: tighter limits make a hostile picture cost less time.
void setDecoderLimits(const DecoderLimits& limits);

struct DecoderOutcome {
    std::vector<decoder::Function> reached; // library functions in the order the decoder first reached them
    std::optional<decoder::Function> missing; // one the library lacks; the decoder stopped there
    DibImage* image = nullptr; // owned by the caller; nullptr when the decoder gave no picture
    long peakResidentKb = 0; // the decoder's largest resident memory, as the system measured it
};

// One decoder per file, as many at once as the processors and the memory
// allow; outcomes in the order of the names. A decoder that can't be
// started, crashes, runs past its limits or reports nonsense gives an outcome
// without an image.
std::vector<DecoderOutcome> runDecoders(const std::string& libraryPath, const std::vector<std::string>& fileNames);

} // namespace vextora
