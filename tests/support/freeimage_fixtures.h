// Test pictures written with the FreeImage library, so tests and benchmarks
// can make every format and depth the loader reads. The library is opened
// here with dlopen, apart from the program's own binding. Pixels are given
// top-down: pixel(0, 0) is the picture's top-left pixel. Failures return
// false (library missing, a colour not in the palette, a format that can't
// hold the layout, a file that can't be written).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vextora::fixtures {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Rgba16 {
    uint16_t r = 0, g = 0, b = 0, a = 0xFFFF;
};

enum class FileFormat { Bmp, Png, Jpeg, Tiff, Webp, Hdr, Exr };

enum class PixelLayout {
    Palette1, Palette4, Palette8, // indices into SaveOptions::palette, looked up by colour
    Rgb555, Rgb565,               // 16-bit bit fields; BMP keeps them
    Rgb24, Rgba32,
    Grey16, Rgb48, Rgba64,        // 16 bits per channel (PNG, TIFF); Grey16 takes the red channel
};

struct SaveOptions {
    std::vector<Rgba> palette; // the colour table, in order; the rest of the table is black
    int jpegQuality = 100;
    bool jpegChromaSubsampling = false; // false: full colour resolution (4:4:4)
    int exifOrientation = 0;            // JPEG, 1 to 8: adds an EXIF block with this orientation
};

using PixelFunction = std::function<Rgba(int x, int y)>;
using PixelFunction16 = std::function<Rgba16(int x, int y)>;

// 8-bit channels; for the 16-bit layouts each value v is widened to v * 257.
bool saveFixture(const std::string& path, FileFormat format, PixelLayout layout, int width, int height,
    const PixelFunction& pixel, const SaveOptions& options = {});

// 16-bit channels; for the 8-bit layouts each value is rounded to 8 bits.
bool saveFixture16(const std::string& path, FileFormat format, PixelLayout layout, int width, int height,
    const PixelFunction16& pixel, const SaveOptions& options = {});

// Samples wider than 16 bits, of the picture library's other image types:
// one channel (floating point, signed or 32-bit integers) or R, G, B (, A)
// in floating point.
enum class SampleLayout { Float, Double, Int16, Int32, Uint32, RgbFloat, RgbaFloat };

// Each pixel's samples: the first alone for one channel, else R, G, B, A.
using SampleFunction = std::function<std::array<double, 4>(int x, int y)>;

// Integer samples are the numbers rounded; Hdr holds RgbFloat only, Exr
// Float, RgbFloat and RgbaFloat (as 16-bit floats).
bool saveSampleFixture(const std::string& path, FileFormat format, SampleLayout layout, int width, int height, const SampleFunction& samples);

std::vector<uint8_t> readFileBytes(const std::string& path);
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A new empty directory under the system's temporary folder, removed with
// everything in it when this goes out of scope.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace vextora::fixtures
