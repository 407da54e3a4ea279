/*
 * Turns a packed DIB into a 24-bit top-down DibImage. packedDibInMemory sizes the spans from a
 * header it trusts. convertDibPixels reads and checks the header against the spans, then picks a
 * path by sample type. The wide-sample layouts are converted inline. Standard bit counts go
 * through a RowConverter built from the masks and colour table. Both paths use forEachRow, which
 * maps target row y to the stored row that holds it.
 */
#include "imaging/dib_conversion.h"

#include "imaging/pixel_rows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace vextora {

namespace {

constexpr size_t kInfoHeaderSize = 40;
// The three masks are 32-bit words at bytes 40 to 51, so each check asks for kMasksOffset + 12
// bytes.
constexpr size_t kMasksOffset = 40; // right after a 40-byte header, inside a larger one

struct InfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height; // negative: rows stored top-down
    uint16_t bitCount;
    uint32_t compression;
    uint32_t colorsUsed;
};

// Fixed offsets only; the caller must have at least 40 bytes behind `info`.
InfoHeader readInfoHeader(const uint8_t* info)
{
    return {
        readLe32(info),                    // biSize
        int32_t(readLe32(info + 4)),       // biWidth
        int32_t(readLe32(info + 8)),       // biHeight
        readLe16(info + 14),               // biBitCount
        readLe32(info + 16),               // biCompression
        readLe32(info + 32),               // biClrUsed
    };
}

// Masks are read from the info only in this case; otherwise readMasks falls back to defaultMasks
// for the bit count.
bool hasMasks(const InfoHeader& header)
{
    return (header.bitCount == 16 || header.bitCount == 32)
        && (header.compression == kBiBitFields || header.compression == kBiAlphaBitFields);
}

// The wide-sample layouts are accepted on their bit count alone, whatever the compression says.
bool isReadable(const InfoHeader& header, DibSampleType sampleType)
{
    switch (sampleType) {
    case DibSampleType::Grey16: return header.bitCount == 16;
    case DibSampleType::Rgb16: return header.bitCount == 48;
    case DibSampleType::Rgba16: return header.bitCount == 64;
    case DibSampleType::RgbFloat: return header.bitCount == 96;
    case DibSampleType::RgbaFloat: return header.bitCount == 128;
    case DibSampleType::Standard: break;
    }
    switch (header.bitCount) {
    case 1: case 4: case 8: case 24: return header.compression == kBiRgb;
    case 16: case 32: return header.compression == kBiRgb || hasMasks(header);
    default: return false;
    }
}

// Bits per row rounded up to whole 32-bit words, in bytes. A width of 3 at 24 bits gives (72 + 31)
// / 32 * 4 = 12.
uint64_t rowPitch(const InfoHeader& header)
{
    return (uint64_t(uint32_t(header.width)) * header.bitCount + 31) / 32 * 4;
}

// At 8 bits with colorsUsed 0 this gives 256 entries, and with colorsUsed 300 still 256.
uint32_t colorTableEntries(const InfoHeader& header)
{
    if (header.bitCount > 8)
        return 0;
    uint32_t full = 1u << header.bitCount;
    return header.colorsUsed == 0 ? full : std::min(header.colorsUsed, full);
}

std::array<uint32_t, 3> readMasks(const InfoHeader& header, std::span<const uint8_t> info)
{
    if (!hasMasks(header))
        return defaultMasks(header.bitCount);
    return { readLe32(&info[kMasksOffset]), readLe32(&info[kMasksOffset + 4]), readLe32(&info[kMasksOffset + 8]) };
}

// The colour table; entries the info lacks stay black.
ColorTable readTable(const InfoHeader& header, std::span<const uint8_t> info)
{
    // The subtraction can't wrap because convertDibPixels has checked header.size <= info.size().
    // Only whole 4-byte entries actually present are read.
    const size_t entries = std::min<size_t>(colorTableEntries(header), (info.size() - header.size) / 4);
    return readColorTable(&info[header.size], entries, 4); // RGBQUAD
}

} // namespace

