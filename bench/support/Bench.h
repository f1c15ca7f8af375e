#pragma once

// How a benchmark program is written here.
//
// A bench/*.cpp file measures "figures". A figure is a pair of Google
// Benchmark cases registered under the names "<figure>/zorv" (our code) and
// "<figure>/peer" (the library or plain code it is compared with, doing the
// same work in the same run), plus the ratio zorv / peer it must stay under:
//
//     BENCHMARK(fftZorv)->Name("RealFft2048/zorv")->UseRealTime();
//     BENCHMARK(fftPeer)->Name("RealFft2048/peer")->UseRealTime();
//     ZORV_FIGURE_TARGET("RealFft2048", 1.1);
//
// Bench files define no main: the shared one (support/BenchMain.cpp) runs the
// cases, honouring Google Benchmark's command line (--benchmark_repetitions,
// --benchmark_min_time, --benchmark_filter ...), then prints one line per
// figure:
//
//     RealFft2048: zorv 0.0031 ms, peer 0.0029 ms, ratio 1.069 (target <= 1.1) OK
//
// marked OVER when the ratio is above its target. Times are wall-clock per
// iteration: the median over repetitions when there are several, else the
// mean. Register a case with UseRealTime() whenever it runs threads, so that
// Google Benchmark sizes its runs by wall time too. A figure case takes no
// Args(): the name is the whole key.

#include <benchmark/benchmark.h>

namespace zorv::bench {

// Records the target of a figure; returns true so that it can initialise a
// namespace-scope constant. Prefer the macro below.
bool declareFigureTarget(const char* figure, double maxRatio);

} // namespace zorv::bench

#define ZORV_BENCH_CONCAT_INNER(a, b) a##b
#define ZORV_BENCH_CONCAT(a, b) ZORV_BENCH_CONCAT_INNER(a, b)

// ZORV_FIGURE_TARGET("Figure", 1.1): zorv time / peer time must be <= 1.1.
#define ZORV_FIGURE_TARGET(figure, maxRatio)                                                    \
    [[maybe_unused]] static const bool ZORV_BENCH_CONCAT(zorvFigureTarget, __LINE__) =           \
        ::zorv::bench::declareFigureTarget(figure, maxRatio)
