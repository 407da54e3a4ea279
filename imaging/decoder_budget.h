// How many decoders may decode at once, and within what limits: decided per
// picture from what its decoder's header pass learned. At most one decoder
// per processor decodes, and together they are expected to stay under half
// of the memory the system has available; each has time limits that grow
// with its picture's size.
#pragma once

#include "imaging/decoder_client.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace vextora {

struct PictureHeader {
    uint32_t width = 0, height = 0; // both 0: the header pass couldn't tell
    int format = -1; // the picture library's format code
    uint32_t bitsPerPixel = 0;
    bool sizeKnown() const { return width > 0 && height > 0; }
};

struct DecoderBudget {
    uint64_t memoryBytes;
    size_t processors;
};

// Half of MemAvailable, and the processors this process may run on.
DecoderBudget currentDecoderBudget();

// The largest resident memory a decoder of this picture is expected to reach.
uint64_t decoderPeakEstimate(const PictureHeader& header, int faceSide);

// Time limits for decoding this picture, from the moment it may go on: a few
// seconds for a photo, a minute or more for the largest picture accepted; a
// picture of unknown size gets limits in between, which also hold for every
// header pass.
DecoderLimits decoderLimitsFor(const PictureHeader& header);

// The limits of the largest picture accepted: a decoder starts with them,
// to be lowered once its picture is known.
DecoderLimits largestPictureLimits();

// A header pass reads a few bytes: one that takes longer is not waited for.
inline constexpr std::chrono::seconds kHeaderPassTime { 5 };

// How many of the decoders waiting after their header pass, in their order,
// may decode now beside `decoding` others expected to use `committedBytes`.
// One may always go when none decodes, however large its picture.
size_t decodersToStart(std::span<const uint64_t> waitingPeaks, uint64_t committedBytes, size_t decoding, const DecoderBudget& budget);

} // namespace vextora
