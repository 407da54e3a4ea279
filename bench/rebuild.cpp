// One whole rebuild (release, make, load and process the six faces) from six
// 4000 x 3000 JPEG photos, next to the six decodes alone. The counter
// "x_decode" is the rebuild's time over the decode time of the same run.
#include "cube/app_state.h"
#include "cube/face_pipeline.h"
#include "cube/template_model.h"
#include "imaging/dib_kit.h"
#include "imaging/picture_loader.h"
#include "tests/cube/option_setters.h"
#include "toolkit/headless/headless_backend.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <vector>

namespace {

using namespace vextora;

// The few picture-library entry points the benchmark drives directly.
struct PictureLibrary {
    using Bitmap = void;
    // Function pointers whose types match the library's C entry points, filled in by name when the
    // library is loaded at run time.
    Bitmap* (*allocate)(int, int, int, unsigned, unsigned, unsigned);
    uint8_t* (*bits)(Bitmap*);
    unsigned (*pitch)(Bitmap*);
    int (*save)(int, Bitmap*, const char*, int);
    Bitmap* (*load)(int, const char*, int);
    void (*unload)(Bitmap*);

    static constexpr int kJpeg = 2;
    static constexpr int kJpegExifRotate = 8; // as the program's loader asks

    PictureLibrary()
    {
        // RTLD_NOW resolves every symbol at once. The library is opened at run time, so the
        // benchmark does not link against it and fails with an exception when it is missing.
        void* library = dlopen("libfreeimage.so.3", RTLD_NOW);
        if (!library)
            throw std::runtime_error("libfreeimage.so.3 not found");
        auto bind = [&](auto& function, const char* name) {
            // decltype gives each member's exact pointer type for the cast from dlsym's void*. A
            // missing symbol throws with the symbol's name as the message.
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            if (!function)
                throw std::runtime_error(name);
        };
        bind(allocate, "FreeImage_Allocate");
        bind(bits, "FreeImage_GetBits");
        bind(pitch, "FreeImage_GetPitch");
        bind(save, "FreeImage_Save");
        bind(load, "FreeImage_Load");
        bind(unload, "FreeImage_Unload");
    }
};

PictureLibrary& library()
{
    // Loaded on first use and never closed.
    static PictureLibrary instance;
    return instance;
}

// Smooth gradients, texture and grain, so the encoder has a photo's work.
void write_photo(const std::string& path, int seed)
{
    constexpr int width = 4000, height = 3000;
    PictureLibrary& fi = library();
    void* bitmap = fi.allocate(width, height, 24, 0xFF0000, 0x00FF00, 0x0000FF);
    // xorshift32 state with shifts 13, 17 and 5, seeded per photo so that the six files differ.
    uint32_t noise = 2463534242u + seed;
    for (int y = 0; y < height; ++y) {
        // Rows are addressed by the library's pitch rather than by width * 3.
        uint8_t* pixel = fi.bits(bitmap) + static_cast<size_t>(y) * fi.pitch(bitmap);
        for (int x = 0; x < width; ++x, pixel += 3) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // The wave lies within ±40, and each channel adds 0 to 15 of grain. For example, at x
            // = 0 and y = 0 with seed 0, the wave is 0 and the first byte is 60 plus the grain.
            // clamp keeps every value within 0..255.
            const double wave = 40 * std::sin(x * 0.013 + seed) * std::cos(y * 0.021);
            pixel[0] = uint8_t(std::clamp(60 + x / 40 + wave + (noise & 15), 0.0, 255.0));
            pixel[1] = uint8_t(std::clamp(90 + y / 30 - wave + (noise >> 8 & 15), 0.0, 255.0));
            pixel[2] = uint8_t(std::clamp(200 - (x + y) / 60 + wave + (noise >> 16 & 15), 0.0, 255.0));
        }
    }
    fi.save(PictureLibrary::kJpeg, bitmap, path.c_str(), 0);
    fi.unload(bitmap);
}

// Six generated photos in a temporary folder, with the controls' six select buttons naming them,
// shared by every case.
struct Photos {
    std::filesystem::path folder;
    std::vector<std::string> paths;

