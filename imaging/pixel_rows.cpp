/*
 * Widens bit-field channels through a table built once per mask, reads colour tables, and turns
 * stored rows into 24-bit B, G, R pixels. RowConverter picks a path from its bit count at each
 * call: it copies 24-bit and plain 32-bit rows, reads other 16- and 32-bit pixels through its
 * three MaskChannels, and hands other bit counts to expandIndexedRow.
 */
#include "imaging/pixel_rows.h"

#include <algorithm>
#include <cstring>

namespace vextora {

MaskChannel::MaskChannel(uint32_t mask)
    : mask_(mask)
{
    // shift_ 0 and a one-entry table make every pixel read value 0, so 0.
    if (mask == 0) {
        levels_.assign(1, 0);
        return;
    }
    shift_ = std::countr_zero(mask);
    span_ = mask >> shift_;
    // Wider fields keep levels_ empty, so operator() computes each value rather than fill a huge
    // table.
    if (std::bit_width(span_) > 16)
        return;
    levels_.resize(size_t(span_) + 1);
    // Example: mask 0x7C00 gives shift 10, span 31; value 16 widens to (4080 + 15) / 31 = 132.
    for (uint32_t value = 0; value <= span_; ++value)
        levels_[value] = uint8_t((value * 255 + span_ / 2) / span_);
}

ColorTable readColorTable(const uint8_t* entries, size_t count, size_t entrySize)
{
    ColorTable table {};
    // Entries past 256 are ignored; those past count stay black.
    count = std::min<size_t>(count, table.size());
    for (size_t i = 0; i < count; ++i, entries += entrySize)
        table[i] = BgrColor { entries[0], entries[1], entries[2] };
    return table;
}

void expandIndexedRow(const uint8_t* source, int bitsPerIndex, int count, const ColorTable& table,
    uint8_t* target, size_t targetStep)
{
    if (bitsPerIndex == 8) {
        for (int x = 0; x < count; ++x, target += targetStep)
            std::memcpy(target, &table[source[x]], 3);
        return;
    }
    // Example, 4 bits: pixel 3 starts at bit 12, byte 1, shift 8 - 4 - 4 = 0, so it is the low
    // nibble.
    const unsigned indexMask = (1u << bitsPerIndex) - 1;
    for (int x = 0; x < count; ++x, target += targetStep) {
        const int bit = x * bitsPerIndex;
        const unsigned index = (source[bit >> 3] >> (8 - bitsPerIndex - (bit & 7))) & indexMask;
        std::memcpy(target, &table[index], 3);
    }
}

std::array<uint32_t, 3> defaultMasks(int bitCount)
{
    if (bitCount == 16)
        return { 0x7C00, 0x03E0, 0x001F };
    return { 0xFF0000, 0x00FF00, 0x0000FF };
}

RowConverter::RowConverter(int bitCount, const std::array<uint32_t, 3>& masks, const ColorTable& table)
    : bitCount_(bitCount)
    , plainBgrx_(bitCount == 32 && masks == defaultMasks(32))
    , red_(masks[0])
    , green_(masks[1])
    , blue_(masks[2])
    , table_(table)
{
}

template <int PixelBytes>
void RowConverter::convertMasked(const uint8_t* source, int count, uint8_t* target) const
{
    for (int x = 0; x < count; ++x, source += PixelBytes, target += 3) {
        const uint32_t pixel = PixelBytes == 2 ? readLe16(source) : readLe32(source);
        target[0] = blue_(pixel);
        target[1] = green_(pixel);
        target[2] = red_(pixel);
    }
}

void RowConverter::convert(const uint8_t* source, int count, uint8_t* target) const
{
    switch (bitCount_) {
    case 24:
        std::memcpy(target, source, 3 * size_t(count));
        return;
    case 32:
        if (plainBgrx_) {
            for (int x = 0; x < count; ++x, source += 4, target += 3)
                std::memcpy(target, source, 3);
            return;
        }
        convertMasked<4>(source, count, target);
        return;
    case 16:
        convertMasked<2>(source, count, target);
        return;
    // Any other bit count is read as table indices.
    default:
        expandIndexedRow(source, bitCount_, count, table_, target);
        return;
    }
}

} // namespace vextora
