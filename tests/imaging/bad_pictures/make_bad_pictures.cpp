// Writes a suite of damaged and hostile picture files into a folder:
//   make_bad_pictures FOLDER
// First sound originals of every format users meet (ImageMagick's convert
// and the picture library's own save functions make them, in
// FOLDER/originals), then from each: cuts at several points, single flipped
// bytes, headers claiming huge sizes, and random bytes after its magic; plus
// random bytes under every extension (all in FOLDER/bad). The same folder
// name gives the same files on every run.
#include "support/freeimage_fixtures.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace vextora::fixtures;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// 47 x 33, a colour per uneven quarter and a gradient, so that every reader
// meets more than one colour.
Rgba pixel(int x, int y)
{
    // Each channel stays within 0..255 over 47 x 33. Red is 230 left of column 20 and 20 + 3y
    // after it, at most 116. Green is 40 + 4x above row 14, at most 224, and 200 below. Blue wraps
    // x*y. Alpha falls from 255 to 25 at x = 46.
    return Rgba { uint8_t(x < 20 ? 230 : 20 + 3 * y), uint8_t(y < 14 ? 40 + 4 * x : 200), uint8_t((x * y) % 256), uint8_t(255 - 5 * x) };
}

// True only when the shell command exits with status 0. Its error output is discarded, so a
// failure shows only through the caller's "couldn't make" message.
bool run(const std::string& command)
{
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// Single quotes keep folder names with spaces in one shell word for the convert commands built
// below.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The floating-point formats, written by the picture library itself.
bool saveFloatPicture(const fs::path& path, int format)
{
    // Loads the library at run time and looks up four entry points by name. A missing library or
    // entry point returns false before anything is written.
    void* library = dlopen("libfreeimage.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    auto allocate = reinterpret_cast<void* (*)(int, int, int, int, unsigned, unsigned, unsigned)>(dlsym(library, "FreeImage_AllocateT"));
    auto scanLine = reinterpret_cast<float* (*)(void*, int)>(dlsym(library, "FreeImage_GetScanLine"));
    auto save = reinterpret_cast<int (*)(int, void*, const char*, int)>(dlsym(library, "FreeImage_Save"));
    auto unload = reinterpret_cast<void (*)(void*)>(dlsym(library, "FreeImage_Unload"));
    if (!allocate || !scanLine || !save || !unload)
        return false;
    // A 47 x 33 bitmap of 96 bits, three floats, a pixel, filled from pixel() with its alpha
    // dropped.
    constexpr int kTypeRgbFloat = 11;
    void* bitmap = allocate(kTypeRgbFloat, 47, 33, 96, 0, 0, 0);
    for (int y = 0; y < 33; ++y) {
        float* row = scanLine(bitmap, 32 - y);
        for (int x = 0; x < 47; ++x) {
            Rgba c = pixel(x, y);
            row[3 * x] = c.r / 255.0f, row[3 * x + 1] = c.g / 255.0f, row[3 * x + 2] = c.b / 2.0f;
        }
    }
    // A nonzero result from the save means success. The bitmap is unloaded whether or not the save
    // worked.
    bool saved = save(format, bitmap, path.c_str(), 0) != 0;
    unload(bitmap);
    return saved;
}

// One convert output. name is the file under the originals folder, and options go between the
// input and the output name. coder is glued to the front of the output path inside its quotes, so
// rle8.bmp is written as 'bmp3:' followed by the path.
struct Original {
    const char* name;
    const char* options;
    const char* coder = ""; // put before the output name: "bmp3:" and the like
};

// What convert makes from the reference picture, by output name and options.
const Original kConverted[] = {
    { "os2.bmp", "", "bmp2:" },
    { "rle8.bmp", "-colors 60 -type Palette -compress RLE", "bmp3:" },
    { "rle4.bmp", "-colors 14 -compress RLE", "bmp3:" },
    { "bitfields565.bmp", "-define bmp:subtype=RGB565", "bmp:" },
    { "v5-alpha.bmp", "-alpha set", "bmp:" },
    { "interlaced.png", "-interlace PNG" },
    { "grey.png", "-colorspace Gray" },
    { "progressive.jpg", "-interlace JPEG" },
    { "cmyk.jpg", "-colorspace CMYK" },
    { "grey.jpg", "-colorspace Gray" },
    { "lzw.tif", "-compress LZW" },
    { "jpeg.tif", "-compress JPEG" },
    { "tiled.tif", "-define tiff:tile-geometry=16x16" },
    { "cmyk.tif", "-colorspace CMYK" },
    { "single.gif", "" },
    { "interlaced.gif", "-interlace GIF" },
    { "icons.ico", "-define icon:auto-resize=16,32,48" },
    { "picture.xpm", "-colors 30" },
    { "raw.ppm", "" },
    { "ascii.ppm", "-compress none" },
    { "grey.pgm", "" },
    { "mono.pbm", "" },
    { "plain.tga", "" },
    { "rle.tga", "-compress RLE" },
    { "picture.psd", "" },
    { "picture.pict", "" },
    { "picture.hdr", "" },
};

// Writes each original into folder and returns the paths that exist afterwards, in the order they
// were made. A failed one is reported on stderr and left out, so the list can be shorter than the
// attempts but holds no missing file. The reference PNG is made first because every convert call
// reads it; if it fails, every converted original fails too.
std::vector<fs::path> makeOriginals(const fs::path& folder)
{
    fs::create_directories(folder);
    std::vector<fs::path> made;
    // A file counts only if its maker reported success and the file is really there afterwards.
    auto keep = [&](const fs::path& path, bool ok) {
        if (ok && fs::exists(path))
            made.push_back(path);
        else
            std::fprintf(stderr, "make_bad_pictures: couldn't make %s\n", path.c_str());
    };
    // Sixteen colours shared by the paletted files. paletted picks entry (x/3 + y/5) % 16, so
    // pixel (7, 12) takes entry 2 + 2 = 4, which gives diagonal bands.
    SaveOptions palette;
    for (int i = 0; i < 16; ++i)
        palette.palette.push_back(Rgba { uint8_t(16 * i), uint8_t(255 - 16 * i), uint8_t(i * 40 % 256) });
    auto paletted = [&](int x, int y) { return palette.palette[size_t((x / 3 + y / 5) % 16)]; };
    // Options used only by exif.jpg.
    SaveOptions exif;
    exif.exifOrientation = 6;
    exif.jpegQuality = 90;

    const fs::path reference = folder / "reference.png";
    keep(reference, saveFixture(reference, FileFormat::Png, PixelLayout::Rgba32, 47, 33, pixel));
    keep(folder / "rgb24.bmp", saveFixture(folder / "rgb24.bmp", FileFormat::Bmp, PixelLayout::Rgb24, 47, 33, pixel));
    keep(folder / "pal8.bmp", saveFixture(folder / "pal8.bmp", FileFormat::Bmp, PixelLayout::Palette8, 47, 33, paletted, palette));
    keep(folder / "pal4.bmp", saveFixture(folder / "pal4.bmp", FileFormat::Bmp, PixelLayout::Palette4, 47, 33, paletted, palette));
    // The 1-bit file uses only entries 0 and 1, alternating as a checkerboard.
    keep(folder / "pal1.bmp", saveFixture(folder / "pal1.bmp", FileFormat::Bmp, PixelLayout::Palette1, 47, 33,
        [&](int x, int y) { return palette.palette[size_t((x + y) % 2)]; }, palette));
    keep(folder / "rgb555.bmp", saveFixture(folder / "rgb555.bmp", FileFormat::Bmp, PixelLayout::Rgb555, 47, 33, pixel));
    keep(folder / "rgba32.bmp", saveFixture(folder / "rgba32.bmp", FileFormat::Bmp, PixelLayout::Rgba32, 47, 33, pixel));
    keep(folder / "palette.png", saveFixture(folder / "palette.png", FileFormat::Png, PixelLayout::Palette8, 47, 33, paletted, palette));
    keep(folder / "rgb48.png", saveFixture(folder / "rgb48.png", FileFormat::Png, PixelLayout::Rgb48, 47, 33, pixel));
    keep(folder / "rgba64.png", saveFixture(folder / "rgba64.png", FileFormat::Png, PixelLayout::Rgba64, 47, 33, pixel));
    keep(folder / "baseline.jpg", saveFixture(folder / "baseline.jpg", FileFormat::Jpeg, PixelLayout::Rgb24, 47, 33, pixel));
    keep(folder / "exif.jpg", saveFixture(folder / "exif.jpg", FileFormat::Jpeg, PixelLayout::Rgb24, 47, 33, pixel, exif));
    keep(folder / "rgb.tif", saveFixture(folder / "rgb.tif", FileFormat::Tiff, PixelLayout::Rgb24, 47, 33, pixel));
    keep(folder / "rgb48.tif", saveFixture(folder / "rgb48.tif", FileFormat::Tiff, PixelLayout::Rgb48, 47, 33, pixel));
    keep(folder / "picture.exr", saveFloatPicture(folder / "picture.exr", 29));
    // Each converted original comes from reference.png, and each failure is reported on its own.
    for (const Original& original : kConverted) {
        const fs::path path = folder / original.name;
        keep(path, run("convert " + quoted(reference) + " " + original.options + " '" + original.coder + path.string() + "'"));
    }
    // convert applies -rotate and -flop only to the frames already read. The first frame is
    // therefore the transformed reference and the second the plain one, giving two pages or two
    // animation frames.
    keep(folder / "two-pages.tif", run("convert " + quoted(reference) + " -rotate 90 " + quoted(reference) + " " + quoted(folder / "two-pages.tif")));
    keep(folder / "animated.gif", run("convert -delay 10 " + quoted(reference) + " -flop " + quoted(reference) + " " + quoted(folder / "animated.gif")));
    return made;
}

// CRC-32 computed one bit at a time. The mask (0 - (crc & 1)) is all ones only when the low bit is
// set, so the constant is XORed in just then. The register starts at all ones and is inverted at
// the end.
uint32_t crc32(const uint8_t* bytes, size_t size)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc >> 1 ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// Writes the low `size` bytes of value at `at`, most significant first when bigEndian. Bytes that
// would fall past the end are dropped, so a patch never grows the buffer. For example, put(b, 5,
// 0xFFFF, 2, true) sets b[5] and b[6] to 0xFF.
void put(Bytes& bytes, size_t at, uint64_t value, int size, bool bigEndian)
{
    for (int i = 0; i < size && at + size_t(i) < bytes.size(); ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * (bigEndian ? size - 1 - i : i)));
}

// Reads up to 4 bytes the way put writes them. Bytes past the end count as zero, so a short file
// yields a smaller value instead of a read outside the vector.
uint32_t get(const Bytes& bytes, size_t at, int size, bool bigEndian)
{
    uint32_t value = 0;
    for (int i = 0; i < size && at + size_t(i) < bytes.size(); ++i)
        value |= uint32_t(bytes[at + size_t(i)]) << (8 * (bigEndian ? size - 1 - i : i));
    return value;
}

// Offset of the first match at or after `from`, or npos. A `from` past the end, npos included, is
// clamped to the end, so a search chained after a failed one also gives npos.
size_t find(const Bytes& bytes, const std::string& text, size_t from = 0)
{
    auto at = std::search(bytes.begin() + long(std::min(from, bytes.size())), bytes.end(), text.begin(), text.end());
    return at == bytes.end() ? std::string::npos : size_t(at - bytes.begin());
}

// Replaces the first two decimal numbers from `from` on by `replacement`.
Bytes replaceTwoNumbers(const Bytes& bytes, size_t from, const std::string& replacement)
{
    // With no digit after `from`, start and end both reach the size and the replacement is simply
    // appended.
    size_t start = from;
    while (start < bytes.size() && !std::isdigit(bytes[start]))
        ++start;
    size_t end = start;
    // Only the gap after the first number is skipped. For "P6\n47 33\n255\n" from 2, start lands
    // on '4', the first pass runs over "47 " and the second over "33", so the result is "P6\n",
    // the replacement, then "\n255\n".
    for (int numbers = 0; numbers < 2 && end < bytes.size(); ++numbers) {
        while (end < bytes.size() && std::isdigit(bytes[end]))
            ++end;
        while (numbers == 0 && end < bytes.size() && !std::isdigit(bytes[end]))
            ++end;
    }
    Bytes out(bytes.begin(), bytes.begin() + long(start));
    out.insert(out.end(), replacement.begin(), replacement.end());
    out.insert(out.end(), bytes.begin() + long(end), bytes.end());
    return out;
}

// ihdr is the offset of the IHDR chunk's length field. Width goes 8 bytes in and height 12 bytes
// in. The CRC over the 4-byte type and 13 data bytes (17 bytes from ihdr + 4) is rewritten at ihdr
// + 21 so the chunk still passes its checksum. With ihdr 8 this covers bytes 12..28 with the CRC
// at 29..32, hence the caller's need for more than 33 bytes.
void patchPngSize(Bytes& png, size_t ihdr, uint32_t width, uint32_t height)
{
    put(png, ihdr + 8, width, 4, true);
    put(png, ihdr + 12, height, 4, true);
    put(png, ihdr + 21, crc32(&png[ihdr + 4], 17), 4, true);
}

// header is where the DIB header begins: 14 in a BMP file, the image offset in an icon. A header
// size of 12 means 16-bit width and height at +4 and +6; any other size means 32-bit fields at +4
// and +8.
void patchBmpSize(Bytes& bmp, size_t header, uint32_t width, uint32_t height)
{
    if (get(bmp, header, 4, false) == 12) {
        put(bmp, header + 4, width, 2, false);
        put(bmp, header + 6, height, 2, false);
    } else {
        put(bmp, header + 4, width, 4, false);
        put(bmp, header + 8, height, 4, false);
    }
}

// The same picture with its header claiming a huge size, one variant per
// way of saying it; none when the format's header wasn't found.
std::vector<Bytes> hugeClaims(const std::string& extension, const Bytes& original)
{
    std::vector<Bytes> variants;
    // Every variant patches its own copy of the original, so no two claims combine.
    auto variant = [&](auto&& patch) {
        Bytes copy = original;
        patch(copy);
        variants.push_back(std::move(copy));
    };
    // The IHDR chunk always follows the 8-byte PNG signature, so its offset is fixed at 8.
    if (extension == ".png" && original.size() > 33) {
        variant([](Bytes& b) { patchPngSize(b, 8, 100000, 100000); });
        variant([](Bytes& b) { patchPngSize(b, 8, 0x7FFFFFFF, 0x7FFFFFFF); });
        variant([](Bytes& b) { patchPngSize(b, 8, 1, 0x7FFFFFFF); });
    } else if (extension == ".bmp" && original.size() > 30) {
        variant([](Bytes& b) { patchBmpSize(b, 14, 100000, 100000); });
        // Read as a signed 32-bit value, 0x80000001 is negative, so the height claims a top-down
        // picture of nearly 2^31 rows.
        variant([](Bytes& b) { patchBmpSize(b, 14, 0x7FFFFFFF, 0x80000001); });
        variant([](Bytes& b) { patchBmpSize(b, 14, 0xFFFF, 0xFFFF); });
    } else if (extension == ".jpg") {
        // Finds the first FF C0, C1 or C2 start-of-frame marker. Its segment holds a 2-byte length
        // and 1-byte precision, then height at +5 and width at +7, both big-endian. The loop bound
        // keeps both fields inside the file. The lambdas capture `at` by reference, which holds
        // because each runs inside variant before the break.
        for (size_t at = 2; at + 9 < original.size(); ++at)
            if (original[at] == 0xFF && (original[at + 1] == 0xC0 || original[at + 1] == 0xC1 || original[at + 1] == 0xC2)) {
                variant([&](Bytes& b) { put(b, at + 5, 0xFFFF, 2, true), put(b, at + 7, 0xFFFF, 2, true); });
                variant([&](Bytes& b) { put(b, at + 5, 0, 2, true); });
                break;
            }
    } else if (extension == ".gif" && original.size() > 13) {
        // The first image descriptor follows the 13-byte header and, when bit 0x80 of byte 10 is
        // set, a global table of 3 * (2 << n) bytes, where n is the low three bits. Flags 0xF7
        // give 768 bytes and a search starting at 781.
        size_t descriptor = 13 + ((original[10] & 0x80) ? 3 * (size_t(2) << (original[10] & 7)) : 0);
        variant([&](Bytes& b) {
            // The logical screen size at 6 and 8, and the image's own width and height at +5 and
            // +7 after the ',' introducer, all claim 65535, little-endian.
            put(b, 6, 0xFFFF, 2, false), put(b, 8, 0xFFFF, 2, false);
            size_t image = find(b, ",", descriptor);
            put(b, image + 5, 0xFFFF, 2, false), put(b, image + 7, 0xFFFF, 2, false);
        });
    } else if (extension == ".tif" && original.size() > 8) {
        // A first byte of 'M' means big-endian, anything else little-endian. Offset 4 gives the
        // first directory, which begins with a 2-byte count of 12-byte entries: tag, type, count,
        // value. Only that first directory is patched, so the second page of two-pages.tif keeps
        // its size.
        const bool big = original[0] == 'M';
        variant([&](Bytes& b) {
            size_t ifd = get(b, 4, 4, big);
            size_t entries = get(b, ifd, 2, big);
            for (size_t e = 0; e < entries && ifd + 14 + 12 * e < b.size(); ++e) {
                size_t entry = ifd + 2 + 12 * e;
                uint32_t tag = get(b, entry, 2, big), type = get(b, entry + 2, 2, big);
                if (tag == 256 || tag == 257) // ImageWidth, ImageLength
                    type == 3 ? put(b, entry + 8, 0xFFFF, 2, big) : put(b, entry + 8, 0x7FFFFFFF, 4, big);
            }
        });
    } else if (extension == ".ico" && original.size() > 22) {
        variant([](Bytes& b) {
            // Byte 18 holds the first entry's image offset. An image starting with the PNG
            // signature, whose "PNG" sits at image + 1, gets its IHDR patched 8 bytes in. Any
            // other image is treated as a bare DIB header at that offset.
            size_t image = get(b, 18, 4, false);
            if (find(b, "PNG", image) == image + 1)
                patchPngSize(b, image + 8, 200000, 200000);
            else
                patchBmpSize(b, image, 200000, 400000);
        });
    } else if (extension == ".psd" && original.size() > 22) {
        // The two big-endian 32-bit size fields at 14 and 18, after the signature, version,
        // reserved bytes and channel count.
        variant([](Bytes& b) { put(b, 14, 300000, 4, true), put(b, 18, 300000, 4, true); });
    } else if (extension == ".tga" && original.size() > 18) {
        // The little-endian 16-bit width and height at 12 and 14.
        variant([](Bytes& b) { put(b, 12, 0xFFFF, 2, false), put(b, 14, 0xFFFF, 2, false); });
    } else if (extension == ".pict" && original.size() > 530) {
        // Two big-endian 16-bit fields at 518 and 520, past the 512-byte preamble.
        variant([](Bytes& b) { put(b, 518, 0x7FFF, 2, true), put(b, 520, 0x7FFF, 2, true); });
    } else if (extension == ".ppm" || extension == ".pgm" || extension == ".pbm") {
        // Starting at 2 steps over the digit in the magic, such as the 6 of P6, so the two numbers
        // replaced are the width and height.
        variants.push_back(replaceTwoNumbers(original, 2, "100000 100000"));
        variants.push_back(replaceTwoNumbers(original, 2, "4294967295 4294967295"));
    } else if (extension == ".xpm") {
        // The first quoted string after the opening brace begins with the width and height. If
        // either search fails, find returns npos and no variant is added.
        size_t values = find(original, "\"", find(original, "{"));
        if (values != std::string::npos)
            variants.push_back(replaceTwoNumbers(original, values, "100000 100000"));
    } else if (extension == ".hdr") {
        // Only the "-Y H +X W" resolution line is matched. replaceTwoNumbers swallows " +X "
        // between the two numbers, so the replacement puts it back: "-Y 33 +X 47" becomes "-Y
        // 1000000 +X 1000000".
        size_t line = find(original, "-Y ");
        if (line != std::string::npos)
            variants.push_back(replaceTwoNumbers(original, line, "1000000 +X 1000000"));
    } else if (extension == ".exr") {
        // An attribute is its name and a zero byte, the type "box2i" with its zero (6 bytes), a
        // 4-byte size, then four little-endian ints xMin, yMin, xMax, yMax. The patch raises xMax
        // and yMax. Each window found gives its own variant.
        for (const char* window : { "dataWindow", "displayWindow" }) {
            size_t at = find(original, std::string(window) + '\0' + "box2i");
            if (at != std::string::npos)
                variant([&](Bytes& b) {
                    size_t box = at + std::strlen(window) + 1 + 6 + 4;
                    put(b, box + 8, 0x3FFFFFFF, 4, false), put(b, box + 12, 0x3FFFFFFF, 4, false);
                });
        }
    }
    return variants;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bad_pictures FOLDER\n");
        return 2;
    }
    const fs::path folder = argv[1];
    // The originals list may be partial. Damaged files are made from whatever exists, and the exit
    // status is 1 only when none were made.
    const std::vector<fs::path> originals = makeOriginals(folder / "originals");
    fs::create_directories(folder / "bad");
    // The seed is fixed and draws happen in a fixed order: per original in makeOriginals' order,
    // then the per-extension files. The same tools therefore give the same bytes. Adding, removing
    // or reordering an original, or one failing to be made, shifts every later draw.
    std::mt19937 random(20260413);
    auto randomBytes = [&](size_t count) {
        Bytes bytes(count);
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
        return bytes;
    };
    // Output names are stem, kind and the original's extension. A 16-byte cut of rle8.bmp becomes
    // rle8-cut16.bmp. Equal names overwrite each other.
    auto write = [&](const fs::path& original, const std::string& kind, const Bytes& bytes) {
        writeFileBytes(folder / "bad" / (original.stem().string() + "-" + kind + original.extension().string()), bytes);
    };

    for (const fs::path& original : originals) {
        const Bytes bytes = readFileBytes(original);
        const size_t size = bytes.size();
        // For a 100-byte file the cuts are 1, 16, 64, 25, 50, 75 and 99. Any cut not below the
        // size is skipped, and a repeated cut rewrites the same file.
        for (size_t cut : { size_t(1), size_t(16), size_t(64), size / 4, size / 2, 3 * size / 4, size - 1 })
            if (cut < size)
                write(original, "cut" + std::to_string(cut), Bytes(bytes.begin(), bytes.begin() + long(cut)));
        // Header bytes first, where the sizes and offsets are; then anywhere.
        std::vector<size_t> flips;
        // Every seventh offset within the first 64 bytes (0, 7, ..., 63), then four random offsets
        // anywhere. A repeated offset rewrites the same file name.
        for (size_t at = 0; at < std::min<size_t>(size, 64); at += 7)
            flips.push_back(at);
        for (int i = 0; i < 4; ++i)
            flips.push_back(random() % size);
        for (size_t at : flips) {
            Bytes flipped = bytes;
            // XOR with 0xFF inverts every bit of that one byte.
            flipped[at] ^= 0xFF;
            write(original, "flip" + std::to_string(at), flipped);
        }
        // Claims are numbered from 1 for each original. Extensions hugeClaims has no case for give
        // none.
        int claim = 0;
        for (const Bytes& huge : hugeClaims(original.extension().string(), bytes))
            write(original, "huge" + std::to_string(++claim), huge);
        // The first 16 bytes, or the whole of a shorter file, keep the magic, followed by as many
        // random bytes as the original has.
        Bytes magicThenNoise(bytes.begin(), bytes.begin() + long(std::min<size_t>(size, 16)));
        Bytes noise = randomBytes(size);
        magicThenNoise.insert(magicThenNoise.end(), noise.begin(), noise.end());
        write(original, "noise", magicThenNoise);
    }
    // Every extension gets an empty file and 4096 random bytes, including formats that have no
    // original.
    for (const char* extension : { ".bmp", ".png", ".jpg", ".tif", ".gif", ".ico", ".xpm", ".ppm", ".tga", ".psd",
             ".pict", ".hdr", ".exr", ".pcx", ".dds", ".jp2", ".j2k", ".jxr", ".webp", ".xbm", ".sgi", ".raw" }) {
        writeFileBytes(folder / "bad" / (std::string("empty") + extension), {});
        writeFileBytes(folder / "bad" / (std::string("random") + extension), randomBytes(4096));
    }
    std::printf("%zu originals\n", originals.size());
    return originals.empty() ? 1 : 0;
}
