#include "imaging/dib_conversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace vextora {

namespace {

constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kMasksOffset = 40; // right after a 40-byte header, inside a larger one
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t readU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

struct InfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height; // negative: rows stored top-down
    uint16_t bitCount;
    uint32_t compression;
    uint32_t colorsUsed;
};

InfoHeader readInfoHeader(const uint8_t* info)
{
    return {
        readU32(info),                    // biSize
        int32_t(readU32(info + 4)),       // biWidth
        int32_t(readU32(info + 8)),       // biHeight
        readU16(info + 14),               // biBitCount
        readU32(info + 16),               // biCompression
        readU32(info + 32),               // biClrUsed
    };
}

bool hasMasks(const InfoHeader& header)
{
    return (header.bitCount == 16 || header.bitCount == 32)
        && (header.compression == kBiBitfields || header.compression == kBiAlphaBitfields);
}

bool isReadable(const InfoHeader& header, DibSampleType sampleType)
{
    switch (sampleType) {
    case DibSampleType::Grey16: return header.bitCount == 16;
    case DibSampleType::Rgb16: return header.bitCount == 48;
    case DibSampleType::Rgba16: return header.bitCount == 64;
    case DibSampleType::Standard: break;
    }
    switch (header.bitCount) {
    case 1: case 4: case 8: case 24: return header.compression == kBiRgb;
    case 16: case 32: return header.compression == kBiRgb || hasMasks(header);
    default: return false;
    }
}

uint64_t rowPitch(const InfoHeader& header)
{
    return (uint64_t(uint32_t(header.width)) * header.bitCount + 31) / 32 * 4;
}

uint32_t colorTableEntries(const InfoHeader& header)
{
    if (header.bitCount > 8)
        return 0;
    uint32_t full = 1u << header.bitCount;
    return header.colorsUsed == 0 ? full : std::min(header.colorsUsed, full);
}

// A 16-bit sample scaled to 8 bits, rounded: 0xFFFF -> 255, 0x8080 -> 128.
uint8_t scale16(unsigned sample) { return uint8_t((sample * 255 + 32767) / 65535); }

// One bit-field channel: its value scaled to 0-255 through a table. A mask is
// whatever the file says, zero or with holes or 32 bits wide; channels wider
// than 16 bits keep their top 16, so no shift reaches 32 and no table grows
// past 64K entries.
class MaskChannel {
public:
    explicit MaskChannel(uint32_t mask)
    {
        if (mask == 0) {
            levels_.assign(1, 0);
            return;
        }
        shift_ = std::countr_zero(mask);
        span_ = mask >> shift_;
        int width = std::bit_width(span_);
        if (width > 16) {
            shift_ += width - 16;
            span_ >>= width - 16;
        }
        levels_.resize(size_t(span_) + 1);
        for (uint32_t value = 0; value <= span_; ++value)
            levels_[value] = uint8_t((uint64_t(value) * 255 + span_ / 2) / span_);
    }

    uint8_t operator()(uint32_t pixel) const { return levels_[(pixel >> shift_) & span_]; }

private:
    int shift_ = 0;
    uint32_t span_ = 0;
    std::vector<uint8_t> levels_;
};

struct MaskChannels {
    MaskChannel red, green, blue;
};

MaskChannels readMasks(const InfoHeader& header, std::span<const uint8_t> info)
{
    if (hasMasks(header))
        return { MaskChannel(readU32(&info[kMasksOffset])), MaskChannel(readU32(&info[kMasksOffset + 4])), MaskChannel(readU32(&info[kMasksOffset + 8])) };
    return { MaskChannel(0x7C00), MaskChannel(0x03E0), MaskChannel(0x001F) }; // 16-bit BI_RGB is 5-5-5
}

// The colour table as B, G, R triples; entries the table lacks stay black.
std::array<uint8_t, 256 * 3> readColorTable(const InfoHeader& header, std::span<const uint8_t> info)
{
    std::array<uint8_t, 256 * 3> table {};
    size_t entries = std::min<size_t>(colorTableEntries(header), (info.size() - header.size) / 4);
    for (size_t i = 0; i < entries; ++i)
        std::memcpy(&table[3 * i], &info[header.size + 4 * i], 3); // RGBQUAD: blue, green, red, reserved
    return table;
}

