/*
 * Reads a small icon from the resources of a Portable Executable file and returns it as 16 x 16
 * BGRA. PeImage checks the MZ and PE headers, finds the resource data directory, and maps its RVA
 * through the section table to file bytes. resource() then walks the three-level resource tree of
 * type, id and language. chooseSmallEntry picks one image from the group icon directory, and that
 * image's id leads to the icon resource. decodeIconDib turns the DIB into top-down BGRA, and
 * scaleToSmall resamples it; any failed check along the way yields nullopt.
 */
#include "toolkit/pe_icon.h"

#include "imaging/pixel_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vextora {

namespace {

constexpr uint32_t kRtIcon = 3;
constexpr uint32_t kRtGroupIcon = 14;
constexpr int kSmallIconSize = 16;

// A bounds-checked window on untrusted bytes, little-endian.
struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;

    // Written as `length <= size - offset` after `offset <= size` so that neither the sum nor the
    // difference can wrap. With size 10 and offset 8, a length of 2 passes and a length of 3
    // fails.
    bool has(size_t offset, size_t length) const { return offset <= size && length <= size - offset; }
    uint16_t u16(size_t offset) const { return readLe16(data + offset); }
    uint32_t u32(size_t offset) const { return readLe32(data + offset); }
    std::optional<uint16_t> read16(size_t offset) const { return has(offset, 2) ? std::optional(u16(offset)) : std::nullopt; }
    std::optional<uint32_t> read32(size_t offset) const { return has(offset, 4) ? std::optional(u32(offset)) : std::nullopt; }
    // An out-of-range slice comes back empty, and callers treat size 0 as absent.
    Bytes slice(size_t offset, size_t length) const { return has(offset, length) ? Bytes { data + offset, length } : Bytes {}; }
};

class PeImage {
public:
    explicit PeImage(Bytes file)
        : file_(file)
    {
    }

    // Finds the resource section; false when this is no PE file with resources.
    bool open()
    {
        if (!file_.has(0, 64) || file_.data[0] != 'M' || file_.data[1] != 'Z')
            return false;
        // e_lfanew lies inside the 64 bytes checked above. The 24 bytes checked at `pe` cover the
        // signature and the 20-byte COFF header.
        size_t pe = file_.u32(0x3c); // e_lfanew
        if (!file_.has(pe, 24) || std::memcmp(file_.data + pe, "PE\0\0", 4) != 0)
            return false;
        size_t coff = pe + 4;
        sectionCount_ = file_.u16(coff + 2); // NumberOfSections
        size_t optionalSize = file_.u16(coff + 16); // SizeOfOptionalHeader
        size_t optional = coff + 20;
        auto magic = file_.read16(optional);
        if (!magic || !file_.has(optional, optionalSize))
            return false;
        // The count of data directories sits at 92 in a PE32 optional header and at 108 in a PE32+
        // one; any other magic is rejected. The resource directory is entry 2, so the count and
        // three 8-byte entries must fit.
        size_t directoryCountAt = *magic == 0x10b ? 92 : *magic == 0x20b ? 108 : 0; // NumberOfRvaAndSizes
        if (directoryCountAt == 0 || optionalSize < directoryCountAt + 4 + 3 * 8)
            return false;
        // With fewer than three directories there is no resource entry.
        if (file_.u32(optional + directoryCountAt) < 3)
            return false;
        size_t resourceEntry = optional + directoryCountAt + 4 + 2 * 8; // IMAGE_DIRECTORY_ENTRY_RESOURCE
        uint32_t resourceRva = file_.u32(resourceEntry);
        // The section table follows the optional header, one 40-byte header per section.
        sections_ = optional + optionalSize;
        if (resourceRva == 0 || !file_.has(sections_, size_t(sectionCount_) * 40))
            return false;
        resources_ = sectionBytesFrom(resourceRva);
        return resources_.size != 0;
    }

    // The bytes of the first language of resource (type, id); any id when id is empty.
    Bytes resource(uint32_t type, std::optional<uint32_t> id) const
    {
        auto typeDirectory = subdirectory(0, type);
        auto nameDirectory = typeDirectory ? (id ? subdirectory(*typeDirectory, *id) : firstSubdirectory(*typeDirectory)) : std::nullopt;
        auto dataEntry = nameDirectory ? firstEntryTarget(*nameDirectory) : std::nullopt;
        // A target with the high bit set is another directory, not a 16-byte data entry.
        if (!dataEntry || (*dataEntry & 0x80000000u) || !resources_.has(*dataEntry, 16))
            return {};
        // OffsetToData is an RVA rather than an offset into the resource section, so it is mapped
        // through the section table again.
        uint32_t rva = resources_.u32(*dataEntry); // OffsetToData
        uint32_t size = resources_.u32(*dataEntry + 4); // Size
        return mapRva(rva, size);
    }

private:
    // From rva to the end of the section's raw data that holds it (as far as the file goes).
    Bytes sectionBytesFrom(uint32_t rva) const
    {
        for (size_t k = 0; k < sectionCount_; ++k) {
            size_t header = sections_ + 40 * k;
            uint32_t address = file_.u32(header + 12); // VirtualAddress
            uint32_t rawSize = file_.u32(header + 16); // SizeOfRawData
            uint32_t rawOffset = file_.u32(header + 20); // PointerToRawData
            // The first test keeps `rva - address` from wrapping. With VirtualAddress 0x2000,
            // SizeOfRawData 0x400 and rva 0x2100, the bytes start at PointerToRawData + 0x100 and
            // run for up to 0x300 bytes.
            if (rva < address || rva - address >= rawSize)
                continue;
            size_t start = size_t(rawOffset) + (rva - address);
            if (start >= file_.size)
                return {};
            // The length is cut short where the file ends.
            return Bytes { file_.data + start, std::min<size_t>(rawSize - (rva - address), file_.size - start) };
        }
        return {};
    }

