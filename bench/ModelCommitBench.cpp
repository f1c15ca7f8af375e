// The editor model's commit and undo on an hour of 48 kHz stereo, against
// the one piece of work neither can avoid: rebuilding the waveform peaks of
// the audio being installed. Everything else a commit or undo does (the
// snapshot, markers, loop, versions, selection) must stay in the noise.
#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/buffer/AudioEditorPeaks.h"
#include "editor/AudioEditorModel.h"
#include "platform/defaults/UserDefaults.h"

#include "support/Bench.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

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

// The sample bytes the history holds beyond the model's own buffer, each
// storage counted once however many snapshots share it.
double historyExtraSampleBytes(const zorv::AudioEditorModel& model)
{
    std::vector<zorv::AudioEditorBuffer> distinct{model.buffer.peek()};
    for (const auto* stack : {&model.undoStack.peek(), &model.redoStack.peek()})
        for (const auto& snapshot : *stack) {
            const auto& held = snapshot.buffer;
            if (held && std::none_of(distinct.begin(), distinct.end(),
                                     [&](const zorv::AudioEditorBuffer& b) { return b.sharesStorageWith(*held); }))
                distinct.push_back(*held);
        }
    double bytes = 0.0;
    for (std::size_t i = 1; i < distinct.size(); ++i)
        bytes += 4.0 * static_cast<double>(distinct[i].sampleCount());
    return bytes;
}

// Ten light steps (selections and cursor moves) and the cut, untimed.
void reportHistoryMemory(benchmark::State& state, zorv::AudioEditorModel& model)
{
    model.load(hourOfStereo(), {kRate}, zorv::FrameRange{kRate, kFrames - kRate}, std::nullopt, 0);
    for (int64_t i = 0; i < 5; ++i) {
        model.select(zorv::FrameRange{i * kRate, (i + 1) * kRate});
        model.moveCursor(kFrames / 4 + i);
    }
    cut(model);
    // 1,382,400,000 bytes: the one pre-cut hour, shared by its snapshot.
    state.counters["history_extra_bytes"] = historyExtraSampleBytes(model);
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
    reportHistoryMemory(state, loaded.model);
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
