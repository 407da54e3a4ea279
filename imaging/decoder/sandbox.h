// The decoder's confinement, entered before it opens the picture library:
// resource limits, death with the program, no core file, no capabilities, no
// thread, file reads confined where the kernel offers Landlock, and a
// system-call filter that leaves it nothing to write but the descriptors it
// was given (report pipe, pixel memfd, /dev/null) and no way to reach another
// process: no signal, no limit, no descriptor owner outside itself.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace vextora::decoder {

struct Limits {
    uint64_t addressSpaceBytes;
    unsigned cpuSeconds;
};

// False when the decoder must not go on: its parent is gone or a limit or
// the filter can't be set.
bool enterSandbox(pid_t expectedParent, const Limits& limits, const std::string& pictureName, const std::string& libraryPath);

} // namespace vextora::decoder
