// The picture decoder: one picture file in, its 24-bit pixels out through the
// memfd the program handed over, as they are or scaled to a face. It runs the loader's algorithm on the
// picture library inside the sandbox, telling the program each library
// function it reaches, so that the program binds the same ones in its own
// process. A crash, a hang or a failed allocation here costs only this
// process.
#include "imaging/bmp_reader.h"
#include "imaging/decoder/library_image_types.h"
#include "imaging/decoder/library_threads.h"
#include "imaging/decoder/sandbox.h"
#include "imaging/decoder_protocol.h"
#include "imaging/dib_conversion.h"
#include "imaging/dib_kit.h"
#include "imaging/picture_limits.h"
#include "imaging/pixel_rows.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using namespace vextora;
using namespace vextora::decoder;

namespace {

// The picture library's own numbers.
constexpr int kFormatUnknown = -1;
constexpr int kFormatBmp = 0;
constexpr int kFormatJpeg = 2;
constexpr int kJpegExifRotate = 0x0008; // apply the EXIF orientation while loading
constexpr int kLoadNoPixels = 0x8000;   // read the header only

struct FiBitmap;

void sendReport(const void* bytes, size_t size)
{
    auto* next = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        ssize_t written = write(STDOUT_FILENO, next, size);
        if (written <= 0)
            _exit(1);
        next += written;
        size -= size_t(written);
    }
}

void sendEvent(char kind, Function function)
{
    const char event[2] = { kind, char(function) };
    sendReport(event, sizeof event);
}

template <typename... Numbers>
void sendMessage(char kind, Numbers... numbers)
{
    uint8_t message[1 + 4 * sizeof...(numbers)] = { uint8_t(kind) };
    size_t at = 1;
    ((writeLe32(message + at, uint32_t(numbers)), at += 4), ...);
    sendReport(message, sizeof message);
}

// /proc/self/status, opened before the sandbox. The system's own peak figure
// for a spawned process would hold the program's memory from before the exec.
int ownStatus = -1;

uint32_t ownPeakKb()
{
    char text[4096];
    ssize_t got = pread(ownStatus, text, sizeof text - 1, 0);
    if (got <= 0)
        return 0;
    text[got] = '\0';
    const char* line = std::strstr(text, "VmHWM:");
    return line ? uint32_t(std::strtoul(line + 6, nullptr, 10)) : 0;
}

// The library's functions, each bound at its first use and reported then.
class PictureLibrary {
public:
    explicit PictureLibrary(void* handle) : handle_(handle) {}

    template <typename Signature>
    Signature* reach(Function function)
    {
        auto index = size_t(function);
        if (!reached_[index]) {
            reached_[index] = true;
            sendEvent(kReached, function);
            bound_[index] = dlsym(handle_, functionName(function));
        }
        if (!bound_[index]) {
            sendEvent(kMissing, function);
            _exit(0);
        }
        return reinterpret_cast<Signature*>(bound_[index]);
    }

    // A function the loader's algorithm doesn't name: bound silently, nullptr if absent.
    template <typename Signature>
    Signature* extra(const char* name) { return reinterpret_cast<Signature*>(dlsym(handle_, name)); }

private:
    void* handle_;
    std::array<bool, kFunctionCount> reached_ {};
    std::array<void*, kFunctionCount> bound_ {};
};

bool sampleTypeOf(int imageType, DibSampleType& sampleType)
{
    const std::optional<ImageTypeReading> reading = readingOfImageType(imageType);
    if (reading)
        sampleType = reading->samples;
    return reading.has_value();
}

// One-channel samples (signed or 32-bit integers, floating point) the
// library itself scales into an 8-bit grey bitmap; the original is unloaded.
FiBitmap* toStandardType(PictureLibrary& library, FiBitmap* bitmap)
{
    auto convert = library.extra<FiBitmap*(FiBitmap*, int)>("FreeImage_ConvertToStandardType");
    FiBitmap* standard = convert ? convert(bitmap, 1) : nullptr; // 1: scaled linearly
    library.reach<void(FiBitmap*)>(Function::Unload)(bitmap);
    return standard;
}

// What allocDibImage accepts, further capped so that no picture the program
// refuses anyway is handed over.
bool imageCanBeMade(unsigned width, unsigned height)
{
    return width >= 1 && height >= 1 && width <= (INT_MAX - 3) / 3 && height <= INT_MAX
        && uint64_t(width) * height <= uint64_t(kMaxPicturePixels);
}

