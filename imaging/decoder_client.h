// Picture files are decoded in decoder processes of ours, never in the
// program: the executable found at VEXTORA_DECODER_FROM_PROGRAM from the
// running program's own directory. Each decoder is started with posix_spawn
// under an address-space limit and a system-call filter, reads the picture's
// header and waits; it decodes once the processors and the memory allow
// (decoder_budget.h), within time limits that grow with the picture, and
// hands its pixels back through a memfd that the program reads once into the
// new image. Several run side by side; the program's thread only polls their
// pipes. A batch's decoders are all stopped and reaped by the time it goes.
#pragma once

#include "imaging/decoder_protocol.h"
#include "imaging/dib_image.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vextora {

struct DecoderLimits {
    std::chrono::milliseconds wallTime; // from the moment it may decode; then it is killed
    unsigned cpuSeconds;
    uint64_t addressSpaceBytes;
};

struct DecoderOutcome {
    std::vector<decoder::Function> reached; // library functions in the order the decoder first reached them
    std::optional<decoder::Function> missing; // one the library lacks; the decoder stopped there
    DibImage* image = nullptr; // owned by the caller; nullptr when the decoder gave no picture
    long peakResidentKb = 0; // the decoder's own largest resident memory; 0 when it crashed before telling
    DecoderLimits limits {}; // what it decoded within (its header pass's limits if it got no further)
    std::chrono::milliseconds cpuTime {}; // what it used, its own and its threads'
};

// The decoder program this process starts; empty when the program's own
// path can't be read (never a name the working directory could answer).
const std::string& decoderProgram();

// One decoder per file, as many at once as the processors and the memory
// allow, started in the order of the names. With a face side each image is
// the picture scaled to side x side, else the picture as it is. A decoder
// that can't be started, crashes, runs past its limits or reports nonsense
// gives an outcome without an image.
class DecoderBatch {
public:
    DecoderBatch(const std::string& libraryPath, const std::vector<std::string>& fileNames, int faceSide = 0);
    ~DecoderBatch(); // decoders still running are killed and reaped
    DecoderBatch(const DecoderBatch&) = delete;
    DecoderBatch& operator=(const DecoderBatch&) = delete;

    // Runs the decoders until file `index` is done; its outcome, which
    // passes to the caller (ask for each index once).
    DecoderOutcome take(size_t index);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Every outcome, in the order of the names.
std::vector<DecoderOutcome> runDecoders(const std::string& libraryPath, const std::vector<std::string>& fileNames, int faceSide = 0);

} // namespace vextora
