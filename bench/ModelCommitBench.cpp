// The editor model's commit and undo on an hour of 48 kHz stereo, against
// the one piece of work neither can avoid: rebuilding the waveform peaks of
// the audio being installed. Everything else a commit or undo does (the
// snapshot, markers, loop, versions, selection) must stay in the noise.
#include "audio/AudioEditorBuffer.h"
#include "audio/AudioEditorPeaks.h"
#include "editor/AudioEditorModel.h"
#include "platform/UserDefaults.h"

#include "support/Bench.h"

#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

constexpr int64_t kRate = 48000;
constexpr int64_t kFrames = kRate * 3600;
constexpr int64_t kChannels = 2;
// The cut: one minute from the middle.
constexpr zorv::FrameRange kCut{kFrames / 2, kFrames / 2 + kRate * 60};

// Noise from a small xorshift generator, made once outside the timed regions.
const zorv::AudioEditorBuffer& hourOfStereo()
{
    static const zorv::AudioEditorBuffer buffer = [] {
        zorv::SampleVector samples(static_cast<std::size_t>(kFrames * kChannels));
        uint32_t state = 0x9E3779B9u;
        for (float& s : samples) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            s = static_cast<float>(static_cast<int32_t>(state)) * (1.0f / 2147483648.0f);
        }
        return zorv::AudioEditorBuffer(std::move(samples), kChannels, kRate);
    }();
    return buffer;
}

const zorv::AudioEditorBuffer& hourWithCut()
{
    static const zorv::AudioEditorBuffer buffer = [] {
        const auto all = hourOfStereo().samples();
        zorv::SampleVector kept(all.begin(), all.begin() + kCut.lower * kChannels);
        kept.insert(kept.end(), all.begin() + kCut.upper * kChannels, all.end());
        return zorv::AudioEditorBuffer(std::move(kept), kChannels, kRate);
    }();
    return buffer;
}

// A model over settings in a temporary folder, loaded with the hour, with a
// marker and a loop to carry through the edit.
struct LoadedModel {
    LoadedModel()
        : defaults(std::filesystem::path(dir.path().toStdString()) / "defaults.json")
        , model(defaults)
    {
        model.load(hourOfStereo(), {kRate, kFrames - kRate}, zorv::FrameRange{kRate, kFrames - kRate}, std::nullopt, 0);
    }
    QTemporaryDir dir;
    zorv::platform::UserDefaults defaults;
    zorv::AudioEditorModel model;
};

void cut(zorv::AudioEditorModel& model)
{
    model.commit(hourWithCut(), kCut.lower, std::nullopt, zorv::AudioEditorLengthChange::removed(kCut));
}

void commitZorv(benchmark::State& state)
{
    LoadedModel loaded;
    hourWithCut();
    for (auto _ : state) {
        state.PauseTiming();
        loaded.model.load(hourOfStereo(), {kRate}, zorv::FrameRange{kRate, kFrames - kRate}, std::nullopt, 0);
        state.ResumeTiming();
        cut(loaded.model);
        benchmark::ClobberMemory();
    }
}

void commitPeer(benchmark::State& state)
{
    const zorv::AudioEditorBuffer& buffer = hourWithCut();
    for (auto _ : state) {
        zorv::AudioEditorPeaks peaks(buffer);
        benchmark::DoNotOptimize(peaks.mins.data());
        benchmark::ClobberMemory();
    }
}

void undoZorv(benchmark::State& state)
{
    LoadedModel loaded;
    hourWithCut();
    for (auto _ : state) {
        state.PauseTiming();
        loaded.model.load(hourOfStereo(), {kRate}, zorv::FrameRange{kRate, kFrames - kRate}, std::nullopt, 0);
        cut(loaded.model);
        state.ResumeTiming();
        loaded.model.undo();
        benchmark::ClobberMemory();
    }
}

void undoPeer(benchmark::State& state)
{
    const zorv::AudioEditorBuffer& buffer = hourOfStereo();
    for (auto _ : state) {
        zorv::AudioEditorPeaks peaks(buffer);
        benchmark::DoNotOptimize(peaks.mins.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(commitZorv)->Name("ModelCommitCut/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(commitPeer)->Name("ModelCommitCut/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("ModelCommitCut", 1.5);
BENCHMARK(undoZorv)->Name("ModelUndoCut/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(undoPeer)->Name("ModelUndoCut/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("ModelUndoCut", 1.2);