// With a null bits pointer or a width of 0 or less, the bits span is empty, so convertDibPixels
// rejects the bitmap.
PackedDib packedDibInMemory(const void* info, const void* bits, DibSampleType sampleType)
{
    if (!info)
        return {};
    auto* infoBytes = static_cast<const uint8_t*>(info);
    InfoHeader header = readInfoHeader(infoBytes);
    size_t infoSize = header.size + size_t(colorTableEntries(header)) * 4;
    if (hasMasks(header))
        infoSize = std::max(infoSize, kMasksOffset + 12);
    // The height is negated in 64 bits so that INT_MIN doesn't overflow.
    size_t rows = header.height < 0 ? size_t(-int64_t(header.height)) : size_t(header.height);
    size_t bitsSize = bits && header.width > 0 ? size_t(rowPitch(header)) * rows : 0;
    return { { infoBytes, infoSize }, { static_cast<const uint8_t*>(bits), bitsSize }, sampleType };
}

bool convertDibPixels(const PackedDib& source, DibImage* target)
{
    const std::span<const uint8_t> info = source.info;
    if (info.size() < kInfoHeaderSize)
        return false;
    const InfoHeader header = readInfoHeader(info.data());
    if (header.size < kInfoHeaderSize || header.size > info.size() || header.width <= 0 || header.height == 0
        || !isReadable(header, source.sampleType) || (hasMasks(header) && info.size() < kMasksOffset + 12))
        return false;

    const bool topDown = header.height < 0;
    const uint64_t rows = topDown ? uint64_t(-int64_t(header.height)) : uint64_t(header.height);
    const uint64_t pitch = rowPitch(header);
    // Dividing rather than multiplying rows by pitch can't overflow. Width > 0 and a readable bit
    // count keep pitch above 0. With 1200 bytes and a pitch of 12, at most 100 rows fit.
    if (rows > source.bits.size() / pitch)
        return false;

    // Only the overlap of picture and image is written.
    const int width = int(std::min<int64_t>(header.width, target->width));
    const int height = int(std::min<uint64_t>(rows, uint64_t(target->height)));
    auto forEachRow = [&](auto&& convertRow) {
        for (int y = 0; y < height; ++y) {
            // In a bottom-up bitmap, target row 0 is the last stored row.
            uint64_t stored = topDown ? uint64_t(y) : rows - 1 - uint64_t(y);
            convertRow(source.bits.data() + stored * pitch, dibRow(*target, y));
        }
    };

    switch (source.sampleType) {
    case DibSampleType::Grey16:
        forEachRow([&](const uint8_t* from, uint8_t* to) {
            for (int x = 0; x < width; ++x, from += 2, to += 3)
                std::memset(to, widenSample16(readLe16(from)), 3);
        });
        return true;
    case DibSampleType::Rgb16:
    case DibSampleType::Rgba16: {
        const int step = source.sampleType == DibSampleType::Rgb16 ? 6 : 8;
        forEachRow([&](const uint8_t* from, uint8_t* to) {
            for (int x = 0; x < width; ++x, from += step, to += 3) {
                // Samples are stored R, G, B and the image wants B, G, R. With Rgba16 the step of
                // 8 skips alpha.
                to[0] = widenSample16(readLe16(from + 4));
                to[1] = widenSample16(readLe16(from + 2));
                to[2] = widenSample16(readLe16(from));
            }
        });
        return true;
    }
    case DibSampleType::RgbFloat:
    case DibSampleType::RgbaFloat: {
        const int step = source.sampleType == DibSampleType::RgbFloat ? 12 : 16;
        auto sample = [](const uint8_t* at) { return widenSampleFloat(std::bit_cast<float>(readLe32(at))); };
        forEachRow([&](const uint8_t* from, uint8_t* to) {
            for (int x = 0; x < width; ++x, from += step, to += 3) {
                to[0] = sample(from + 8);
                to[1] = sample(from + 4);
                to[2] = sample(from);
            }
        });
        return true;
    }
    case DibSampleType::Standard:
        break;
    }

    // Standard DIBs: masks and table are read only now, after the header checks above.
    const RowConverter converter(header.bitCount, readMasks(header, info), readTable(header, info));
    forEachRow([&](const uint8_t* from, uint8_t* to) { converter.convert(from, width, to); });
    return true;
}

} // namespace vextora
