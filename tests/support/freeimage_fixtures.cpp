/*
 * Writes small picture files for tests through the FreeImage library, which is opened at run time
 * with dlopen rather than linked. A caller's pixel function gives a colour for each (x, y), with y
 * counting from the top. saveFixture widens 8-bit colours to 16 bits. saveFixture16 converts them
 * to the chosen layout row by row, mapping y onto FreeImage's bottom-up scan lines, then saves;
 * for JPEG it can splice in an EXIF orientation segment. saveSampleFixture writes float, double
 * and integer samples the same way. ScratchDirectory gives a test a temporary folder that is
 * removed along with it.
 */
#include "support/freeimage_fixtures.h"

#include <dlfcn.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

// The picture library opened here brings libraries with dynamic
// thread-local storage, whose blocks the leak checker of this toolchain
// misreads and then crashes on at exit; pointers kept only in thread-local
// storage are not looked for.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }

namespace vextora::fixtures {

namespace {

// FiBitmap is only ever handled by pointer, as the library's opaque bitmap.
struct FiBitmap;

// FreeImage's own numbers.
enum FiFormat { kFifBmp = 0, kFifJpeg = 2, kFifPng = 13, kFifTiff = 18, kFifHdr = 26, kFifExr = 29, kFifWebp = 35 };
enum FiType { kFitBitmap = 1, kFitUint16 = 2, kFitInt16 = 3, kFitUint32 = 4, kFitInt32 = 5, kFitFloat = 6, kFitDouble = 7, kFitRgb16 = 9, kFitRgba16 = 10, kFitRgbFloat = 11, kFitRgbaFloat = 12 };
// This flag is ORed with the quality number to keep chroma at full resolution.
constexpr int kJpegSubsampling444 = 0x10000;

// This holds the few library functions the fixtures call, bound by name from the shared library.
struct FreeImageApi {
    FiBitmap* (*allocateT)(int type, int width, int height, int bpp, unsigned red, unsigned green, unsigned blue);
    uint8_t* (*getScanLine)(FiBitmap*, int line); // line 0 is the bottom row
    uint8_t* (*getPalette)(FiBitmap*);            // RGBQUAD: blue, green, red, reserved
    int (*save)(int format, FiBitmap*, const char* path, int flags);
    void (*unload)(FiBitmap*);
};

const FreeImageApi* freeImageApi()
{
    // The binding runs once, on the first call; the library handle stays open so the pointers stay
    // valid.
    static const FreeImageApi api = [] {
        FreeImageApi bound {};
        void* library = dlopen("libfreeimage.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return bound;
        auto bind = [library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
        };
        bind(bound.allocateT, "FreeImage_AllocateT");
        bind(bound.getScanLine, "FreeImage_GetScanLine");
        bind(bound.getPalette, "FreeImage_GetPalette");
        bind(bound.save, "FreeImage_Save");
        bind(bound.unload, "FreeImage_Unload");
        return bound;
    }();
    // Completeness is checked on every call, so a missing library or any unbound symbol makes
    // every save return false.
    bool complete = api.allocateT && api.getScanLine && api.getPalette && api.save && api.unload;
    return complete ? &api : nullptr;
}

struct LayoutShape {
    int type, bpp;
    unsigned red, green, blue;
};

// This maps each layout to a FreeImage type, bits per pixel and red, green and blue masks. Palette
// and 16-bit-per-channel layouts pass no masks.
LayoutShape shapeOf(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::Palette1: return { kFitBitmap, 1, 0, 0, 0 };
    case PixelLayout::Palette4: return { kFitBitmap, 4, 0, 0, 0 };
    case PixelLayout::Palette8: return { kFitBitmap, 8, 0, 0, 0 };
    case PixelLayout::Rgb555: return { kFitBitmap, 16, 0x7C00, 0x03E0, 0x001F };
    case PixelLayout::Rgb565: return { kFitBitmap, 16, 0xF800, 0x07E0, 0x001F };
    case PixelLayout::Rgb24: return { kFitBitmap, 24, 0xFF0000, 0xFF00, 0xFF };
    case PixelLayout::Rgba32: return { kFitBitmap, 32, 0xFF0000, 0xFF00, 0xFF };
    case PixelLayout::Grey16: return { kFitUint16, 16, 0, 0, 0 };
    case PixelLayout::Rgb48: return { kFitRgb16, 48, 0, 0, 0 };
    case PixelLayout::Rgba64: return { kFitRgba16, 64, 0, 0, 0 };
    }
    return {};
}

// This scales a 16-bit value to 0..top, rounding to nearest. For example, 32768 to 255 gives
// (32768·255 + 32767) / 65535 = 128.
unsigned scaleDown(unsigned value16, unsigned top) { return (value16 * top + 32767) / 65535; }

void put16(uint8_t* at, unsigned value)
{
    // The low byte is written first, so values are stored little-endian.
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

// Returns false when a palette colour is missing or its index does not fit the bit depth; the
// caller then skips the save.
bool fillRow(uint8_t* line, PixelLayout layout, int width, int y, const PixelFunction16& pixel, const std::vector<Rgba>& palette)
{
    for (int x = 0; x < width; ++x) {
        Rgba16 c = pixel(x, y);
        uint8_t r = uint8_t(scaleDown(c.r, 255)), g = uint8_t(scaleDown(c.g, 255)), b = uint8_t(scaleDown(c.b, 255));
        switch (layout) {
        case PixelLayout::Palette1:
        case PixelLayout::Palette4:
        case PixelLayout::Palette8: {
            // A palette entry matches on the pixel's colour after scaling to 8 bits; alpha is not
            // compared.
            auto found = std::find_if(palette.begin(), palette.end(), [&](const Rgba& e) { return e.r == r && e.g == g && e.b == b; });
            if (found == palette.end())
                return false;
            unsigned index = unsigned(found - palette.begin());
            int bits = layout == PixelLayout::Palette1 ? 1 : layout == PixelLayout::Palette4 ? 4 : 8;
            int perByte = 8 / bits;
            // An index needing more bits than the depth, such as 2 at 1 bit, cannot be stored.
            if (index >> bits)
                return false;
            // Pixels fill each byte from the top bits down. At 4 bits, x = 0 goes to the high
            // nibble; at 1 bit, x = 3 goes to bit 4.
            line[x / perByte] |= uint8_t(index << ((perByte - 1 - x % perByte) * bits));
            break;
        }
        case PixelLayout::Rgb555:
            // These shifts match the masks 0x7C00, 0x03E0 and 0x001F that shapeOf gives this
            // layout.
            put16(line + 2 * x, scaleDown(c.r, 31) << 10 | scaleDown(c.g, 31) << 5 | scaleDown(c.b, 31));
            break;
        case PixelLayout::Rgb565:
            put16(line + 2 * x, scaleDown(c.r, 31) << 11 | scaleDown(c.g, 63) << 5 | scaleDown(c.b, 31));
            break;
        case PixelLayout::Rgb24:
        case PixelLayout::Rgba32: {
            int size = layout == PixelLayout::Rgb24 ? 3 : 4;
            uint8_t* at = line + size * x;
            // Bytes are stored blue, green, red, matching the 0xFF0000 red mask read
            // little-endian.
            at[0] = b, at[1] = g, at[2] = r;
            if (size == 4)
                at[3] = uint8_t(scaleDown(c.a, 255));
            break;
        }
        case PixelLayout::Grey16:
            // Grey16 keeps only the red channel, at full 16 bits.
            put16(line + 2 * x, c.r);
            break;
        case PixelLayout::Rgb48:
        case PixelLayout::Rgba64: {
            int size = layout == PixelLayout::Rgb48 ? 6 : 8;
            uint8_t* at = line + size * x;
            // Unlike the 8-bit layouts, 16-bit channels are stored in red, green, blue order.
            put16(at, c.r), put16(at + 2, c.g), put16(at + 4, c.b);
            if (size == 8)
                put16(at + 6, c.a);
            break;
        }
        }
    }
    return true;
}

// An APP1 segment holding a minimal EXIF block: one IFD with one entry,
// Orientation (tag 0x0112, SHORT), little-endian.
std::vector<uint8_t> exifOrientationSegment(int orientation)
{
    // The length 0x22 = 34 counts everything after the marker: 2 length bytes, 6 for "Exif\0\0",
    // an 8-byte TIFF header, a 2-byte count, the 12-byte entry and 4 bytes for the next-IFD
    // offset. The orientation fills the low byte of the entry's value field.
    return {
        0xFF, 0xE1, 0x00, 0x22, // APP1, length 34
        'E', 'x', 'i', 'f', 0, 0,
        'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, // TIFF header, first IFD at 8
        0x01, 0x00,                                   // one entry
        0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, uint8_t(orientation), 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, // no next IFD
    };
}

bool addExifOrientation(const std::string& path, int orientation)
{
    std::vector<uint8_t> jpeg = readFileBytes(path);
    // A missing or empty file reads as no bytes, and it fails here like any file that does not
    // start with the JPEG start marker FF D8.
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return false;
    std::vector<uint8_t> segment = exifOrientationSegment(orientation);
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end()); // right after SOI
    return writeFileBytes(path, jpeg);
}

int fiFormatOf(FileFormat format)
{
    switch (format) {
    case FileFormat::Bmp: return kFifBmp;
    case FileFormat::Png: return kFifPng;
    case FileFormat::Jpeg: return kFifJpeg;
    case FileFormat::Tiff: return kFifTiff;
    case FileFormat::Webp: return kFifWebp;
    case FileFormat::Hdr: return kFifHdr;
    case FileFormat::Exr: return kFifExr;
    }
    return kFifBmp;
}

} // namespace

// Fails without saving for a width or height below 1, a missing library, or a failed allocation.
bool saveFixture16(const std::string& path, FileFormat format, PixelLayout layout, int width, int height,
    const PixelFunction16& pixel, const SaveOptions& options)
{
    const FreeImageApi* fi = freeImageApi();
    if (!fi || width < 1 || height < 1)
        return false;
    LayoutShape shape = shapeOf(layout);
    FiBitmap* bitmap = fi->allocateT(shape.type, width, height, shape.bpp, shape.red, shape.green, shape.blue);
    if (!bitmap)
        return false;

    bool ok = true;
    if (shape.bpp <= 8) {
        uint8_t* table = fi->getPalette(bitmap);
        size_t entries = size_t(1) << shape.bpp;
        // The whole colour table is zeroed first, so any entry beyond the caller's palette is
        // black. A palette longer than the table is cut short, and its alpha is not copied.
        std::memset(table, 0, 4 * entries);
        for (size_t i = 0; i < std::min(options.palette.size(), entries); ++i) {
            table[4 * i] = options.palette[i].b;
            table[4 * i + 1] = options.palette[i].g;
            table[4 * i + 2] = options.palette[i].r;
        }
    }
    for (int y = 0; y < height && ok; ++y) {
        uint8_t* line = fi->getScanLine(bitmap, height - 1 - y);
        ok = fillRow(line, layout, width, y, pixel, options.palette);
    }

    int fiFormat = fiFormatOf(format), flags = 0; // WebP: lossy, the library's default quality
    if (format == FileFormat::Jpeg)
        flags = std::clamp(options.jpegQuality, 1, 100) | (options.jpegChromaSubsampling ? 0 : kJpegSubsampling444);
    ok = ok && fi->save(fiFormat, bitmap, path.c_str(), flags);
    // The bitmap is unloaded whether the fill or the save succeeded or not.
    fi->unload(bitmap);
    // The EXIF segment is added only after a successful JPEG save with an orientation from 1 to 8;
    // other values add nothing.
    if (ok && format == FileFormat::Jpeg && options.exifOrientation >= 1 && options.exifOrientation <= 8)
        ok = addExifOrientation(path, options.exifOrientation);
    return ok;
}

bool saveFixture(const std::string& path, FileFormat format, PixelLayout layout, int width, int height,
    const PixelFunction& pixel, const SaveOptions& options)
{
    auto widened = [&pixel](int x, int y) {
        Rgba c = pixel(x, y);
        // Multiplying by 257 maps 255 exactly to 65535, and scaleDown gives the byte back: 200
        // widens to 51400, and (51400·255 + 32767) / 65535 = 200.
        return Rgba16 { uint16_t(c.r * 257), uint16_t(c.g * 257), uint16_t(c.b * 257), uint16_t(c.a * 257) };
    };
    return saveFixture16(path, format, layout, width, height, widened, options);
}

bool saveSampleFixture(const std::string& path, FileFormat format, SampleLayout layout, int width, int height, const SampleFunction& samples)
{
    struct Shape {
        int type, bpp, channels;
    };
    const Shape shapes[] = { { kFitFloat, 32, 1 }, { kFitDouble, 64, 1 }, { kFitInt16, 16, 1 }, { kFitInt32, 32, 1 }, { kFitUint32, 32, 1 },
        { kFitRgbFloat, 96, 3 }, { kFitRgbaFloat, 128, 4 } };
    // The table is indexed by the layout's ordinal, so its rows must follow the order of
    // SampleLayout's values.
    const Shape shape = shapes[size_t(layout)];
    const FreeImageApi* fi = freeImageApi();
    if (!fi || width < 1 || height < 1)
        return false;
    FiBitmap* bitmap = fi->allocateT(shape.type, width, height, shape.bpp, 0, 0, 0);
    if (!bitmap)
        return false;
    for (int y = 0; y < height; ++y) {
        uint8_t* line = fi->getScanLine(bitmap, height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::array<double, 4> values = samples(x, y);
            // Each pixel takes bpp / 8 bytes; for example, 12 for three floats.
            uint8_t* at = line + size_t(x) * size_t(shape.bpp / 8);
            for (int c = 0; c < shape.channels; ++c) {
                const double value = values[size_t(c)];
                // Single-channel layouts write at the pixel start. The float layouts, under
                // default, put channel c at byte 4·c, so RGBA writes all four values.
                switch (layout) {
                case SampleLayout::Double: std::memcpy(at, &value, 8); break;
                // lround rounds halves away from zero, and negative values keep their sign in the
                // signed types.
                case SampleLayout::Int16: { const auto v = int16_t(std::lround(value)); std::memcpy(at, &v, 2); break; }
                case SampleLayout::Int32: { const auto v = int32_t(std::lround(value)); std::memcpy(at, &v, 4); break; }
                case SampleLayout::Uint32: { const auto v = uint32_t(std::llround(value)); std::memcpy(at, &v, 4); break; }
                default: { const auto v = float(value); std::memcpy(at + 4 * c, &v, 4); break; }
                }
            }
        }
    }
    const bool ok = fi->save(fiFormatOf(format), bitmap, path.c_str(), 0);
    fi->unload(bitmap);
    return ok;
}

std::vector<uint8_t> readFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // trunc replaces any earlier content.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The result is the stream's state after flushing, so a file that failed to open or write
    // gives false.
    return bool(file.flush());
}

ScratchDirectory::ScratchDirectory()
{
    // mkdtemp replaces the six X characters with unique ones and creates the directory;
    // std::string::data is writable here.
    std::string pattern = (std::filesystem::temp_directory_path() / "vextora-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("can't make a scratch directory");
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    // The whole tree is removed, and any error is ignored so the destructor never throws.
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

} // namespace vextora::fixtures
