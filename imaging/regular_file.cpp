/*
 * Opens the name without blocking and refuses anything fstat does not report as a regular file. It
 * then reads the smaller of the file's size and the limit into one buffer, looping over short and
 * interrupted reads.
 */
#include "imaging/regular_file.h"

#include "imaging/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace vextora {

RegularFileBytes readRegularFile(const std::string& fileName, uint64_t longest)
{
    RegularFileBytes result;
    const UniqueFd fd(open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!fd || fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        result.failure = RegularFileBytes::Failure::Open;
        return result;
    }
    const size_t wanted = size_t(std::min<uint64_t>(uint64_t(status.st_size), longest));
    // At least one byte is allocated, so an empty file still gets a buffer. With nothrow, a failed
    // allocation becomes a Read failure instead of an exception.
    result.bytes.reset(new (std::nothrow) uint8_t[std::max<size_t>(wanted, 1)]);
    if (!result.bytes) {
        result.failure = RegularFileBytes::Failure::Read;
        return result;
    }
    while (result.size < wanted) {
        const ssize_t got = read(fd.get(), result.bytes.get() + result.size, wanted - result.size);
        if (got == 0)
            break; // the file got shorter since fstat: what is there counts
        if (got < 0 && errno != EINTR) {
            result.failure = RegularFileBytes::Failure::Read;
            return result;
        }
        // An interrupted read returns -1, which adds nothing here, and the loop retries.
        result.size += size_t(std::max<ssize_t>(got, 0));
    }
    return result;
}

} // namespace vextora
