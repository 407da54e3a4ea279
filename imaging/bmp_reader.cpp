#include "imaging/bmp_reader.h"

#include "imaging/picture_limits.h"
#include "imaging/pixel_rows.h"
#include "imaging/regular_file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vextora {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kMaskOffset = kFileHeaderSize + 40; // right after the fields every info header shares

struct BmpLayout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    uint32_t compression = kBiRgb;
    std::array<uint32_t, 3> masks {}; // red, green, blue
    ColorTable palette {};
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
    const uint32_t pixelOffset = readLe32(data + 10); // bfOffBits
    const uint32_t headerSize = readLe32(data + 14); // biSize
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
        width = readLe16(info + 4); // bcWidth
        height = readLe16(info + 6); // bcHeight
        layout.bitCount = readLe16(info + 10); // bcBitCount
    } else {
        width = int32_t(readLe32(info + 4)); // biWidth
        height = int32_t(readLe32(info + 8)); // biHeight, negative for rows stored top-down
        layout.bitCount = readLe16(info + 14); // biBitCount
        layout.compression = readLe32(info + 16); // biCompression
        colorsUsed = readLe32(info + 32); // biClrUsed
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
            layout.masks[i] = readLe32(data + kMaskOffset + 4 * i); // biRedMask, biGreenMask, biBlueMask
    } else if (layout.bitCount == 16 || layout.bitCount == 32) {
        layout.masks = defaultMasks(layout.bitCount);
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
        layout.palette = readColorTable(data + headersEnd, entries, entrySize);
    }
    return true;
}

// Rows the file ends inside of, or before, keep what is there and stay
// black beyond; true when that happened to any pixel.
bool decodeRows(const BmpLayout& layout, const uint8_t* data, size_t size, DibImage& image)
{
    const uint64_t stride = (uint64_t(layout.width) * uint64_t(layout.bitCount) + 31) / 32 * 4;
    const RowConverter rows(layout.bitCount, layout.masks, layout.palette);

    for (int row = 0; row < layout.height; ++row) {
        const uint64_t start = layout.pixelOffset + uint64_t(row) * stride;
        if (start >= size)
            return true;
        const uint64_t present = std::min<uint64_t>(stride, size - start);
        const int count = int(std::min<uint64_t>(uint64_t(layout.width), present * 8 / uint64_t(layout.bitCount)));
        rows.convert(data + start, count, layout.rowStart(image, row));
        if (count < layout.width)
            return true;
    }
    return false;
}

// RLE8 and RLE4: runs of one index (RLE4: two indices taking turns), and
// escapes for end of line, end of bitmap, a jump right and down (delta) and a
// literal (absolute) run padded to whole 16-bit words. What lies outside the
// picture is dropped: runs and jumps are clipped at the right edge, and a
// jump or pixels below the last line end the picture. The result says
// whether the file had to be mended so: a run or jump beyond the line as
// stored uncompressed (some writers fill its padding too, which is no
// fault), anything below the last line, or the data ending before the end
// of the bitmap while lines are still open. Every code takes at least two
// bytes, so the loop ends with the data.
bool decodeRle(const BmpLayout& layout, const uint8_t* data, size_t size, DibImage& image)
{
    const bool fourBits = layout.compression == kBiRle4;
    const int storedWidth = int((uint64_t(layout.width) * uint64_t(layout.bitCount) + 31) / 32 * 32 / uint64_t(layout.bitCount));
    const uint8_t* in = data + layout.pixelOffset;
    const uint8_t* const end = data + size;
    int x = 0; // may run past the picture, up to one pixel beyond the stored line
    int line = 0;
    bool repaired = false;

    auto advance = [&](size_t count) {
        x = int(std::min<size_t>(size_t(x) + count, size_t(storedWidth) + 1));
        repaired = repaired || x > storedWidth;
    };
    auto paint = [&](size_t count, auto indexOf) {
        const int painted = int(std::min<size_t>(count, size_t(std::max(layout.width - x, 0))));
        uint8_t* target = layout.rowStart(image, line) + 3 * std::min(x, layout.width);
        for (int i = 0; i < painted; ++i, target += 3)
            std::memcpy(target, &layout.palette[indexOf(i)], 3);
        advance(count);
    };

    while (end - in >= 2) {
        const unsigned count = in[0];
        const unsigned value = in[1];
        in += 2;
        if (count == 0 && value == 0) { // end of line
            x = 0;
            ++line;
        } else if (count == 0 && value == 1) { // end of bitmap
            return repaired;
        } else if (line >= layout.height) {
            return true; // pixels, or a jump, below the last line
        } else if (count > 0) {
            paint(count, [&](int i) { return fourBits ? (i & 1 ? value & 15 : value >> 4) : value; });
        } else if (value == 2) { // delta
            if (end - in < 2)
                return true;
            advance(in[0]);
            line += in[1];
            repaired = repaired || line >= layout.height;
            in += 2;
        } else { // absolute run of `value` pixels
            const size_t bytes = fourBits ? (value + 1) / 2 : value;
            const size_t present = std::min(bytes, size_t(end - in));
            repaired = repaired || present < bytes;
            const uint8_t* literal = in;
            paint(fourBits ? std::min<size_t>(value, 2 * present) : present,
                [&](int i) { return fourBits ? (i & 1 ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]; });
            in += std::min((bytes + 1) & ~size_t { 1 }, size_t(end - in));
        }
    }
    return repaired || line < layout.height;
}

} // namespace

DibImage* decodeBmp(const uint8_t* data, size_t size, bool* repaired)
{
    BmpLayout layout;
    if (!data || !readLayout(data, size, layout))
        return nullptr;
    DibImage* image = allocDibImage(layout.width, layout.height);
    if (!image)
        return nullptr;
    const bool mended = layout.compression == kBiRle8 || layout.compression == kBiRle4 ? decodeRle(layout, data, size, *image)
                                                                                        : decodeRows(layout, data, size, *image);
    if (repaired)
        *repaired = mended;
    return image;
}

DibImage* readBmpFile(const std::string& fileName, std::string* reason, bool* repaired)
{
    auto fail = [&](const char* why) -> DibImage* {
        if (reason)
            *reason = why + ("'" + fileName + "', in ReadDIB");
        return nullptr;
    };

    // No picture we accept needs more than this; a longer file is read only that far.
    constexpr uint64_t kLongestUseful = uint64_t(kMaxPicturePixels) * 4 + (uint64_t { 16 } << 20);
    const RegularFileBytes file = readRegularFile(fileName, kLongestUseful);
    if (file.failure == RegularFileBytes::Failure::Open)
        return fail("Unable to open ");
    if (file.failure == RegularFileBytes::Failure::Read)
        return fail("Unable to read ");

    DibImage* image = decodeBmp(file.bytes.get(), file.size, repaired);
    return image ? image : fail("Invalid BMP file ");
}

bool bmpFileDeclares32BitBitFields(const std::string& fileName)
{
    const RegularFileBytes file = readRegularFile(fileName, kMaskOffset);
    if (file.failure != RegularFileBytes::Failure::None || file.size < kMaskOffset)
        return false;
    const uint8_t* bytes = file.bytes.get();
    const uint32_t compression = readLe32(bytes + 30); // biCompression
    return bytes[0] == 'B' && bytes[1] == 'M' && readLe32(bytes + 14) >= 40 // biSize: no core header
        && readLe16(bytes + 28) == 32 && (compression == kBiBitFields || compression == kBiAlphaBitFields); // biBitCount
}

} // namespace vextora
