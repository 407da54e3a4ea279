#include "imaging/bmp_writer.h"

#include "imaging/pixel_rows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

namespace vextora {

namespace {

constexpr uint32_t kHeaderSize = 54;
constexpr uint32_t kPixelsPerMetre = 2880; // about 73 pixels per inch
constexpr size_t kWriteChunk = size_t(1) << 20;

std::array<uint8_t, kHeaderSize> bmpHeader(int width, int height, uint32_t fileSize)
{
    std::array<uint8_t, kHeaderSize> header {}; // the fields not set here are 0
    header[0] = 'B', header[1] = 'M';            // bfType
    writeLe32(&header[2], fileSize);             // bfSize
    writeLe32(&header[10], kHeaderSize);         // bfOffBits
    writeLe32(&header[14], 40);                  // biSize
    writeLe32(&header[18], uint32_t(width));     // biWidth
    writeLe32(&header[22], uint32_t(height));    // biHeight: positive, rows stored bottom-up
    writeLe16(&header[26], 1);                   // biPlanes
    writeLe16(&header[28], 24);                  // biBitCount
    writeLe32(&header[30], kBiRgb);              // biCompression
    writeLe32(&header[38], kPixelsPerMetre);     // biXPelsPerMeter
    writeLe32(&header[42], kPixelsPerMetre);     // biYPelsPerMeter
    return header;
}

// Clamps both ends to 0..size - 1 and orders them; false when they meet.
bool orderedSpan(int& first, int& last, int size)
{
    first = std::clamp(first, 0, size - 1);
    last = std::clamp(last, 0, size - 1);
    if (last < first)
        std::swap(first, last);
    return first != last;
}

bool writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

// The file a name ends up at once symbolic links are followed; the file
// itself may not exist yet. A loop of links is left for the open to refuse.
std::string followLinks(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        std::string target(4096, '\0');
        ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || size_t(length) == target.size())
            return path;
        target.resize(size_t(length));
        size_t slash = path.rfind('/');
        if (target[0] != '/' && slash != std::string::npos)
            target = path.substr(0, slash + 1) + target;
        path = std::move(target);
    }
    return path;
}

std::string directoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new empty file in the directory, or -1. O_EXCL makes each name ours alone.
int createScratchFile(const std::string& directory, mode_t mode, std::string& scratchPath)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        scratchPath = directory + "/.vextora-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-"
            + std::to_string(ticks % 1000000) + ".tmp";
        int fd = open(scratchPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Where the bytes go. A regular file (or a new one) is replaced only once
// the whole new file is written and flushed, so a full disk or a failed
// write never leaves a truncated file in its place. What exists and is not
// a plain file (a device, a pipe, a file with other hard links) is written
// in place; so is a file whose folder won't take a new file beside it.
class BmpOutput {
public:
    bool open(const std::string& fileName)
    {
        finalPath_ = followLinks(fileName);
        struct stat status;
        bool exists = stat(finalPath_.c_str(), &status) == 0;
        if (exists && (!S_ISREG(status.st_mode) || status.st_nlink > 1))
            return openInPlace(fileName);
        if (exists) {
            // The right to write the file itself decides, as with a plain open.
            int probe = ::open(finalPath_.c_str(), O_WRONLY | O_CLOEXEC);
            if (probe < 0)
                return false;
            ::close(probe);
        }
        fd_ = createScratchFile(directoryOf(finalPath_), exists ? S_IRUSR | S_IWUSR : 0666, scratchPath_);
        if (fd_ < 0)
            return openInPlace(fileName);
        if (exists && fchmod(fd_, status.st_mode & 07777) != 0) {
            discard();
            return openInPlace(fileName);
        }
        return true;
    }

    bool write(const uint8_t* data, size_t size) { return writeAll(fd_, data, size); }

    // Flushes and closes; the new file takes the target's place only if all went well.
    bool finish(bool written)
    {
        if (scratchPath_.empty()) {
            bool closed = ::close(std::exchange(fd_, -1)) == 0;
            return written && closed;
        }
        bool complete = written && fsync(fd_) == 0;
        complete = ::close(std::exchange(fd_, -1)) == 0 && complete;
        if (complete && rename(scratchPath_.c_str(), finalPath_.c_str()) == 0)
            return true;
        unlink(scratchPath_.c_str());
        return false;
    }

private:
    bool openInPlace(const std::string& fileName)
    {
        scratchPath_.clear();
        fd_ = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        return fd_ >= 0;
    }

    void discard()
    {
        ::close(std::exchange(fd_, -1));
        unlink(scratchPath_.c_str());
    }

    std::string finalPath_;
    std::string scratchPath_;
    int fd_ = -1;
};

} // namespace

int writeDibBmp(const DibImage* image, const std::string& fileName, int x1, int y1, int x2, int y2)
{
    // The region is settled before the file is touched: a refusal changes nothing.
    if (!orderedSpan(x1, x2, image->width) || !orderedSpan(y1, y2, image->height))
        return 1;
    const int width = x2 - x1 + 1;
    const int height = y2 - y1 + 1;
    const size_t pixelBytes = size_t(3) * size_t(width);
    const size_t rowBytes = size_t(dibBytesPerLine(width));
    const uint64_t fileSize = kHeaderSize + uint64_t(rowBytes) * uint64_t(height);
    if (fileSize > UINT32_MAX || fileName.empty()) // bfSize has 32 bits
        return 1;

    BmpOutput output;
    if (!output.open(fileName))
        return 1;

    // Whole rows gathered into large writes; each row's padding stays zero.
    const size_t rowsPerChunk = std::max<size_t>(1, kWriteChunk / rowBytes);
    std::vector<uint8_t> chunk(std::min<size_t>(rowsPerChunk, size_t(height)) * rowBytes, 0);
    const auto header = bmpHeader(width, height, uint32_t(fileSize));
    bool written = output.write(header.data(), header.size());
    size_t filled = 0;
    for (int y = y2; y >= y1 && written; --y) {
        std::memcpy(&chunk[filled], dibRow(*image, y) + 3 * size_t(x1), pixelBytes);
        filled += rowBytes;
        if (filled == chunk.size() || y == y1) {
            written = output.write(chunk.data(), filled);
            filled = 0;
        }
    }
    return output.finish(written) ? 0 : 1;
}

} // namespace vextora
