// The whole job, headless: rebuild with the lock off from six pictures at a
// face size, compose the net with the default options, export the BMP file.
//
//   bench_job job FACE_SIZE OUT.bmp FRONT REAR LEFT RIGHT CENTER TOP
//       runs it once, cold (nothing to re-use), and prints its time, to be
//       timed as one process beside other tools (scripts/bench-job.sh does,
//       with ImageMagick and libvips);
//   bench_job rebuild FACE_SIZE OUT.bmp FRONT REAR LEFT RIGHT CENTER TOP
//       runs it once, then clicks an option ("Flip vertical" of the front)
//       and runs the same steps again, as the program would after the
//       click, every face re-used; prints the time of that second run and of
//       its rebuild alone;
//   bench_job [--benchmark_...] FRONT REAR LEFT RIGHT CENTER TOP
//       the cold job and the rebuild after a click at face sizes 254 and
//       1250, and the six decodes alone, one after another and side by side,
//       as Google Benchmark cases.
#include "cube/app_state.h"
#include "cube/face_cache.h"
#include "cube/face_pipeline.h"
#include "cube/net_composition.h"
#include "cube/template_model.h"
#include "imaging/bmp_writer.h"
#include "imaging/picture_loader.h"
#include "tests/cube/option_setters.h"
#include "toolkit/headless/headless_backend.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vextora;

// The quality radio that gives each face size.
int radioForFaceSize(int faceSize)
{
    for (size_t i = 0; i < quality_choices.size(); ++i)
        if (quality_choices[i].template_size / 4 * 2 == faceSize)
            return int(i) + 1;
    return 0;
}

void setUpWindow(const std::vector<std::string>& pictures)
{
    headless::reset();
    create_main_window_controls();
    // The program's default states, with the lock off.
    for (ControlId box : { cube_controls.print_info_box, cube_controls.draw_guides_box, cube_controls.draw_octogon_box, cube_controls.white_mask_box })
        setCheckedState(box, 1);
    setCheckedState(cube_controls.lock_box, 0);
    for (size_t k = 0; k < 6; ++k)
        setText(cube_controls.select_buttons[k], pictures[k]);
}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The steps of the job; the time of the rebuild alone, or a negative one when the export failed.
double runJob(int radio, const std::string& out)
{
    testing::choose_quality(radio);
    app.changed = 1;
    const auto start = Clock::now();
    rebuild_images();
    const double rebuild = millisecondsSince(start);
    compose_net();
    const int p = app.p;
    return writeDibBmp(app.template_image, out, 0, 0, 8 * p + 1, 8 * p + 1) == 0 ? rebuild : -1;
}

// An option that changes the pixels, clicked: the next run re-uses every face.
void clickAnOption()
{
    setCheckedState(cube_controls.flip_vertical_boxes[0], !isChecked(cube_controls.flip_vertical_boxes[0]));
}

int runOnce(int argc, char** argv, bool afterAClick)
{
    if (argc != 10) {
        std::fprintf(stderr, "usage: bench_job job|rebuild FACE_SIZE OUT.bmp FRONT REAR LEFT RIGHT CENTER TOP\n");
        return 2;
    }
    const int faceSize = std::atoi(argv[2]);
    const int radio = radioForFaceSize(faceSize);
    if (radio == 0) {
        std::fprintf(stderr, "bench_job: no quality gives faces of %d pixels\n", faceSize);
        return 2;
    }
    auto start = Clock::now();
    setUpWindow(std::vector<std::string>(argv + 4, argv + 10));
    double rebuild = runJob(radio, argv[3]);
    if (afterAClick && rebuild >= 0) {
        clickAnOption();
        start = Clock::now();
        rebuild = runJob(radio, argv[3]);
    }
    const double ms = millisecondsSince(start);
    release_images();
    if (afterAClick)
        std::printf("job after an option click at face size %d: %.1f ms, its rebuild %.1f ms\n", faceSize, ms, rebuild);
    else
        std::printf("job at face size %d: %.1f ms\n", faceSize, ms);
    return rebuild >= 0 ? 0 : 1;
}

void registerCases(const std::vector<std::string>& pictures)
{
    setUpWindow(pictures);
    static const std::string out = "/tmp/bench-job-" + std::to_string(getpid()) + ".bmp";
    for (int faceSize : { 254, 1250 }) {
        benchmark::RegisterBenchmark(("ColdJob/" + std::to_string(faceSize)).c_str(), [faceSize](benchmark::State& state) {
            for (auto _ : state) {
                forget_kept_faces();
                if (runJob(radioForFaceSize(faceSize), out) < 0)
                    state.SkipWithError("export failed");
            }
            release_images();
            std::remove(out.c_str());
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("JobAfterAClick/" + std::to_string(faceSize)).c_str(), [faceSize](benchmark::State& state) {
            runJob(radioForFaceSize(faceSize), out);
            for (auto _ : state) {
                clickAnOption();
                if (runJob(radioForFaceSize(faceSize), out) < 0)
                    state.SkipWithError("export failed");
            }
            release_images();
            std::remove(out.c_str());
        })->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::RegisterBenchmark("SixDecodes/OneAfterAnother", [pictures](benchmark::State& state) {
        for (auto _ : state)
            for (const std::string& picture : pictures)
                freeDibImage(loadImageFile(picture));
    })->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("SixDecodes/SideBySide", [pictures](benchmark::State& state) {
        for (auto _ : state)
            for (DibImage* image : loadImageFiles(pictures))
                freeDibImage(image);
    })->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::string(argv[1]) == "job" || std::string(argv[1]) == "rebuild"))
        return runOnce(argc, argv, std::string(argv[1]) == "rebuild");
    benchmark::Initialize(&argc, argv);
    if (argc != 7) {
        std::fprintf(stderr, "usage: bench_job [--benchmark_...] FRONT REAR LEFT RIGHT CENTER TOP\n");
        return 2;
    }
    registerCases(std::vector<std::string>(argv + 1, argv + 7));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
