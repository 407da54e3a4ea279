// Icons out of Windows executables (PE32 and PE32+): the first RT_GROUP_ICON
// of the resources, and from it the 16 x 16 image of the best colour depth
// (or the nearest size, scaled to 16 x 16). Icon images in the classic DIB
// form (1, 4, 8, 24 or 32 bits, XOR pixels and AND mask) decode; PNG images
// don't. The bytes are untrusted: every offset and size is checked first.
#pragma once

#include "toolkit/backend.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vextora {

std::optional<IconImage> readSmallIconFromPe(const uint8_t* data, size_t size);

// One icon image as stored in a RT_ICON resource (or an .ico file's entry).
std::optional<IconImage> decodeIconDib(const uint8_t* data, size_t size);

} // namespace vextora
