#include "imaging/bmp_reader.h"

#include "imaging/picture_limits.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vextora {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kMaskOffset = kFileHeaderSize + 40; // right after the fields every info header shares

enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3, kBiAlphaBitFields = 6 };

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void putColor(uint8_t* pixel, const BgrColor& color)
{
    pixel[0] = color.b;
    pixel[1] = color.g;
    pixel[2] = color.r;
}

// One colour of a bit-field pixel. A field wider than 8 bits keeps its top 8;
// a narrower one is scaled so that its largest value gives 255 (5 bits: 31 ->
// 255, 16 -> 132). A zero mask reads 0 for every pixel.
class MaskChannel {
public:
    explicit MaskChannel(uint32_t mask) : mask_(mask)
    {
        if (mask == 0)
            return;
        shift_ = std::countr_zero(mask);
        const int fieldBits = std::bit_width(mask >> shift_);
        drop_ = std::max(fieldBits - 8, 0);
        const uint32_t largest = (1u << std::min(fieldBits, 8)) - 1;
        for (uint32_t value = 0; value <= largest; ++value)
            scale_[value] = uint8_t((value * 255 + largest / 2) / largest);
    }

    uint8_t operator()(uint32_t pixel) const { return scale_[(pixel & mask_) >> shift_ >> drop_]; }

private:
    uint32_t mask_;
    int shift_ = 0;
    int drop_ = 0;
    uint8_t scale_[256] {};
};

struct BmpLayout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    uint32_t compression = kBiRgb;
    uint32_t masks[3] {}; // red, green, blue
    BgrColor palette[256] {}; // entries the file doesn't hold stay black
    size_t pixelOffset = 0;

    uint8_t* rowStart(DibImage& image, int storedRow) const { return dibRow(image, topDown ? storedRow : height - 1 - storedRow); }
};

bool depthFitsCompression(int bitCount, uint32_t compression)
{
    switch (compression) {
    case kBiRgb:
        return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
    case kBiRle8:
        return bitCount == 8;
    case kBiRle4:
        return bitCount == 4;
    case kBiBitFields:
    case kBiAlphaBitFields:
        return bitCount == 16 || bitCount == 32;
    default:
        return false; // JPEG, PNG and the rest of the rare kinds
    }
}

