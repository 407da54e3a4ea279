// The composition with every box checked and the BMP export of the template,
// next to a memset of the template's bytes and a plain write of a file of the
// export's size, at the default and the largest quality.
#include "cube/app_state.h"
#include "cube/face_pipeline.h"
#include "cube/net_composition.h"
#include "cube/template_model.h"
#include "imaging/bmp_writer.h"
#include "tests/cube/option_setters.h"
#include "toolkit/headless/headless_backend.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vextora;

// Shared fixture for every case: a temporary folder holding one small BMP used as all six faces,
// the window controls with five option boxes checked, and the quality radio the working images
// were last built at.
struct Scratch {
    std::filesystem::path folder;
    std::string face;
    // Zero until the first rebuild, so the first at_quality call always rebuilds because the cases
    // only pass 3 or 9.
    int quality = 0;

    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-compose-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside the string's own buffer, which is why the writable
        // data() is passed.
        folder = mkdtemp(pattern.data());
        face = (folder / "face.bmp").string();
        DibImage* picture = allocDibImage(64, 48);
        // i * 7 truncated to a byte gives a repeating pattern, so the face has detail rather than
        // a flat colour.
        for (size_t i = 0; i < picture->bytesTotal; ++i)
            picture->bits[i] = uint8_t(i * 7);
        writeDibBmp(picture, face, 0, 0, 63, 47);
        freeDibImage(picture);
        // The headless backend is reset before the controls are made, and the controls must exist
        // before the faces and boxes below are set on them.
        headless::reset();
        create_main_window_controls();
        testing::set_all_faces(face);
        for (ControlId box : { cube_controls.draw_octogon_box, cube_controls.draw_guides_box, cube_controls.white_mask_box,
                 cube_controls.print_info_box, cube_controls.split_corners_box })
            setCheckedState(box, 1);
    }

    ~Scratch()
    {
        // The images are released before the folder is removed, at program exit.
        release_images();
        std::filesystem::remove_all(folder);
    }

    // The working images at the quality, made once per quality.
    void at_quality(int radio)
    {
        // The cases run in registration order, so the radio goes 3, 9, 3, 9 and a rebuild happens
        // once per case, always before its timed loop.
        if (quality == radio)
            return;
        testing::choose_quality(radio);
        rebuild_images();
        quality = radio;
    }

    std::string output() const { return (folder / "out.bmp").string(); }
};

Scratch& scratch()
{
    // Built on the first call, inside the first case but before its loop, so the setup is never
    // timed.
    static Scratch instance;
    return instance;
}

void BM_Compose(benchmark::State& state)
{
    scratch().at_quality(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        compose_net();
        benchmark::ClobberMemory();
    }
}

void BM_MemsetTemplate(benchmark::State& state)
{
    scratch().at_quality(static_cast<int>(state.range(0)));
    // Read after at_quality, since a rebuild can replace the template image.
    DibImage* image = app.template_image;
    for (auto _ : state) {
        std::memset(image->bits, 0x5A, image->bytesTotal);
        benchmark::ClobberMemory();
    }
}

void BM_Export(benchmark::State& state)
{
    scratch().at_quality(static_cast<int>(state.range(0)));
    const int p = app.p;
    const std::string path = scratch().output();
    // The last two arguments are 8p + 1, the template's side.
    for (auto _ : state)
        writeDibBmp(app.template_image, path, 0, 0, 8 * p + 1, 8 * p + 1);
}

void BM_PlainWrite(benchmark::State& state)
{
    scratch().at_quality(static_cast<int>(state.range(0)));
    const int side = app.template_image->width;
    // A 54-byte BMP header plus side rows of dibBytesPerLine(side) bytes, the size of the exported
    // file for a square template.
    const std::vector<char> bytes(54 + static_cast<size_t>(side) * dibBytesPerLine(side), 'x');
    const std::string path = scratch().output();
    for (auto _ : state) {
        // "wb" truncates the file on each pass, and without a sync the data can still be in the
        // page cache when the pass ends.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// The plain write made durable, as the export makes its file before it
// replaces the old one.
void BM_PlainWriteSynced(benchmark::State& state)
{
    scratch().at_quality(static_cast<int>(state.range(0)));
    const int side = app.template_image->width;
    const std::vector<char> bytes(54 + static_cast<size_t>(side) * dibBytesPerLine(side), 'x');
    const std::string path = scratch().output();
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
        // fsync makes each pass wait until the data reaches the device.
        fsync(fd);
        close(fd);
    }
}

BENCHMARK(BM_Compose)->ArgName("quality")->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetTemplate)->ArgName("quality")->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)->ArgName("quality")->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite)->ArgName("quality")->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWriteSynced)->ArgName("quality")->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
