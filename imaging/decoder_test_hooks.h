// For tests only: the decoders' limits and program set from outside, and how
// many decoders this process has started. The program never includes this.
#pragma once

#include "imaging/decoder_client.h"

#include <cstddef>
#include <optional>
#include <string>

namespace vextora {

// The same limits for every decoder, its header pass included, in place of
// limits that grow with each picture (nullopt goes back to those): tighter
// limits make a hostile picture cost less time.
void setDecoderLimits(const DecoderLimits& limits);
void setDecoderLimits(std::nullopt_t);

// Another file in place of the decoder beside the program; nullopt goes back to that one.
void setDecoderProgram(const std::optional<std::string>& path);

// Decoders started by this process so far, whatever became of them.
size_t decodersStarted();

} // namespace vextora