// Reads the headers, masks and colour table; false for anything that isn't a
// BMP we can read, before any pixel memory is asked for.
bool readLayout(const uint8_t* data, size_t size, BmpLayout& layout)
{
    if (size < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint32_t pixelOffset = le32(data + 10); // bfOffBits
    const uint32_t headerSize = le32(data + 14); // biSize
    const bool core = headerSize == 12;
    if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return false;
    size_t headersEnd = kFileHeaderSize + headerSize;
    if (size < headersEnd)
        return false;

    const uint8_t* info = data + kFileHeaderSize;
    int64_t width, height;
    uint32_t colorsUsed = 0;
    if (core) {
        width = le16(info + 4); // bcWidth
        height = le16(info + 6); // bcHeight
        layout.bitCount = le16(info + 10); // bcBitCount
    } else {
        width = int32_t(le32(info + 4)); // biWidth
        height = int32_t(le32(info + 8)); // biHeight, negative for rows stored top-down
        layout.bitCount = le16(info + 14); // biBitCount
        layout.compression = le32(info + 16); // biCompression
        colorsUsed = le32(info + 32); // biClrUsed
    }
    layout.topDown = height < 0;
    height = layout.topDown ? -height : height;
    if (width < 1 || height < 1 || width * height > kMaxPicturePixels)
        return false;
    layout.width = int(width);
    layout.height = int(height);
    if (!depthFitsCompression(layout.bitCount, layout.compression))
        return false;

    if (layout.compression == kBiBitFields || layout.compression == kBiAlphaBitFields) {
        // The later headers hold the masks themselves; after a 40-byte one they follow it.
        if (headerSize == 40)
            headersEnd += layout.compression == kBiAlphaBitFields ? 16 : 12;
        if (size < headersEnd)
            return false;
        for (int i = 0; i < 3; ++i)
            layout.masks[i] = le32(data + kMaskOffset + 4 * i); // biRedMask, biGreenMask, biBlueMask
    } else if (layout.bitCount == 16) {
        layout.masks[0] = 0x7c00, layout.masks[1] = 0x03e0, layout.masks[2] = 0x001f;
    } else if (layout.bitCount == 32) {
        layout.masks[0] = 0xff0000, layout.masks[1] = 0x00ff00, layout.masks[2] = 0x0000ff;
    }

    if (pixelOffset < headersEnd || pixelOffset >= size)
        return false;
    layout.pixelOffset = pixelOffset;

    if (layout.bitCount <= 8) {
        const size_t entrySize = core ? 3 : 4; // RGBTRIPLE or RGBQUAD, blue first
        size_t entries = size_t { 1 } << layout.bitCount;
        if (colorsUsed != 0 && colorsUsed < entries)
            entries = colorsUsed;
        entries = std::min(entries, (pixelOffset - headersEnd) / entrySize);
        for (size_t i = 0; i < entries; ++i) {
            const uint8_t* entry = data + headersEnd + i * entrySize;
            layout.palette[i] = BgrColor { entry[0], entry[1], entry[2] };
        }
    }
    return true;
}

void convertIndexedRow(const BmpLayout& layout, const uint8_t* source, int count, uint8_t* target)
{
    const int bits = layout.bitCount;
    const unsigned indexMask = (1u << bits) - 1;
    for (int x = 0; x < count; ++x, target += 3) {
        const int bit = x * bits; // the leftmost pixel sits in the high bits of its byte
        putColor(target, layout.palette[(source[bit >> 3] >> (8 - bits - (bit & 7))) & indexMask]);
    }
}

template <int BytesPerPixel>
void convertMaskedRow(const MaskChannel (&channels)[3], const uint8_t* source, int count, uint8_t* target)
{
    for (int x = 0; x < count; ++x, source += BytesPerPixel, target += 3) {
        const uint32_t pixel = BytesPerPixel == 2 ? le16(source) : le32(source);
        target[0] = channels[2](pixel);
        target[1] = channels[1](pixel);
        target[2] = channels[0](pixel);
    }
}

void decodeRows(const BmpLayout& layout, const uint8_t* data, size_t size, DibImage& image)
{
    const uint64_t stride = (uint64_t(layout.width) * uint64_t(layout.bitCount) + 31) / 32 * 4;
    const bool plainRgb32 = layout.masks[0] == 0xff0000 && layout.masks[1] == 0x00ff00 && layout.masks[2] == 0x0000ff;
    const MaskChannel channels[3] = { MaskChannel(layout.masks[0]), MaskChannel(layout.masks[1]), MaskChannel(layout.masks[2]) };

    for (int row = 0; row < layout.height; ++row) {
        const uint64_t start = layout.pixelOffset + uint64_t(row) * stride;
        if (start >= size)
            return;
        const uint64_t present = std::min<uint64_t>(stride, size - start);
        const int count = int(std::min<uint64_t>(uint64_t(layout.width), present * 8 / uint64_t(layout.bitCount)));
        const uint8_t* source = data + start;
        uint8_t* target = layout.rowStart(image, row);
        switch (layout.bitCount) {
        case 24:
            std::memcpy(target, source, size_t(3) * size_t(count));
            break;
        case 32:
            if (plainRgb32) {
                for (int x = 0; x < count; ++x, source += 4, target += 3)
                    std::memcpy(target, source, 3);
            } else {
                convertMaskedRow<4>(channels, source, count, target);
            }
            break;
        case 16:
            convertMaskedRow<2>(channels, source, count, target);
            break;
        default:
            convertIndexedRow(layout, source, count, target);
            break;
        }
    }
}

// RLE8 and RLE4: runs of one index (RLE4: two indices taking turns), and
// escapes for end of line, end of bitmap, a jump right and down (delta) and a
// literal (absolute) run padded to whole 16-bit words. Runs are clipped at the
// right edge; a line or jump past the last row ends the picture. Every code
// takes at least two bytes, so the loop ends with the data.
void decodeRle(const BmpLayout& layout, const uint8_t* data, size_t size, DibImage& image)
{
    const bool fourBits = layout.compression == kBiRle4;
    const uint8_t* in = data + layout.pixelOffset;
    const uint8_t* const end = data + size;
    int x = 0;
    int line = 0;

    auto paint = [&](size_t count, auto indexOf) {
        const int painted = int(std::min<size_t>(count, size_t(layout.width - x)));
        uint8_t* target = layout.rowStart(image, line) + 3 * x;
        for (int i = 0; i < painted; ++i, target += 3)
            putColor(target, layout.palette[indexOf(i)]);
        x += painted;
    };

    while (end - in >= 2 && line < layout.height) {
        const unsigned count = in[0];
        const unsigned value = in[1];
        in += 2;
        if (count > 0) {
            paint(count, [&](int i) { return fourBits ? (i & 1 ? value & 15 : value >> 4) : value; });
        } else if (value == 0) { // end of line
            x = 0;
            ++line;
        } else if (value == 1) { // end of bitmap
            return;
        } else if (value == 2) { // delta
            if (end - in < 2)
                return;
            x = std::min(x + in[0], layout.width);
            line += in[1];
            in += 2;
        } else { // absolute run of `value` pixels
            const size_t bytes = fourBits ? (value + 1) / 2 : value;
            const size_t present = std::min(bytes, size_t(end - in));
            const uint8_t* literal = in;
            paint(fourBits ? std::min<size_t>(value, 2 * present) : present,
                [&](int i) { return fourBits ? (i & 1 ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]; });
            in += std::min((bytes + 1) & ~size_t { 1 }, size_t(end - in));
        }
    }
}

} // namespace