// The image's pixels, in the memfd the program reads them from.
class PixelOutput {
public:
    bool open(unsigned width, unsigned height)
    {
        if (!imageCanBeMade(width, height))
            return false;
        int bytesPerLine = dibBytesPerLine(int(width));
        size_t bytesTotal = size_t(bytesPerLine) * height;
        if (ftruncate(kPixelFd, off_t(bytesTotal)) != 0)
            return false;
        void* bits = mmap(nullptr, bytesTotal, PROT_READ | PROT_WRITE, MAP_SHARED, kPixelFd, 0);
        if (bits == MAP_FAILED)
            return false;
        // Made writable in one go: page by page, the faults would cost more than the conversion.
        madvise(bits, bytesTotal, MADV_POPULATE_WRITE);
        image_ = DibImage { nullptr, static_cast<uint8_t*>(bits), int(width), int(height), bytesPerLine, bytesTotal, bytesPerLine - 3 * int(width) };
        return true;
    }

    DibImage& image() { return image_; }

    // Sends the result; the memfd holds the pixels from here on.
    [[noreturn]] void handOver()
    {
        sendMessage(kImage, ownPeakKb(), image_.width, image_.height);
        _exit(0);
    }

private:
    DibImage image_ {};
};

[[noreturn]] void handOverNothing()
{
    sendMessage(kNoImage, ownPeakKb());
    _exit(0);
}

// The program, told how large the picture is, decides when its pixels may be
// decoded (how many decode at once, and within what limits).
void waitForTurn(unsigned width, unsigned height, int format, unsigned bitsPerPixel)
{
    sendMessage(kHeader, width, height, format, bitsPerPixel);
    char answer = 0;
    while (read(STDIN_FILENO, &answer, 1) < 0 && errno == EINTR) {
    }
    if (answer != kGoOn)
        _exit(0);
}

struct PlainRows {
    const uint8_t* top;
    ptrdiff_t step;
};

// The library's pixels where they already are what the conversion would
// make of them: 24-bit rows without compression, of the picture's size.
std::optional<PlainRows> plainRows(const PackedDib& picture, unsigned width, unsigned height)
{
    if (picture.sampleType != DibSampleType::Standard || picture.info.size() < 40 || readLe32(picture.info.data()) < 40)
        return std::nullopt;
    const uint8_t* info = picture.info.data();
    const auto storedWidth = int32_t(readLe32(info + 4)), storedHeight = int32_t(readLe32(info + 8)); // biWidth, biHeight
    const int bitCount = readLe16(info + 14);                                                          // biBitCount
    const uint32_t compression = readLe32(info + 16);                                                 // biCompression
    const auto stride = ptrdiff_t(dibBytesPerLine(int(width)));
    if (bitCount != 24 || compression != kBiRgb || storedWidth != int64_t(width)
        || (storedHeight != int64_t(height) && storedHeight != -int64_t(height))
        || picture.bits.size() / size_t(stride) < height)
        return std::nullopt;
    if (storedHeight < 0)
        return PlainRows { picture.bits.data(), stride };
    return PlainRows { picture.bits.data() + (ptrdiff_t(height) - 1) * stride, -stride };
}

// The face, scaled from the library's own pixels where they can be read in
// place, else from the picture converted whole as the program would get it.
bool scaleToFace(const PackedDib& picture, unsigned width, unsigned height, DibImage& face)
{
    if (std::optional<PlainRows> rows = plainRows(picture, width, height)) {
        stretchRowsOntoImage(&face, rows->top, rows->step, int(width), int(height));
        return true;
    }
    DibImage* whole = allocDibImage(int(width), int(height));
    if (!whole)
        return false;
    // Whatever the conversion can't read stays black, as a refused transfer would leave it.
    convertDibPixels(picture, whole);
    stretchRowsOntoImage(&face, whole->bits, whole->bytesPerLine, whole->width, whole->height);
    freeDibImage(whole);
    return true;
}

// Our reader's picture, unless it had to mend the file: a broken file gives no image.
[[noreturn]] void handOverOwnBmp(const std::string& fileName, unsigned faceSide)
{
    bool repaired = false;
    DibImage* decoded = readBmpFile(fileName, nullptr, &repaired);
    PixelOutput output;
    if (!decoded || repaired || !output.open(faceSide ? faceSide : unsigned(decoded->width), faceSide ? faceSide : unsigned(decoded->height)))
        handOverNothing();
    if (faceSide)
        stretchRowsOntoImage(&output.image(), decoded->bits, decoded->bytesPerLine, decoded->width, decoded->height);
    else
        std::memcpy(output.image().bits, decoded->bits, decoded->bytesTotal);
    output.handOver();
}

struct HeaderProbe {
    bool known = false;
    int imageType = 0;
    unsigned width = 0, height = 0, bitsPerPixel = 0;
};

