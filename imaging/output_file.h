// A file being written under a name, such that no way out of the write, a
// failed one or the program killed half-way included, leaves a broken file in
// the name's place or a stray file beside it.
//
// A regular file (or a name that doesn't exist yet) is written into a new,
// unnamed file in the same folder (O_TMPFILE; where the file system can't, a
// hidden scratch file), flushed, and only then put in the name's place; the
// old file's permission bits carry over. What exists and can't be replaced
// that way is written in place: a device or a pipe, a file with other hard
// links, a file whose folder takes no new file; a file written in place gets
// its whole new size reserved before its first byte changes, so a full disk
// leaves it as it was. Nothing here ever waits on a pipe without a reader or
// one that stops reading. Symbolic links are followed; a loop of them is
// refused like a plain open would refuse it.
#pragma once

#include "imaging/unique_fd.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vextora {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Unless finish() succeeded, removes whatever it made.
    ~OutputFile();

    // Ready to take `size` bytes for the name; false when the name can't be
    // written (nothing is then changed).
    bool open(const std::string& fileName, uint64_t size);

    bool write(const uint8_t* data, size_t size);

    // Flushes and puts the file in the name's place; false when anything
    // failed, the old file then untouched wherever it could be kept.
    bool finish();

private:
    enum class Placement { Unnamed, Scratch, InPlace };

    bool openBeside(const std::string& directory, mode_t mode);
    bool openInPlace(const std::string& fileName);
    bool putInPlace();

    Placement placement_ = Placement::InPlace;
    UniqueFd fd_;
    std::string finalPath_; // the name with its links followed
    std::string scratchPath_; // a named scratch file of ours, until it is renamed
    uint64_t size_ = 0;
    bool replacing_ = false; // a file of the name existed when we began
    bool regular_ = false; // written in place into a regular file
    bool createdInPlace_ = false;
    bool finished_ = false;
};

} // namespace vextora
