#include "imaging/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

namespace vextora {

namespace {

// A pipe or device that takes no byte for this long is given up.
constexpr int kLongestStallMs = 5000;

// Symbolic links as the kernel allows them in one path.
constexpr int kMostLinks = 40;

// While it lives, a write to a pipe whose reader has gone fails with EPIPE
// instead of ending the program with SIGPIPE; the signal that write raised
// is taken back, one that was already waiting is left alone.
class BrokenPipeHold {
public:
    BrokenPipeHold()
    {
        sigemptyset(&pipeSignal_);
        sigaddset(&pipeSignal_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeSignal_, &previous_);
    }

    ~BrokenPipeHold()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now {};
            while (sigtimedwait(&pipeSignal_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

    BrokenPipeHold(const BrokenPipeHold&) = delete;
    BrokenPipeHold& operator=(const BrokenPipeHold&) = delete;

private:
    sigset_t pipeSignal_;
    sigset_t previous_;
    bool wasPending_ = false;
};

bool writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written > 0) {
            data += written;
            size -= size_t(written);
        } else if (written < 0 && errno == EAGAIN) { // a pipe or device opened without blocking, full for now
            pollfd ready { fd, POLLOUT, 0 };
            const int events = poll(&ready, 1, kLongestStallMs);
            if (events == 0 || (events < 0 && errno != EINTR))
                return false;
        } else if (!(written < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

// The file a name ends up at once symbolic links are followed; the file
// itself may not exist yet.
std::string followLinks(std::string path)
{
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        std::string target(4096, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || size_t(length) == target.size())
            return path;
        target.resize(size_t(length));
        const size_t slash = path.rfind('/');
        if (target[0] != '/' && slash != std::string::npos)
            target = path.substr(0, slash + 1) + target;
        path = std::move(target);
    }
    return path;
}

std::string directoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name in the directory that no file has yet, for `attempt`.
std::string scratchName(const std::string& directory, int attempt)
{
    static unsigned counter = 0;
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return directory + "/.vextora-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-"
        + std::to_string((ticks + attempt) % 1000000) + ".tmp";
}

// The errors of a file system that can't reserve space ahead; anything else
// (a full disk, a quota, the file size limit) means the bytes won't fit.
bool cannotReserve(int error)
{
    return error == EOPNOTSUPP || error == ENOSYS || error == EBADF || error == EINVAL || error == ENODEV || error == ESPIPE;
}

} // namespace

OutputFile::~OutputFile()
{
    if (finished_)
        return;
    fd_.reset();
    if (!scratchPath_.empty())
        unlink(scratchPath_.c_str());
    if (createdInPlace_)
        unlink(finalPath_.c_str());
}

bool OutputFile::open(const std::string& fileName, uint64_t size)
{
    size_ = size;
    struct stat status;
    if (stat(fileName.c_str(), &status) != 0 && errno == ELOOP)
        return false; // as a plain open would: no file is made in the loop's place
    finalPath_ = followLinks(fileName);
    const bool exists = stat(finalPath_.c_str(), &status) == 0;
    if (exists && (!S_ISREG(status.st_mode) || status.st_nlink > 1))
        return openInPlace(finalPath_);
    if (exists) {
        // The right to write the file itself decides, as with a plain open.
        UniqueFd probe(::open(finalPath_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (!probe)
            return false;
    }
    replacing_ = exists;
    if (openBeside(directoryOf(finalPath_), exists ? S_IRUSR | S_IWUSR : 0666)) {
        if (!exists || fchmod(fd_.get(), status.st_mode & 07777) == 0)
            return true;
        fd_.reset();
        if (!scratchPath_.empty())
            unlink(scratchPath_.c_str());
        scratchPath_.clear();
    }
    return openInPlace(finalPath_);
}

bool OutputFile::openBeside(const std::string& directory, mode_t mode)
{
    // Unnamed first: should the program die before it is complete, the system takes it away.
    UniqueFd unnamed(::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (unnamed && access(("/proc/self/fd/" + std::to_string(unnamed.get())).c_str(), F_OK) == 0) {
        placement_ = Placement::Unnamed;
        fd_ = std::move(unnamed);
        return true;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string path = scratchName(directory, attempt);
        UniqueFd scratch(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (scratch) {
            placement_ = Placement::Scratch;
            fd_ = std::move(scratch);
            scratchPath_ = std::move(path);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool OutputFile::openInPlace(const std::string& path)
{
    placement_ = Placement::InPlace;
    struct stat status;
    const bool exists = stat(path.c_str(), &status) == 0;
    // A pipe is opened for writing only and without blocking: one without a
    // reader then fails at once. A file is opened for reading too, so that
    // a file system that can't reserve space natively can have it done by
    // touching its blocks.
    const int common = O_NONBLOCK | O_CLOEXEC;
    if (exists && !S_ISREG(status.st_mode)) {
        fd_.reset(::open(path.c_str(), O_WRONLY | common));
    } else {
        const int create = exists ? 0 : O_CREAT | O_EXCL;
        fd_.reset(::open(path.c_str(), O_RDWR | create | common, 0666));
        if (!fd_ && errno == EACCES)
            fd_.reset(::open(path.c_str(), O_WRONLY | create | common, 0666));
        createdInPlace_ = bool(fd_) && !exists;
    }
    if (!fd_ || fstat(fd_.get(), &status) != 0)
        return false;
    regular_ = S_ISREG(status.st_mode);
    if (!regular_)
        return true;
    // The whole new size first: a disk too full for it fails here, before
    // the old file has changed.
    const int error = posix_fallocate(fd_.get(), 0, off_t(size_));
    if (error != 0 && !cannotReserve(error)) {
        [[maybe_unused]] const int restored = ftruncate(fd_.get(), status.st_size); // the reservation may have lengthened it
        return false;
    }
    return true;
}

bool OutputFile::write(const uint8_t* data, size_t size)
{
    BrokenPipeHold hold;
    return writeAll(fd_.get(), data, size);
}

bool OutputFile::finish()
{
    if (placement_ == Placement::InPlace) {
        bool complete = !regular_ || ftruncate(fd_.get(), off_t(size_)) == 0; // a longer old file is cut
        complete = ::close(fd_.release()) == 0 && complete;
        finished_ = complete;
        return complete;
    }
    if (fsync(fd_.get()) != 0)
        return false;
    if (placement_ == Placement::Scratch) {
        if (::close(fd_.release()) != 0 || rename(scratchPath_.c_str(), finalPath_.c_str()) != 0)
            return false;
        scratchPath_.clear();
        finished_ = true;
        return true;
    }
    if (!putInPlace())
        return false;
    finished_ = ::close(fd_.release()) == 0;
    return finished_;
}

// The unnamed file gets the name: linked in directly when the name is free,
// else linked under a scratch name and renamed over the old file in one step.
bool OutputFile::putInPlace()
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    if (!replacing_) {
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, finalPath_.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    const std::string directory = directoryOf(finalPath_);
    for (int attempt = 0; attempt < 16 && scratchPath_.empty(); ++attempt) {
        std::string path = scratchName(directory, attempt);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            scratchPath_ = std::move(path);
        else if (errno != EEXIST)
            return false;
    }
    if (scratchPath_.empty() || rename(scratchPath_.c_str(), finalPath_.c_str()) != 0)
        return false;
    scratchPath_.clear();
    return true;
}

} // namespace vextora