template <int BitsPerIndex>
void convertIndexedRow(const uint8_t* source, uint8_t* target, int width, const std::array<uint8_t, 256 * 3>& table)
{
    constexpr int perByte = 8 / BitsPerIndex;
    constexpr unsigned indexMask = (1u << BitsPerIndex) - 1;
    for (int x = 0; x < width; ++x, target += 3) {
        int shift = (perByte - 1 - x % perByte) * BitsPerIndex; // leftmost pixel in the high bits
        unsigned index = (source[x / perByte] >> shift) & indexMask;
        std::memcpy(target, &table[3 * index], 3);
    }
}

} // namespace

PackedDib packedDibInMemory(const void* info, const void* bits, DibSampleType sampleType)
{
    if (!info)
        return {};
    auto* infoBytes = static_cast<const uint8_t*>(info);
    InfoHeader header = readInfoHeader(infoBytes);
    size_t infoSize = header.size + size_t(colorTableEntries(header)) * 4;
    if (hasMasks(header))
        infoSize = std::max(infoSize, kMasksOffset + 12);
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
    if (rows > source.bits.size() / pitch)
        return false;

    const int width = int(std::min<int64_t>(header.width, target->width));
    const int height = int(std::min<uint64_t>(rows, uint64_t(target->height)));
    auto forEachRow = [&](auto&& convertRow) {
        for (int y = 0; y < height; ++y) {
            uint64_t stored = topDown ? uint64_t(y) : rows - 1 - uint64_t(y);
            convertRow(source.bits.data() + stored * pitch, dibRow(*target, y));
        }
    };

    switch (source.sampleType) {
    case DibSampleType::Grey16:
        forEachRow([&](const uint8_t* from, uint8_t* to) {
            for (int x = 0; x < width; ++x, from += 2, to += 3)
                std::memset(to, scale16(readU16(from)), 3);
        });
        return true;
    case DibSampleType::Rgb16:
    case DibSampleType::Rgba16: {
        const int step = source.sampleType == DibSampleType::Rgb16 ? 6 : 8;
        forEachRow([&](const uint8_t* from, uint8_t* to) {
            for (int x = 0; x < width; ++x, from += step, to += 3) {
                to[0] = scale16(readU16(from + 4));
                to[1] = scale16(readU16(from + 2));
                to[2] = scale16(readU16(from));
            }
        });
        return true;
    }
    case DibSampleType::Standard:
        break;
    }

    switch (header.bitCount) {
    case 1:
    case 4:
    case 8: {
        const auto table = readColorTable(header, info);
        forEachRow([&](const uint8_t* from, uint8_t* to) {
            if (header.bitCount == 1)
                convertIndexedRow<1>(from, to, width, table);
            else if (header.bitCount == 4)
                convertIndexedRow<4>(from, to, width, table);
            else
                convertIndexedRow<8>(from, to, width, table);
        });
        return true;
    }
    case 24:
        forEachRow([&](const uint8_t* from, uint8_t* to) { std::memcpy(to, from, size_t(width) * 3); });
        return true;
    case 32:
        if (!hasMasks(header) || (readU32(&info[kMasksOffset]) == 0xFF0000 && readU32(&info[kMasksOffset + 4]) == 0xFF00 && readU32(&info[kMasksOffset + 8]) == 0xFF)) {
            forEachRow([&](const uint8_t* from, uint8_t* to) {
                for (int x = 0; x < width; ++x, from += 4, to += 3)
                    std::memcpy(to, from, 3); // blue, green, red; the fourth byte (alpha) is dropped
            });
            return true;
        }
        [[fallthrough]];
    case 16: {
        const MaskChannels masks = readMasks(header, info);
        const int pixelBytes = header.bitCount / 8;
        forEachRow([&](const uint8_t* from, uint8_t* to) {
            for (int x = 0; x < width; ++x, from += pixelBytes, to += 3) {
                uint32_t pixel = pixelBytes == 2 ? readU16(from) : readU32(from);
                to[0] = masks.blue(pixel);
                to[1] = masks.green(pixel);
                to[2] = masks.red(pixel);
            }
        });
        return true;
    }
    }
    return false;
}

} // namespace vextora
