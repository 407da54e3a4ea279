// First touch of fresh image memory with and without 2 MB-page advice, at
// the sizes the program and its decoders allocate: a template at p = 127
// (3 MB), a 12-megapixel picture (36 MB), the template at p = 625 (75 MB).
// What allocDibImage does (calloc, then the advice, then every byte written
// once), and the same through glibc's own large-page tunable (run this with
// GLIBC_TUNABLES=glibc.malloc.hugetlb=1). Fresh memory flatters the advice:
// scripts/bench-job.sh weighs it once other programs have run in between.
#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace {

void adviseLargePages(void* bits, size_t bytes)
{
    constexpr size_t kPage = 4096;
    const auto first = (reinterpret_cast<uintptr_t>(bits) + kPage - 1) / kPage * kPage;
    const auto end = (reinterpret_cast<uintptr_t>(bits) + bytes) / kPage * kPage;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void firstTouch(benchmark::State& state)
{
    const auto bytes = size_t(state.range(0)) << 20;
    const bool advised = state.range(1) != 0;
    for (auto _ : state) {
        auto* bits = static_cast<unsigned char*>(std::calloc(bytes, 1));
        if (advised)
            adviseLargePages(bits, bytes);
        std::memset(bits, 0x5A, bytes);
        benchmark::DoNotOptimize(bits);
        std::free(bits);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

} // namespace

BENCHMARK(firstTouch)->ArgNames({ "MB", "advised" })->ArgsProduct({ { 3, 36, 75 }, { 0, 1 } })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