// The picture's type and size without its pixels, where the format's reader
// can: a hostile header claiming a huge picture then allocates nothing.
HeaderProbe probeHeader(PictureLibrary& library, int format, const char* name, int flags)
{
    auto supportsNoPixels = library.extra<int(int)>("FreeImage_FIFSupportsNoPixels");
    auto load = library.extra<FiBitmap*(int, const char*, int)>(functionName(Function::Load));
    auto imageType = library.extra<int(FiBitmap*)>(functionName(Function::GetImageType));
    auto width = library.extra<unsigned(FiBitmap*)>(functionName(Function::GetWidth));
    auto height = library.extra<unsigned(FiBitmap*)>(functionName(Function::GetHeight));
    auto unload = library.extra<void(FiBitmap*)>(functionName(Function::Unload));
    auto bitsPerPixel = library.extra<unsigned(FiBitmap*)>("FreeImage_GetBPP");
    if (!supportsNoPixels || !load || !imageType || !width || !height || !unload || !bitsPerPixel || !supportsNoPixels(format))
        return {};
    FiBitmap* header = load(format, name, flags | kLoadNoPixels);
    if (!header)
        return {};
    HeaderProbe probe { true, imageType(header), width(header), height(header), bitsPerPixel(header) };
    unload(header);
    return probe;
}

[[noreturn]] void decode(PictureLibrary& library, const std::string& fileName, unsigned faceSide)
{
    const char* name = fileName.c_str();
    int format = library.reach<int(const char*, int)>(Function::GetFileType)(name, 0);
    const bool bmpContents = format == kFormatBmp;
    if (format == kFormatUnknown)
        format = library.reach<int(const char*)>(Function::GetFifFromFilename)(name);
    if (format == kFormatUnknown)
        handOverNothing();
    // A photo stores how the camera was held; without this it would lie on its side.
    const int flags = format == kFormatJpeg ? kJpegExifRotate : 0;

    DibSampleType sampleType;
    HeaderProbe probe = probeHeader(library, format, name, flags);
    if (probe.known && (!sampleTypeOf(probe.imageType, sampleType) || !imageCanBeMade(probe.width, probe.height))) {
        // Refused before the pixels: the functions a full load would have reached.
        library.reach<void>(Function::Load);
        library.reach<void>(Function::GetImageType);
        if (sampleTypeOf(probe.imageType, sampleType)) {
            library.reach<void>(Function::GetWidth);
            library.reach<void>(Function::GetHeight);
        }
        library.reach<void>(Function::Unload);
        handOverNothing();
    }
    waitForTurn(probe.width, probe.height, format, probe.bitsPerPixel);

    FiBitmap* bitmap = library.reach<FiBitmap*(int, const char*, int)>(Function::Load)(format, name, flags);
    if (!bitmap) { // the library refuses V4 and V5 headers and some sound RLE files
        if (bmpContents)
            handOverOwnBmp(fileName, faceSide);
        handOverNothing();
    }
    auto unload = [&] { library.reach<void(FiBitmap*)>(Function::Unload)(bitmap); };
    if (bmpContents && bmpFileDeclares32BitBitFields(fileName)) { // the library reads their words with the default masks
        unload();
        handOverOwnBmp(fileName, faceSide);
    }
    const int imageType = library.reach<int(FiBitmap*)>(Function::GetImageType)(bitmap);
    if (!sampleTypeOf(imageType, sampleType)) {
        unload();
        handOverNothing();
    }
    if (readingOfImageType(imageType)->viaStandardType && !(bitmap = toStandardType(library, bitmap)))
        handOverNothing();
    unsigned width = library.reach<unsigned(FiBitmap*)>(Function::GetWidth)(bitmap);
    unsigned height = library.reach<unsigned(FiBitmap*)>(Function::GetHeight)(bitmap);
    PixelOutput output;
    if (!imageCanBeMade(width, height) || !output.open(faceSide ? faceSide : width, faceSide ? faceSide : height)) {
        unload();
        handOverNothing();
    }
    const uint8_t* bits = library.reach<uint8_t*(FiBitmap*)>(Function::GetBits)(bitmap);
    const void* info = library.reach<const void*(FiBitmap*)>(Function::GetInfo)(bitmap);
    const PackedDib picture = packedDibInMemory(info, bits, sampleType);
    if (!faceSide)
        convertDibPixels(picture, &output.image()); // what it can't read stays black, as a refused transfer would leave it
    else if (!scaleToFace(picture, width, height, output.image())) {
        unload();
        handOverNothing();
    }
    unload();
    output.handOver();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != kArgumentCount)
        return 2;
    const Limits limits { std::strtoull(argv[2], nullptr, 10), unsigned(std::strtoul(argv[3], nullptr, 10)) };
    ownStatus = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (!enterSandbox(pid_t(std::strtol(argv[1], nullptr, 10)), limits, argv[5], argv[4]))
        return 2;
    void* handle = dlopen(argv[4], RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        handOverNothing();
    runLibraryWorkersOnCallingThread(handle);
    PictureLibrary library(handle);
    decode(library, argv[5], unsigned(std::strtoul(argv[6], nullptr, 10)));
}
