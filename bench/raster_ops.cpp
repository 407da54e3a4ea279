// The raster operations at the largest face size (1250 x 1250) and the
// stretch of a camera picture (6000 x 4000) down to face sizes, each next to
// the plain memory pass it is measured against: a memcpy of the same bytes,
// and a checksum loop that reads every byte of the camera picture once.
#include "imaging/dib_kit.h"
#include "imaging/tint.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

using namespace vextora;

namespace {

constexpr int kFace = 1250;

DibImage* makeNoise(int width, int height)
{
    DibImage* image = allocDibImage(width, height);
    std::mt19937 random(42);
    for (size_t k = 0; k < image->bytesTotal; ++k)
        image->bits[k] = static_cast<uint8_t>(random());
    return image;
}

// The camera picture is made once: filling 72 MB with noise takes longer
// than the runs that use it.
const DibImage* cameraPicture()
{
    static const DibImage* picture = makeNoise(6000, 4000);
    return picture;
}

void BM_MemcpyFace(benchmark::State& state)
{
    DibImage* from = makeNoise(kFace, kFace);
    DibImage* to = allocDibImage(kFace, kFace);
    for (auto _ : state) {
        std::memcpy(to->bits, from->bits, from->bytesTotal);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from->bytesTotal));
    freeDibImage(to);
    freeDibImage(from);
}
BENCHMARK(BM_MemcpyFace);

// What the operations that make a new face image pay before their first pixel.
void BM_MakeFace(benchmark::State& state)
{
    for (auto _ : state) {
        DibImage* face = allocDibImage(kFace, kFace);
        benchmark::DoNotOptimize(face->bits);
        freeDibImage(face);
    }
}
BENCHMARK(BM_MakeFace);

void BM_TintFace(benchmark::State& state)
{
    DibImage* face = makeNoise(kFace, kFace);
    for (auto _ : state) {
        tintDibImage(face, { 57, 203, 223 });
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(face->bytesTotal));
    freeDibImage(face);
}
BENCHMARK(BM_TintFace);

void BM_MirrorFace(benchmark::State& state)
{
    DibImage* face = makeNoise(kFace, kFace);
    for (auto _ : state) {
        mirrorDibImage(face);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(face->bytesTotal));
    freeDibImage(face);
}
BENCHMARK(BM_MirrorFace);

void BM_FlipFace(benchmark::State& state)
{
    DibImage* face = makeNoise(kFace, kFace);
    for (auto _ : state) {
        flipDibRows(face);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(face->bytesTotal));
    freeDibImage(face);
}
BENCHMARK(BM_FlipFace);

void BM_RotateFace(benchmark::State& state)
{
    DibImage* face = makeNoise(kFace, kFace);
    for (auto _ : state) {
        DibImage* turned = rotateDibQuarter(face, int(state.range(0)), 0);
        benchmark::DoNotOptimize(turned->bits);
        freeDibImage(turned);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(face->bytesTotal));
    freeDibImage(face);
}
BENCHMARK(BM_RotateFace)->Arg(90)->Arg(180)->Arg(270);

// As the flaps are cut: one column and one row beyond the face.
void BM_CropFace(benchmark::State& state)
{
    DibImage* face = makeNoise(kFace, kFace);
    for (auto _ : state) {
        DibImage* flap = cropDibImage(face, 0, 0, kFace, kFace);
        benchmark::DoNotOptimize(flap->bits);
        freeDibImage(flap);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(face->bytesTotal));
    freeDibImage(face);
}
BENCHMARK(BM_CropFace);

void BM_ChecksumCamera(benchmark::State& state)
{
    const DibImage* picture = cameraPicture();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (size_t k = 0; k < picture->bytesTotal; ++k)
            sum += picture->bits[k];
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture->bytesTotal));
}
BENCHMARK(BM_ChecksumCamera)->Unit(benchmark::kMillisecond);

// The stretch into an image made beforehand: stretchDibImage releases its
// source, which would put a copy of the camera picture into every run.
void BM_StretchCamera(benchmark::State& state)
{
    const DibImage* picture = cameraPicture();
    const int side = int(state.range(0));
    DibImage* face = allocDibImage(side, side);
    for (auto _ : state) {
        stretchBitmapRect(face->handle, 0, 0, side, side, picture->handle, 0, 0, picture->width, picture->height);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture->bytesTotal));
    freeDibImage(face);
}
BENCHMARK(BM_StretchCamera)->Arg(1250)->Arg(254)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