    Photos()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-rebuild-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        for (int k = 0; k < 6; ++k) {
            paths.push_back((folder / ("photo" + std::to_string(k) + ".jpg")).string());
            write_photo(paths.back(), k);
        }
        // The controls are made only after the photos exist, and each select button is given one
        // photo's path, in index order 0 to 5.
        headless::reset();
        create_main_window_controls();
        for (int k = 0; k < 6; ++k)
            setText(cube_controls.select_buttons[k], paths[k]);
    }

    ~Photos()
    {
        release_images();
        std::filesystem::remove_all(folder);
    }
};

Photos& photos()
{
    // The first call writes six 4000 x 3000 JPEGs. Every case calls this before its loop, so that
    // cost is never timed.
    static Photos instance;
    return instance;
}

void decode_all()
{
    PictureLibrary& fi = library();
    // Load then unload: only the library's decode, without the program's move into a 24-bit image.
    for (const std::string& path : photos().paths)
        fi.unload(fi.load(PictureLibrary::kJpeg, path.c_str(), PictureLibrary::kJpegExifRotate));
}

// Seconds for the six decodes, the best of three.
double decode_seconds()
{
    // Computed once, at the first call, as the best of three passes so that one slow pass does not
    // skew the ratio.
    static const double seconds = [] {
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            auto start = std::chrono::steady_clock::now();
            decode_all();
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }();
    return seconds;
}

void BM_SixDecodes(benchmark::State& state)
{
    photos();
    for (auto _ : state)
        decode_all();
}
BENCHMARK(BM_SixDecodes)->Unit(benchmark::kMillisecond)->MinTime(3);

// The program's loader: the decode and the move into a 24-bit image.
void BM_SixLoadImageFile(benchmark::State& state)
{
    photos();
    for (auto _ : state) {
        for (const std::string& path : photos().paths)
            freeDibImage(loadImageFile(path));
    }
}
BENCHMARK(BM_SixLoadImageFile)->Unit(benchmark::kMillisecond)->MinTime(3);

// The largest share of the rebuild's own work: scaling six decoded photos
// to the face size (argument: the quality radio).
void BM_SixStretches(benchmark::State& state)
{
    photos();
    // Radios start at 1, so radio 3 reads quality_choices[2]. The face side is half that choice's
    // template_size.
    const int side = quality_choices[static_cast<size_t>(state.range(0) - 1)].template_size / 2;
    std::vector<DibImage*> decoded;
    for (const std::string& path : photos().paths)
        decoded.push_back(loadImageFile(path));
    for (auto _ : state) {
        // stretchDibImage releases its source, so a fresh clone of each photo is made with the
        // timer paused. Only the six stretches and the frees of their results are timed.
        state.PauseTiming();
        std::vector<DibImage*> copies;
        for (const DibImage* image : decoded)
            copies.push_back(cloneDibImage(image));
        state.ResumeTiming();
        for (DibImage* copy : copies)
            freeDibImage(stretchDibImage(copy, side, side, 1));
    }
    for (DibImage* image : decoded)
        freeDibImage(image);
}
BENCHMARK(BM_SixStretches)->ArgName("quality")->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond)->MinTime(3);

// Arguments: the quality radio (1 to 9), the lock (0 or 1).
void BM_Rebuild(benchmark::State& state)
{
    photos();
    const double decode = decode_seconds();
    testing::choose_quality(static_cast<int>(state.range(0)));
    // These control states stay set after the case and carry over into the cases that run after
    // it.
    setCheckedState(cube_controls.lock_box, static_cast<int>(state.range(1)));
    setCheckedState(cube_controls.split_corners_box, 1);
    double total = 0;
    for (auto _ : state) {
        // The rebuild is also timed by hand so that its mean can be divided by the decode time.
        auto start = std::chrono::steady_clock::now();
        rebuild_images();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Mean rebuild seconds over decode seconds. For example, a 1.2 s rebuild against a 0.4 s
    // decode gives 3.0.
    state.counters["x_decode"] = total / static_cast<double>(state.iterations()) / decode;
}
// Four cases in the order (3,0), (3,1), (9,0), (9,1), each run for at least three seconds.
BENCHMARK(BM_Rebuild)->ArgNames({ "quality", "lock" })->ArgsProduct({ { 3, 9 }, { 0, 1 } })->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

BENCHMARK_MAIN();