DibImage* decodeBmp(const uint8_t* data, size_t size)
{
    BmpLayout layout;
    if (!data || !readLayout(data, size, layout))
        return nullptr;
    DibImage* image = allocDibImage(layout.width, layout.height);
    if (!image)
        return nullptr;
    if (layout.compression == kBiRle8 || layout.compression == kBiRle4)
        decodeRle(layout, data, size, *image);
    else
        decodeRows(layout, data, size, *image);
    return image;
}

DibImage* readBmpFile(const std::string& fileName, std::string* reason)
{
    auto fail = [&](const char* why) -> DibImage* {
        if (reason)
            *reason = why + ("'" + fileName + "', in ReadDIB");
        return nullptr;
    };

    // Non-blocking so that a named pipe can't hold us; only plain files are read.
    const int fd = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0)
            close(fd);
        return fail("Unable to open ");
    }

    // No picture we accept needs more than this; a longer file is read only that far.
    constexpr uint64_t kLongestUseful = uint64_t(kMaxPicturePixels) * 4 + (uint64_t { 16 } << 20);
    const size_t wanted = size_t(std::min<uint64_t>(uint64_t(status.st_size), kLongestUseful));
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[std::max<size_t>(wanted, 1)]);
    size_t got = 0;
    bool readFailed = !bytes;
    while (!readFailed && got < wanted) {
        const ssize_t n = read(fd, bytes.get() + got, wanted - got);
        if (n == 0)
            break; // the file got shorter since fstat: what is there counts
        if (n < 0 && errno != EINTR)
            readFailed = true;
        got += size_t(std::max<ssize_t>(n, 0));
    }
    close(fd);
    if (readFailed)
        return fail("Unable to read ");

    DibImage* image = decodeBmp(bytes.get(), got);
    return image ? image : fail("Invalid BMP file ");
}

} // namespace vextora
