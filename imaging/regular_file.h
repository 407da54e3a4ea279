// Reading a whole file that must be a regular one. The name is opened without
// blocking, so a named pipe or a device in its place is refused at once
// instead of holding the caller until someone writes to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vextora {

struct RegularFileBytes {
    enum class Failure { None, Open, Read };
    Failure failure = Failure::None; // Open also for what is not a regular file
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
};

// The file's bytes, at most `longest` of them.
RegularFileBytes readRegularFile(const std::string& fileName, uint64_t longest);

} // namespace vextora