    // slice drops the whole resource when its stated size runs past what the section holds in the
    // file.
    Bytes mapRva(uint32_t rva, size_t length) const { return sectionBytesFrom(rva).slice(0, length); }

    // Entries of the directory at `offset` (within the resource section): named first, then ids.
    std::optional<std::pair<size_t, size_t>> entries(size_t offset) const
    {
        if (!resources_.has(offset, 16))
            return std::nullopt;
        // The named and id counts are summed; 8-byte entries follow the 16-byte directory header.
        size_t count = size_t(resources_.u16(offset + 12)) + resources_.u16(offset + 14);
        if (!resources_.has(offset + 16, count * 8))
            return std::nullopt;
        return std::pair { offset + 16, count };
    }

    std::optional<size_t> subdirectory(size_t directory, uint32_t id) const
    {
        auto list = entries(directory);
        for (size_t k = 0; list && k < list->second; ++k) {
            size_t entry = list->first + 8 * k;
            // Named entries have the high bit set in this field, so they never equal a small
            // numeric id.
            if (resources_.u32(entry) == id)
                return asSubdirectory(resources_.u32(entry + 4));
        }
        return std::nullopt;
    }

    std::optional<size_t> firstSubdirectory(size_t directory) const
    {
        auto target = firstEntryTarget(directory);
        return target ? asSubdirectory(*target) : std::nullopt;
    }

    std::optional<uint32_t> firstEntryTarget(size_t directory) const
    {
        auto list = entries(directory);
        if (!list || list->second == 0)
            return std::nullopt;
        return resources_.u32(list->first + 4);
    }

    static std::optional<size_t> asSubdirectory(uint32_t target)
    {
        // Only a target with the high bit set is a subdirectory; its low 31 bits are an offset
        // within the resource section.
        if (!(target & 0x80000000u))
            return std::nullopt;
        return target & 0x7fffffffu;
    }

    Bytes file_;
    Bytes resources_;
    size_t sections_ = 0;
    size_t sectionCount_ = 0;
};

struct GroupEntry {
    int width;
    int height;
    int bitCount;
    uint32_t id;
};

// The 16 x 16 entry of the most colours; else the smallest larger one, else the largest.
std::optional<GroupEntry> chooseSmallEntry(Bytes group)
{
    // An icon group directory has idReserved 0 and idType 1.
    if (!group.has(0, 6) || group.u16(0) != 0 || group.u16(2) != 1) // idReserved, idType
        return std::nullopt;
    size_t count = group.u16(4); // idCount
    // Each group entry is 14 bytes, with the icon's resource id at byte 12.
    if (!group.has(6, 14 * count))
        return std::nullopt;
    std::optional<GroupEntry> best;
    auto score = [](const GroupEntry& e) {
        int side = std::max(e.width, e.height);
        // An exact 16 ranks 0, a larger side ranks by its size, and a smaller side ranks 1000 -
        // side. Since sides are at most 256, any larger image beats any smaller one; 32 beats 48,
        // and 12 (988) beats 8 (992). Ties go to more bits per pixel, and on a full tie the
        // earlier entry stays.
        int sizeRank = side == kSmallIconSize ? 0 : side > kSmallIconSize ? side : 1000 - side;
        return std::pair { sizeRank, -e.bitCount };
    };
    for (size_t k = 0; k < count; ++k) {
        size_t at = 6 + 14 * k;
        int colours = group.data[at + 2]; // bColorCount
        int bitCount = group.u16(at + 6); // wBitCount
        // A zero wBitCount is inferred from bColorCount; any count other than 2 or 16 is taken as
        // 8 bits.
        if (bitCount == 0)
            bitCount = colours == 2 ? 1 : colours == 16 ? 4 : 8;
        // A width or height byte of 0 stands for 256.
        GroupEntry entry { group.data[at] ? group.data[at] : 256, group.data[at + 1] ? group.data[at + 1] : 256, bitCount, group.u16(at + 12) };
        if (!best || score(entry) < score(*best))
            best = entry;
    }
    return best;
}

