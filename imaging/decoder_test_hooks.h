// For tests only: the decoders' limits and program set from outside, and how
// many decoders this process has started. The program never includes this.
#pragma once

#include "imaging/decoder_client.h"

#include <cstddef>
#include <optional>
#include <string>

namespace vextora {

// 4 GiB of address space holds the largest picture we accept at 16 bits a
// channel together with its 24-bit image and the libraries; 20 seconds decode
// it many times over.
inline constexpr DecoderLimits kDefaultDecoderLimits { std::chrono::seconds(20), 20, uint64_t { 4 } << 30 };

// Tighter limits make a hostile picture cost less time.
void setDecoderLimits(const DecoderLimits& limits);

// Another file in place of the decoder beside the program; nullopt goes back to that one.
void setDecoderProgram(const std::optional<std::string>& path);

// Decoders started by this process so far, whatever became of them.
size_t decodersStarted();

} // namespace vextora
