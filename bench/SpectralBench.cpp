// The spectral engine against the bare FFTW transforms it is built on.
//
// SpectralAnalysis10min: the spectrogram of ten minutes of stereo at 44100 Hz
// (24000 columns of 2048-point windows of both channels) on one core, against
// the bare FFTW real transforms of every column's two channels (48000). The
// analysis itself transforms a column's two channels together, as one
// complex transform.
// "SpectralAnalysis10min/allCores" times the analysis as the editor runs it.
//
// SpectralResynthesis10s: rendering ten seconds of stereo whose mask is
// painted everywhere (no frame may skip its transforms) on one core, against
// the same number of bare forward-plus-inverse FFTW transform pairs.
// "SpectralResynthesis10s/allCores" times the render on every core.
#include "support/Bench.h"
#include "support/BenchAudio.h"

#include "dsp/spectral/AudioEditorSpectral.h"

#include <fftw3.h>

#include <cstring>
#include <memory>

namespace {

using namespace zorv;
using namespace zorv::AudioEditorSpectral;

constexpr int64_t rate = 44100;

const State& tenMinutes()
{
    static const State state = [] {
        const std::vector<float> music = bench::musicalStereo(600 * rate, rate);
        return State(AudioEditorBuffer(SampleVector(music.begin(), music.end()), 2, rate), 1);
    }();
    return state;
}

// Ten seconds whose mask varies from cell to cell: every frame is transformed.
const State& tenSecondsPainted()
{
    static const State state = [] {
        const std::vector<float> music = bench::musicalStereo(10 * rate, rate);
        State s(AudioEditorBuffer(SampleVector(music.begin(), music.end()), 2, rate), 1);
        for (std::size_t i = 0; i < s.mask->values.size(); ++i)
            s.mask->values[i] = 0.25f + 0.5f * static_cast<float>(i % 7) / 6.0f;
        s.mask->updateUniform();
        return s;
    }();
    return state;
}

// `count` bare FFTW transforms of `size` points: forward only, or forward and
// inverse, on FFTW's own aligned arrays with an FFTW_ESTIMATE plan as the
// engine's transform uses.
void bareTransforms(benchmark::State& bm, int size, int64_t count, bool inverseToo)
{
    float* samples = fftwf_alloc_real(static_cast<std::size_t>(size));
    fftwf_complex* spectrum = fftwf_alloc_complex(static_cast<std::size_t>(size / 2 + 1));
    const fftwf_plan forward = fftwf_plan_dft_r2c_1d(size, samples, spectrum, FFTW_ESTIMATE);
    const fftwf_plan inverse = fftwf_plan_dft_c2r_1d(size, spectrum, samples, FFTW_ESTIMATE);
    const std::vector<float> music = bench::musicalStereo(size, rate);
    for (int i = 0; i < size; ++i)
        samples[i] = music[static_cast<std::size_t>(2 * i)];
    for (auto _ : bm) {
        for (int64_t i = 0; i < count; ++i) {
            fftwf_execute(forward);
            if (inverseToo)
                fftwf_execute(inverse);
            benchmark::DoNotOptimize(spectrum);
            benchmark::ClobberMemory();
        }
    }
    fftwf_destroy_plan(inverse);
    fftwf_destroy_plan(forward);
    fftwf_free(spectrum);
    fftwf_free(samples);
}

void analysisZorv(benchmark::State& bm, int workers)
{
    const State& state = tenMinutes();
    for (auto _ : bm)
        benchmark::DoNotOptimize(analyze(state, workers));
}

void analysisOneCore(benchmark::State& bm)
{
    analysisZorv(bm, 1);
}

void analysisAllCores(benchmark::State& bm)
{
    analysisZorv(bm, 0);
}

void analysisPeer(benchmark::State& bm)
{
    const Geometry& g = tenMinutes().geometry;
    bareTransforms(bm, static_cast<int>(g.fftSize), g.columns * 2, false);
}

void renderZorv(benchmark::State& bm, int workers)
{
    const State& state = tenSecondsPainted();
    for (auto _ : bm)
        benchmark::DoNotOptimize(render(state, *state.mask, {0, state.geometry.columns - 1}, state.original, workers));
}

void renderOneCore(benchmark::State& bm)
{
    renderZorv(bm, 1);
}

void renderAllCores(benchmark::State& bm)
{
    renderZorv(bm, 0);
}

// A full render transforms every frame 0 ... floor((F + N - 1) / hop) - 1 of
// each channel once each way.
void renderPeer(benchmark::State& bm)
{
    const Geometry& g = tenSecondsPainted().geometry;
    const int64_t frames = (g.frameCount + g.fftSize - 1) / g.hop;
    bareTransforms(bm, static_cast<int>(g.fftSize), frames * 2, true);
}

} // namespace

BENCHMARK(analysisOneCore)->Name("SpectralAnalysis10min/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(analysisPeer)->Name("SpectralAnalysis10min/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(analysisAllCores)->Name("SpectralAnalysis10min/allCores")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("SpectralAnalysis10min", 1.5);

BENCHMARK(renderOneCore)->Name("SpectralResynthesis10s/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(renderPeer)->Name("SpectralResynthesis10s/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(renderAllCores)->Name("SpectralResynthesis10s/allCores")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("SpectralResynthesis10s", 2.0);