IconImage scaleToSmall(const IconImage& icon)
{
    if (icon.width == kSmallIconSize && icon.height == kSmallIconSize)
        return icon;
    IconImage small { kSmallIconSize, kSmallIconSize, std::vector<uint8_t>(4 * kSmallIconSize * kSmallIconSize) };
    for (int y = 0; y < kSmallIconSize; ++y) {
        for (int x = 0; x < kSmallIconSize; ++x) {
            // Nearest-neighbour sampling: output (x, y) takes source (x * width / 16, y * height /
            // 16). A 32 x 32 icon gives columns 0, 2, ..., 30.
            size_t from = 4 * (size_t(y * icon.height / kSmallIconSize) * size_t(icon.width) + size_t(x * icon.width / kSmallIconSize));
            std::memcpy(&small.bgra[4 * size_t(y * kSmallIconSize + x)], &icon.bgra[from], 4);
        }
    }
    return small;
}

} // namespace

std::optional<IconImage> decodeIconDib(const uint8_t* data, size_t size)
{
    Bytes icon { data, size };
    if (!icon.has(0, 40))
        return std::nullopt;
    uint32_t headerSize = icon.u32(0); // biSize
    int32_t width = int32_t(icon.u32(4)); // biWidth
    // biHeight covers both the XOR image and the AND mask, hence the halving. A negative value
    // fails the height check below.
    int32_t doubleHeight = int32_t(icon.u32(8)); // biHeight: XOR and AND masks, bottom-up
    int bitCount = icon.u16(14); // biBitCount
    uint32_t compression = icon.u32(16); // biCompression
    uint32_t coloursUsed = icon.u32(32); // biClrUsed
    int height = doubleHeight / 2;
    if (headerSize < 40 || width < 1 || width > 256 || height < 1 || height > 256 || compression != 0)
        return std::nullopt;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return std::nullopt;
    // biClrUsed of 0 means a full 2^bitCount palette; more than 256 entries are rejected.
    size_t paletteSize = bitCount <= 8 ? (coloursUsed ? coloursUsed : 1u << bitCount) : 0;
    if (paletteSize > 256)
        return std::nullopt;
    size_t palette = headerSize;
    // Rows are padded to 4 bytes. At width 16, a 4-bit row takes 64 bits, which is 8 bytes, and
    // the AND row takes 16 bits, which is 4 bytes.
    size_t xorStride = (size_t(width) * size_t(bitCount) + 31) / 32 * 4;
    size_t andStride = (size_t(width) + 31) / 32 * 4;
    size_t xorAt = palette + 4 * paletteSize;
    size_t andAt = xorAt + xorStride * size_t(height);
    if (!icon.has(palette, 4 * paletteSize) || !icon.has(xorAt, xorStride * size_t(height)))
        return std::nullopt;
    // Only a 32-bit image may lack the AND mask, since it can carry alpha instead.
    bool hasMask = icon.has(andAt, andStride * size_t(height));
    if (!hasMask && bitCount != 32)
        return std::nullopt;

    IconImage result { width, height, std::vector<uint8_t>(4 * size_t(width) * size_t(height)) };
    const ColorTable table = bitCount <= 8 ? readColorTable(icon.data + palette, paletteSize, 4) : ColorTable {};
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up, so output row y reads stored row height - 1 - y.
        const uint8_t* row = icon.data + xorAt + xorStride * size_t(height - 1 - y);
        uint8_t* out = &result.bgra[4 * size_t(y) * size_t(width)];
        if (bitCount <= 8) {
            expandIndexedRow(row, bitCount, width, table, out, 4);
            for (int x = 0; x < width; ++x)
                out[4 * x + 3] = 255;
            continue;
        }
        for (int x = 0; x < width; ++x, out += 4) {
            // Direct-colour pixels are bitCount / 8 bytes wide; in 32-bit images the fourth byte
            // is alpha.
            std::memcpy(out, row + size_t(x) * size_t(bitCount / 8), 3);
            out[3] = bitCount == 32 ? row[4 * size_t(x) + 3] : 255;
            anyAlpha = anyAlpha || (bitCount == 32 && out[3] != 0);
        }
    }
    // 32-bit images carry their own alpha; the others (and 32-bit ones with
    // none) take the AND mask, whose 1 bits are transparent.
    if (hasMask && !(bitCount == 32 && anyAlpha)) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* mask = icon.data + andAt + andStride * size_t(height - 1 - y);
            for (int x = 0; x < width; ++x)
                result.bgra[4 * (size_t(y) * size_t(width) + size_t(x)) + 3] = (mask[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
        }
    }
    return result;
}

std::optional<IconImage> readSmallIconFromPe(const uint8_t* data, size_t size)
{
    PeImage pe(Bytes { data, size });
    if (!pe.open())
        return std::nullopt;
    std::optional<GroupEntry> entry = chooseSmallEntry(pe.resource(kRtGroupIcon, std::nullopt));
    if (!entry)
        return std::nullopt;
    // The chosen group entry's id names the RT_ICON resource that holds the image itself.
    Bytes image = pe.resource(kRtIcon, entry->id);
    std::optional<IconImage> icon = image.size ? decodeIconDib(image.data, image.size) : std::nullopt;
    if (!icon)
        return std::nullopt;
    return scaleToSmall(*icon);
}

} // namespace vextora
