// The clean time stretch of a minute of 44.1 kHz stereo music to 125 %
// against Rubber Band's offline stretcher (its default engine) on the same
// input, in the same run.
//
// Both also render a few seconds of the same music into bench-output/ beside
// the program (build/bench/bench-output/ for scripts/bench), for a person to
// compare by ear:
//   stretch-original.wav, stretch-125-zorv.wav, stretch-125-rubberband.wav
#include "support/Bench.h"
#include "support/BenchAudio.h"

#include "audio/buffer/AudioEditorBuffer.h"
#include "dsp/stretch/AudioEditorOpsStretch.h"

#include <rubberband/RubberBandStretcher.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using zorv::AudioEditorBuffer;
using zorv::SampleVector;

constexpr int64_t kRate = 44100;
constexpr int64_t kFrames = 60 * kRate;
constexpr int64_t kClipFrames = 6 * kRate;
constexpr int64_t kTimePercent = 125;
constexpr double kTime = kTimePercent / 100.0;

AudioEditorBuffer music(int64_t frames)
{
    const std::vector<float> samples = zorv::bench::musicalStereo(frames, kRate);
    return AudioEditorBuffer(SampleVector(samples.begin(), samples.end()), 2, kRate);
}

const AudioEditorBuffer& minuteOfMusic()
{
    static const AudioEditorBuffer buffer = music(kFrames);
    return buffer;
}

AudioEditorBuffer zorvStretch(const AudioEditorBuffer& input)
{
    return zorv::AudioEditorOps::cleanStretched(input, {0, input.frameCount()}, kTimePercent, 0, 0);
}

// Rubber Band in offline mode: a study pass over the whole input, then the
// processing pass, collecting what it makes available as it goes.
AudioEditorBuffer rubberBandStretch(const AudioEditorBuffer& input)
{
    using RubberBand::RubberBandStretcher;
    const int64_t frames = input.frameCount();
    std::vector<std::vector<float>> planar(2, std::vector<float>(static_cast<std::size_t>(frames)));
    for (int64_t f = 0; f < frames; ++f)
        for (int64_t c = 0; c < 2; ++c)
            planar[c][f] = input.sample(f, c);

    RubberBandStretcher stretcher(kRate, 2, RubberBandStretcher::OptionProcessOffline, kTime, 1.0);
    stretcher.setExpectedInputDuration(static_cast<std::size_t>(frames));
    constexpr int64_t block = 4096;
    stretcher.setMaxProcessSize(block);
    auto feed = [&](auto&& step) {
        for (int64_t at = 0; at < frames; at += block) {
            const float* ptrs[2] = {planar[0].data() + at, planar[1].data() + at};
            const int64_t count = std::min(block, frames - at);
            step(ptrs, static_cast<std::size_t>(count), at + count >= frames);
        }
    };
    feed([&](const float* const* p, std::size_t n, bool last) { stretcher.study(p, n, last); });

    std::vector<std::vector<float>> out(2);
    std::vector<std::vector<float>> chunk(2);
    auto collect = [&] {
        for (int available = stretcher.available(); available > 0; available = stretcher.available()) {
            for (auto& c : chunk)
                c.resize(static_cast<std::size_t>(available));
            float* ptrs[2] = {chunk[0].data(), chunk[1].data()};
            const std::size_t got = stretcher.retrieve(ptrs, static_cast<std::size_t>(available));
            for (int c = 0; c < 2; ++c)
                out[c].insert(out[c].end(), chunk[c].begin(), chunk[c].begin() + static_cast<std::ptrdiff_t>(got));
        }
    };
    feed([&](const float* const* p, std::size_t n, bool last) {
        stretcher.process(p, n, last);
        collect();
    });
    // Its worker threads may still be finishing the last blocks: none
    // available yet is not the end, which it reports as -1.
    for (int available = stretcher.available(); available >= 0; available = stretcher.available()) {
        if (available == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        collect();
    }

    SampleVector samples(out[0].size() * 2);
    for (std::size_t f = 0; f < out[0].size(); ++f) {
        samples[2 * f] = out[0][f];
        samples[2 * f + 1] = out[1][f];
    }
    return AudioEditorBuffer(std::move(samples), 2, kRate);
}

void writeWav(const AudioEditorBuffer& buffer, const std::filesystem::path& file)
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(buffer.sampleRate);
    info.channels = static_cast<int>(buffer.channels);
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* sf = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!sf)
        return;
    sf_writef_float(sf, buffer.samples().data(), buffer.frameCount());
    sf_close(sf);
}

// The renders a person listens to, written once per program run.
void writeListeningClips()
{
    static const bool written = [] {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        const std::filesystem::path folder = (error ? "." : program.parent_path()) / "bench-output";
        std::filesystem::create_directories(folder, error);
        std::fprintf(stderr, "StretchBench: listening clips in %s\n", folder.c_str());
        const AudioEditorBuffer clip = music(kClipFrames);
        writeWav(clip, folder / "stretch-original.wav");
        writeWav(zorvStretch(clip), folder / "stretch-125-zorv.wav");
        writeWav(rubberBandStretch(clip), folder / "stretch-125-rubberband.wav");
        return true;
    }();
    (void)written;
}

void stretchZorv(benchmark::State& state)
{
    writeListeningClips();
    const AudioEditorBuffer& input = minuteOfMusic();
    for (auto _ : state) {
        AudioEditorBuffer out = zorvStretch(input);
        benchmark::DoNotOptimize(out.samples().data());
    }
}

void stretchPeer(benchmark::State& state)
{
    writeListeningClips();
    const AudioEditorBuffer& input = minuteOfMusic();
    for (auto _ : state) {
        AudioEditorBuffer out = rubberBandStretch(input);
        benchmark::DoNotOptimize(out.samples().data());
    }
}

} // namespace

BENCHMARK(stretchZorv)->Name("CleanStretch60sStereo125/zorv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(stretchPeer)->Name("CleanStretch60sStereo125/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
ZORV_FIGURE_TARGET("CleanStretch60sStereo125", 1.0);
