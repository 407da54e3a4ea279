/*
 * Builds PE executables in memory, byte by byte, and checks what readSmallIconFromPe and
 * loadSmallIconFromFile make of them. iconDib encodes one icon image as a bottom-up DIB with its
 * AND mask, and groupDirectory lists such images under their resource ids. buildPe wraps any
 * resources in a one-section resource tree, and PeLayout records the offsets of the fields a test
 * may overwrite. typicalExecutable combines these into the usual fixture, which the tests read
 * whole, truncated, with one field changed, or with directories looping back to the root. They
 * expect either an upright 16 x 16 image with four coloured quadrants or no icon at all.
 */
#include "toolkit/headless/headless_backend.h"
#include "toolkit/pe_icon.h"

#include "support/freeimage_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace vextora;

namespace {

// A pixel in the byte order that DIB rows store and the reader returns: blue, green, red, alpha.
// The defaulted == lets the palette lookup and ASSERT_EQ compare whole pixels.
struct Bgra {
    uint8_t b, g, r, a;
    bool operator==(const Bgra&) const = default;
};

constexpr Bgra kRed { 0, 0, 255, 255 }, kGreen { 0, 255, 0, 255 }, kBlue { 255, 0, 0, 255 }, kYellow { 0, 255, 255, 255 };

// A distinct colour per quadrant, so a flipped or turned icon shows.
Bgra quadrant(int x, int y, int size)
{
    // The split is at size / 2. For size 16, columns 0 to 7 are left and 8 to 15 right. For 48 the
    // split is at 24, which lands on 8 once the image is scaled down by three.
    bool right = x >= size / 2, bottom = y >= size / 2;
    return bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed);
}

// Writes the low 16 bits of value little-endian at offset at, and drops any higher bits: 0x12345
// is stored as 0x45, 0x23. The vector must already hold at + 2 bytes.
void put16(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

// A little-endian 32-bit store made of two put16 calls, low half first; out must already hold at +
// 4 bytes.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    put16(out, at, value & 0xffff);
    put16(out, at + 2, value >> 16);
}

// Grows the vector by four bytes and writes value into them, as each palette entry needs.
void append32(std::vector<uint8_t>& out, uint32_t value)
{
    out.resize(out.size() + 4);
    put32(out, out.size() - 4, value);
}

