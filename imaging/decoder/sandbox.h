// The decoder's confinement, entered before it touches the picture: resource
// limits, death with the program, no core file, and a system-call filter that
// leaves it nothing to write but the descriptors it was given (report pipe,
// pixel memfd, /dev/null). Files can still be opened, read-only.
#pragma once

#include <cstdint>
#include <sys/types.h>

namespace vextora::decoder {

struct Limits {
    uint64_t addressSpaceBytes;
    unsigned cpuSeconds;
};

// False when the decoder must not go on: its parent is gone or a limit or
// the filter can't be set.
bool enterSandbox(pid_t expectedParent, const Limits& limits);

} // namespace vextora::decoder