// An icon image as a RT_ICON resource holds it: header, palette, XOR rows and AND rows, bottom-up.
std::vector<uint8_t> iconDib(int size, int bitCount, const std::function<Bgra(int, int)>& pixel,
    const std::function<bool(int, int)>& transparent)
{
    // Starts with a 40-byte info header of zeros, so compression, image size and resolution stay
    // zero and only the fields set below differ.
    std::vector<uint8_t> out(40, 0);
    put32(out, 0, 40);
    put32(out, 4, uint32_t(size));
    // The height counts the XOR rows and the AND rows together, so a 16-pixel icon states 32.
    put32(out, 8, uint32_t(2 * size));
    put16(out, 12, 1);
    put16(out, 14, uint32_t(bitCount));
    const Bgra palette[4] = { kRed, kGreen, kBlue, kYellow };
    // Only the 8-bit form carries a palette. Its four RGBQUAD entries come right after the header,
    // blue in the low byte and the reserved byte zero. biClrUsed tells the reader that four
    // entries follow, not 256.
    if (bitCount == 8) {
        for (const Bgra& c : palette)
            append32(out, uint32_t(c.b) | uint32_t(c.g) << 8 | uint32_t(c.r) << 16);
        put32(out, 32, 4); // biClrUsed
    }
    // Rows are padded to a multiple of four bytes. Sixteen pixels at 24 bits give (384 + 31) / 32
    // * 4 = 48 bytes; at 8 bits they give 16 bytes.
    size_t stride = (size_t(size) * bitCount + 31) / 32 * 4;
    // Rows go out from y = size - 1 down to 0, so the first row in the data is the bottom of the
    // picture.
    for (int y = size - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < size; ++x) {
            Bgra c = pixel(x, y);
            // A colour that matches none of the four palette entries keeps index 0, which is red.
            if (bitCount == 8) {
                for (uint8_t k = 0; k < 4; ++k)
                    if (palette[k] == c)
                        row[size_t(x)] = k;
            } else {
                // Copies the first bitCount / 8 bytes of the Bgra: 24-bit rows take blue, green
                // and red, and 32-bit rows keep alpha as well.
                std::memcpy(&row[size_t(x) * size_t(bitCount / 8)], &c, size_t(bitCount / 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    // The AND mask has one bit per pixel, padded the same way, so a 16-pixel row takes (16 + 31) /
    // 32 * 4 = 4 bytes.
    size_t maskStride = (size_t(size) + 31) / 32 * 4;
    for (int y = size - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskStride, 0);
        for (int x = 0; x < size; ++x)
            if (transparent(x, y))
                row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// One image of an icon group: its edge length, its bit count, the RT_ICON resource id the group
// refers to it by, and the encoded DIB.
struct IconEntry {
    int size;
    int bitCount;
    uint16_t id;
    std::vector<uint8_t> image;
};

// Encodes a group icon resource: a 6-byte header (reserved 0, type 1, count) followed by one
// 14-byte entry per icon. Three icons give 6 + 42 = 48 bytes.
std::vector<uint8_t> groupDirectory(const std::vector<IconEntry>& icons)
{
    std::vector<uint8_t> out(6 + 14 * icons.size(), 0);
    put16(out, 2, 1);
    put16(out, 4, uint32_t(icons.size()));
    for (size_t k = 0; k < icons.size(); ++k) {
        size_t at = 6 + 14 * k;
        // Width and height are single bytes; colour count and reserved stay zero and planes are 1.
        // The stated byte count is the encoded image size, which is zero for an entry given no
        // image.
        out[at] = uint8_t(icons[k].size);
        out[at + 1] = uint8_t(icons[k].size);
        put16(out, at + 4, 1);
        put16(out, at + 6, uint32_t(icons[k].bitCount));
        put32(out, at + 8, uint32_t(icons[k].image.size()));
        // The id ties the entry to the RT_ICON resource with the same id, not to a position in the
        // file.
        put16(out, at + 12, icons[k].id);
    }
    return out;
}

// One resource to place in the tree: a numeric type, a numeric id and its raw bytes.
struct Resource {
    uint32_t type;
    uint32_t id;
    std::vector<uint8_t> data;
};

// Where the fields a hostile file might lie about sit in the built file.
struct PeLayout {
    std::vector<uint8_t> bytes;
    // File offset of the optional header, whose magic and data-directory count the tests
    // overwrite.
    size_t optionalHeader;
    // File offset of the resource data-directory entry, which holds an RVA followed by a size.
    size_t resourceDirectoryEntry;
    // File offset of the only section header.
    size_t sectionHeader;
    // File offset at which the resource section's bytes, and so its root directory, begin.
    size_t resourceSection;
    std::vector<size_t> dataAt; // file offset of each resource's data, in order
};

// The PE signature sits at 0x80 and the section's raw data at 0x200, so every header must fit
// below 0x200. With PE32+ the section header ends at 0x98 + 240 + 40 = 0x1b0.
constexpr size_t kPeHeader = 0x80;
constexpr uint32_t kSectionRva = 0x1000;
constexpr size_t kSectionFileOffset = 0x200;

// A PE file with one section holding a resource tree: one type directory per
// type (ids ascending), one language per resource, data in the given order.
PeLayout buildPe(const std::vector<Resource>& resources, bool plus = false)
{
    PeLayout layout;
    std::vector<uint8_t>& out = layout.bytes;
    // 224 and 240 bytes are the PE32 and PE32+ optional header sizes, each with 16 data
    // directories.
    size_t optionalSize = plus ? 240 : 224;
    // The first 0x200 bytes are zeros holding the DOS signature, e_lfanew pointing at the PE
    // signature, a COFF header declaring one section, and the optional header.
    out.assign(kSectionFileOffset, 0);
    out[0] = 'M';
    out[1] = 'Z';
    put32(out, 0x3c, kPeHeader);
    std::memcpy(&out[kPeHeader], "PE\0\0", 4);
    size_t coff = kPeHeader + 4;
    // The machine and the optional-header magic both switch with plus: 0x20b marks PE32+, 0x10b
    // marks PE32.
    put16(out, coff, plus ? 0x8664 : 0x14c);
    put16(out, coff + 2, 1);
    put16(out, coff + 16, uint32_t(optionalSize));
    layout.optionalHeader = coff + 20;
    put16(out, layout.optionalHeader, plus ? 0x20b : 0x10b);
    // The directory count sits 92 bytes into a PE32 optional header and 108 into a PE32+ one.
    // Directories follow it at 8 bytes each, and the resource directory is the third, hence + 4 +
    // 16.
    size_t countAt = layout.optionalHeader + (plus ? 108 : 92);
    put32(out, countAt, 16);
    layout.resourceDirectoryEntry = countAt + 4 + 16;
    // The section header comes right after the optional header, at 0x98 + 224 = 0x178 for PE32.
    layout.sectionHeader = layout.optionalHeader + optionalSize;

    // Distinct types in ascending order, as a directory's id entries are kept. For
    // typicalExecutable these are 3, 14 and 24, so root entry 1 is the group-icon type.
    std::vector<uint32_t> types;
    for (const Resource& r : resources)
        if (std::find(types.begin(), types.end(), r.type) == types.end())
            types.push_back(r.type);
    std::sort(types.begin(), types.end());

    // The root directory is a 16-byte header whose id-entry count sits at offset 14, then one
    // 8-byte entry per type. Three types give 40 bytes.
    std::vector<uint8_t> section(16 + 8 * types.size(), 0);
    put16(section, 14, uint32_t(types.size()));
    std::vector<size_t> dataEntryAt(resources.size());
    for (size_t t = 0; t < types.size(); ++t) {
        std::vector<size_t> members;
        for (size_t k = 0; k < resources.size(); ++k)
            if (resources[k].type == types[t])
                members.push_back(k);
        // Each subdirectory is appended where the section currently ends. Its offset, relative to
        // the section start, is stored with the high bit set to mark a directory rather than a
        // data entry.
        size_t typeDirectory = section.size();
        put32(section, 16 + 8 * t, types[t]);
        put32(section, 16 + 8 * t + 4, 0x80000000u | uint32_t(typeDirectory));
        section.resize(section.size() + 16 + 8 * members.size());
        put16(section, typeDirectory + 14, uint32_t(members.size()));
        for (size_t m = 0; m < members.size(); ++m) {
            // Each resource gets its own 24-byte language directory with a single entry. That
            // entry's offset has no high bit, so it names a 16-byte data entry.
            size_t language = section.size();
            put32(section, typeDirectory + 16 + 8 * m, resources[members[m]].id);
            put32(section, typeDirectory + 16 + 8 * m + 4, 0x80000000u | uint32_t(language));
            section.resize(section.size() + 24);
            put16(section, language + 14, 1);
            put32(section, language + 16, 0x409);
            // The data entry's RVA and size are filled in later, once every directory is laid out
            // and the data's position is known.
            dataEntryAt[members[m]] = section.size();
            put32(section, language + 20, uint32_t(section.size()));
            section.resize(section.size() + 16);
        }
    }
    for (size_t k = 0; k < resources.size(); ++k) {
        // Each resource's data starts on a four-byte boundary after all directories. Its RVA is
        // the section RVA plus its offset, and dataAt records the matching file offset.
        section.resize((section.size() + 3) / 4 * 4);
        put32(section, dataEntryAt[k], kSectionRva + uint32_t(section.size()));
        put32(section, dataEntryAt[k] + 4, uint32_t(resources[k].data.size()));
        layout.dataAt.push_back(kSectionFileOffset + section.size());
        section.insert(section.end(), resources[k].data.begin(), resources[k].data.end());
    }
    // The section maps RVA 0x1000 to file offset 0x200, so RVA 0x1000 + n is file byte 0x200 + n.
    // Its virtual and raw sizes are both the tree's length.
    put32(out, layout.resourceDirectoryEntry, kSectionRva);
    put32(out, layout.resourceDirectoryEntry + 4, uint32_t(section.size()));
    std::memcpy(&out[layout.sectionHeader], ".rsrc", 5);
    put32(out, layout.sectionHeader + 8, uint32_t(section.size()));
    put32(out, layout.sectionHeader + 12, kSectionRva);
    put32(out, layout.sectionHeader + 16, uint32_t(section.size()));
    put32(out, layout.sectionHeader + 20, kSectionFileOffset);
    layout.resourceSection = kSectionFileOffset;
    out.insert(out.end(), section.begin(), section.end());
    return layout;
}

// Marks only the top-right pixel. In the file this is bit 0x01 of byte 1 in the last mask row,
// because rows are stored bottom-up.
bool transparentCorner(int x, int y) { return x == 15 && y == 0; }

// The usual executable: a 32 x 32 and two 16 x 16 icons, the 24-bit one last in the file.
PeLayout typicalExecutable(bool plus = false)
{
    auto q32 = [](int x, int y) { return quadrant(x, y, 32); };
    auto q16 = [](int x, int y) { return quadrant(x, y, 16); };
    // Two 16 x 16 images compete, one 8-bit and one 24-bit, and only the 24-bit one has a
    // transparent pixel. expectQuadrants with cornerTransparent therefore shows which one was
    // picked.
    std::vector<IconEntry> icons = {
        { 32, 24, 1, iconDib(32, 24, q32, [](int, int) { return false; }) },
        { 16, 8, 2, iconDib(16, 8, q16, [](int, int) { return false; }) },
        { 16, 24, 3, iconDib(16, 24, q16, transparentCorner) },
    };
    // Resources are placed in this order, so dataAt[1] is the group and dataAt[4] is the 24-bit
    // 16-pixel image, whose data ends the file.
    return buildPe({
                       { 24, 1, std::vector<uint8_t>(20, 'm') }, // a manifest: another type
                       { 14, 1, groupDirectory(icons) },
                       { 3, 1, icons[0].image },
                       { 3, 2, icons[1].image },
                       { 3, 3, icons[2].image },
                   },
        plus);
}

// Reads pixel (x, y) of the decoded image, which the tests take as top-down, four bytes per pixel,
// with no row padding.
Bgra iconPixel(const IconImage& icon, int x, int y)
{
    const uint8_t* p = &icon.bgra[4 * (size_t(y) * size_t(icon.width) + size_t(x))];
    return { p[0], p[1], p[2], p[3] };
}

// The decoded icon must be exactly 16 x 16 and upright, each pixel matching its quadrant colour
// fully opaque. The only exception is the top-right pixel, which must have alpha 0 when
// cornerTransparent is set.
void expectQuadrants(const IconImage& icon, bool cornerTransparent)
{
    ASSERT_EQ(icon.width, 16);
    ASSERT_EQ(icon.height, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            Bgra expected = quadrant(x, y, 16);
            if (cornerTransparent && transparentCorner(x, y))
                expected.a = 0;
            ASSERT_EQ(iconPixel(icon, x, y), expected) << x << "," << y;
        }
}

TEST(PeIcon, TakesTheSixteenPixelIconOfMostColours)
{
    // Runs once for PE32 and once for PE32+, whose optional header is 16 bytes longer, so every
    // later header field moves.
    for (bool plus : { false, true }) {
        PeLayout pe = typicalExecutable(plus);
        std::optional<IconImage> icon = readSmallIconFromPe(pe.bytes.data(), pe.bytes.size());
        ASSERT_TRUE(icon) << plus;
        expectQuadrants(*icon, true);
    }
}

TEST(PeIcon, ScalesTheNearestSizeWhenThereIsNoSmallOne)
{
    auto q48 = [](int x, int y) { return quadrant(x, y, 48); };
    // A single 48 x 48 8-bit icon. The test expects it scaled to 16 x 16 with the quadrant edges
    // at 8, and no transparent pixel since its mask is empty.
    std::vector<IconEntry> icons = { { 48, 8, 7, iconDib(48, 8, q48, [](int, int) { return false; }) } };
    PeLayout pe = buildPe({ { 14, 5, groupDirectory(icons) }, { 3, 7, icons[0].image } });
    std::optional<IconImage> icon = readSmallIconFromPe(pe.bytes.data(), pe.bytes.size());
    ASSERT_TRUE(icon);
    expectQuadrants(*icon, false);
}

TEST(PeIcon, ThirtyTwoBitIconsKeepTheirAlpha)
{
    // Alpha is 16 * y + x, so each of the 256 pixels has its own value: 0 at the top left, 35 at
    // (3, 2) and 255 at (15, 15).
    auto translucent = [](int x, int y) {
        Bgra c = quadrant(x, y, 16);
        c.a = uint8_t(16 * y + x);
        return c;
    };
    // Every mask bit is set, yet the test expects alpha unchanged, so the 32-bit image's own alpha
    // must win over the AND mask.
    std::vector<IconEntry> icons = { { 16, 32, 1, iconDib(16, 32, translucent, [](int, int) { return true; }) } };
    PeLayout pe = buildPe({ { 14, 1, groupDirectory(icons) }, { 3, 1, icons[0].image } });
    std::optional<IconImage> icon = readSmallIconFromPe(pe.bytes.data(), pe.bytes.size());
    ASSERT_TRUE(icon);
    EXPECT_EQ(iconPixel(*icon, 3, 2), translucent(3, 2));
    EXPECT_EQ(iconPixel(*icon, 15, 15), translucent(15, 15));
}

TEST(PeIcon, NoIconInFilesWithoutOne)
{
    PeLayout noGroup = buildPe({ { 24, 1, std::vector<uint8_t>(20, 'm') } });
    // The PNG signature and an IHDR chunk name, padded with zeros to 200 bytes. The test expects
    // no icon from it rather than a decoded image.
    std::vector<uint8_t> png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
    png.resize(200, 0);
    std::vector<IconEntry> pngIcons = { { 16, 32, 1, png } };
    PeLayout pngOnly = buildPe({ { 14, 1, groupDirectory(pngIcons) }, { 3, 1, png } });
    // The group names id 9, but the only RT_ICON resource has id 1 and holds a whole executable,
    // so no icon entry matches.
    std::vector<IconEntry> missing = { { 16, 24, 9, {} } };
    PeLayout danglingId = buildPe({ { 14, 1, groupDirectory(missing) }, { 3, 1, typicalExecutable().bytes } });
    const std::string text = "#!/bin/sh\necho not an executable\n";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        { "no group icon", noGroup.bytes },
        { "only a PNG icon", pngOnly.bytes },
        { "group naming an icon that isn't there", danglingId.bytes },
        { "not a PE file", std::vector<uint8_t>(text.begin(), text.end()) },
        { "empty", {} },
    };
    // Each case must give no icon. The empty case passes an empty vector's pointer with size zero.
    for (const Case& c : cases)
        EXPECT_FALSE(readSmallIconFromPe(c.bytes.data(), c.bytes.size())) << c.what;
}

TEST(PeIcon, TruncatedFilesGiveNoIcon)
{
    PeLayout pe = typicalExecutable();
    // The chosen icon's data runs to the end of the file, so every shorter prefix cuts into bytes
    // the reader needs.
    size_t chosenEnd = pe.bytes.size(); // the chosen icon is the file's last resource
    for (size_t length = 0; length < chosenEnd; ++length) {
        std::vector<uint8_t> prefix(pe.bytes.begin(), pe.bytes.begin() + long(length)); // exact size for the sanitizer
        ASSERT_FALSE(readSmallIconFromPe(prefix.data(), prefix.size())) << length;
    }
}

TEST(PeIcon, LyingHeadersGiveNoIcon)
{
    const PeLayout pe = typicalExecutable();
    // File offsets of the group resource and of the 24-bit 16-pixel icon, the one the reader
    // returns when nothing is changed.
    const size_t group = pe.dataAt[1], icon = pe.dataAt[4];
    // One field to overwrite: its file offset, the new value, and whether it is 2 or 4 bytes wide.
    struct Lie {
        const char* what;
        size_t at;
        uint32_t value;
        int bytes;
    };
    // Offsets follow buildPe's layout. kPeHeader + 6 is the section count and kPeHeader + 20 the
    // optional-header size; optionalHeader + 92 is the PE32 directory count. Root entry 1 is the
    // group-icon type, and group + 2 and + 4 are the group's type and count. For the icon, + 0 is
    // the header size and + 4, + 8, + 14, + 16 are width, height, bit count and compression.
    const Lie lies[] = {
        { "e_lfanew beyond the file", 0x3c, 0xfffffff0u, 4 },
        { "e_lfanew at the file's end", 0x3c, uint32_t(pe.bytes.size() - 8), 4 },
        { "more sections than the file holds", kPeHeader + 6, 0xffff, 2 },
        { "optional header larger than the file", kPeHeader + 20, 0xffff, 2 },
        { "optional header too small for the directories", kPeHeader + 20, 100, 2 },
        { "unknown optional header magic", pe.optionalHeader, 0x107, 2 },
        { "too few data directories", pe.optionalHeader + 92, 2, 4 },
        { "resource RVA in no section", pe.resourceDirectoryEntry, 0x9000, 4 },
        { "section raw data beyond the file", pe.sectionHeader + 20, 0x7ffffff0u, 4 },
        { "root directory claims 65535 entries", pe.resourceSection + 14, 0xffff, 2 },
        { "type directory offset beyond the section", pe.resourceSection + 16 + 8 * 1 + 4, 0x8000fff0u, 4 },
        { "type entry pointing to data, not a directory", pe.resourceSection + 16 + 8 * 1 + 4, 0x10, 4 },
        { "group claims 65535 entries", group + 4, 0xffff, 2 },
        { "group of the wrong type", group + 2, 2, 2 },
        { "icon width beyond 256", icon + 4, 100000, 4 },
        { "icon width negative", icon + 4, 0xfffffff0u, 4 },
        { "icon height zero", icon + 8, 0, 4 },
        { "icon height larger than its data", icon + 8, 512, 4 },
        { "icon of 7 bits per pixel", icon + 14, 7, 2 },
        { "compressed icon", icon + 16, 1, 4 },
        { "header larger than the icon", icon, 0x10000, 4 },
    };
    for (const Lie& lie : lies) {
        // Each lie starts from a fresh copy, so exactly one field differs from a file that
        // otherwise yields an icon.
        std::vector<uint8_t> bytes = pe.bytes;
        if (lie.bytes == 2)
            put16(bytes, lie.at, lie.value);
        else
            put32(bytes, lie.at, lie.value);
        EXPECT_FALSE(readSmallIconFromPe(bytes.data(), bytes.size())) << lie.what;
    }
}

TEST(PeIcon, ADirectoryPointingBackToTheRootEnds)
{
    PeLayout pe = typicalExecutable();
    // Every type entry's target becomes the root directory itself.
    for (size_t k = 0; k < 3; ++k)
        put32(pe.bytes, pe.resourceSection + 16 + 8 * k + 4, 0x80000000u);
    // With the high bit set and offset 0, every type entry leads back to the root. The reader must
    // stop and give no icon rather than keep walking the same directory.
    EXPECT_FALSE(readSmallIconFromPe(pe.bytes.data(), pe.bytes.size()));
}

TEST(PeIcon, TheIconOfAFileBecomesTheWindowsIcon)
{
    headless::reset();
    fixtures::ScratchDirectory directory;
    // The executable is written to disk, so the icon comes through loadSmallIconFromFile rather
    // than the in-memory reader.
    ASSERT_TRUE(fixtures::writeFileBytes(directory.file("vextora2.exe"), typicalExecutable().bytes));
    ControlId window = create(ControlKind::Window, "Vextora 2 cube maker", 0, kCenter, kCenter, 610, 605);
    // A missing file gives handle 0, the same value that later clears a window's icon.
    EXPECT_EQ(loadSmallIconFromFile(directory.file("missing.exe")), 0);
    int icon = loadSmallIconFromFile(directory.file("vextora2.exe"));
    ASSERT_NE(icon, 0);
    // Assigning the handle makes the window's icon the decoded 16 x 16 image, transparent corner
    // included; assigning 0 removes it.
    assignWindowIcon(window, icon);
    ASSERT_NE(windowIcon(window), nullptr);
    expectQuadrants(*windowIcon(window), true);
    assignWindowIcon(window, 0);
    EXPECT_EQ(windowIcon(window), nullptr);
}

TEST(PeIcon, StartUpFilesThatArePipesAreNotWaitedFor)
{
    // "vextora2.exe" and "sample.bmp" as named pipes nobody writes to.
    headless::reset();
    fixtures::ScratchDirectory directory;
    const std::string icon = directory.file("vextora2.exe"), sample = directory.file("sample.bmp");
    // Both start-up files are created as named pipes that no process opens for writing.
    ASSERT_EQ(mkfifo(icon.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(sample.c_str(), 0600), 0);
    // In a child process, whose alarm ends a wait that would otherwise last for ever.
    const pid_t child = fork();
    // The child exits 1 if an icon came back, 2 if a bitmap came back, and 3 if the expected
    // warning is missing; it exits 0 only when all three checks pass.
    if (child == 0) {
        // The alarm is armed before either read. If a read blocks, the signal ends the child
        // within 60 seconds instead of hanging the run.
        alarm(60);
        if (loadSmallIconFromFile(icon) != 0)
            _exit(1);
        if (loadBitmapFromFile(sample) != nullptr)
            _exit(2);
        // The bitmap failure must be the first recorded warning, and it must name the pipe's path.
        const bool warned = !headless::recording().warnings.empty()
            && headless::recording().warnings.front() == "Unable to open '" + sample + "', in ReadDIB";
        _exit(warned ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // WIFEXITED is false when the alarm's signal ended the child, which means one of the reads
    // blocked on a pipe.
    ASSERT_TRUE(WIFEXITED(status)) << "the start-up files were waited for";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
