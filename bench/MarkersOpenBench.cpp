// Opening a one-second WAV whose cue chunk holds 100,000 markers (and one of
// 1,000,000, 24 MB) as a document, up to the first paint of its editor view,
// against the native reader alone reading the same file. Every marker is
// kept; the model holds them once and the views draw only the point columns
// in view, so the document must cost about what reading the cue points does,
// however many there are. Making the view and grabbing its 1200 × 600 image
// cost some 60 ms whatever the file holds, which is most of the 10^5 figure:
// its target leaves room for that and still stops any cost per marker (which
// took seconds per paint).
#include "CodecBenchFile.h"

#include "app/document/AudioDocument.h"
#include "audio/codec/ByteString.h"
#include "platform/defaults/UserDefaults.h"
#include "settings/AudioEditorTheme.h"
#include "support/Bench.h"
#include "support/SilentPlayer.h"
#include "ui/kit/AudioEditorHelp.h"
#include "ui/kit/AudioEditorLayout.h"
#include "ui/view/AudioEditorView.h"

#include <QImage>

#include <map>
#include <string>

namespace {

using namespace zorv;

constexpr int64_t rate = 44100;

void appendChunk(ByteString& file, std::string_view id, const ByteString& payload)
{
    appendBytes(file, id);
    appendU32(file, uint32_t(payload.size()), false);
    file.insert(file.end(), payload.begin(), payload.end());
}

// One second of a mono 16-bit ramp with `count` cue points spread evenly
// over it, each naming its frame in both of its slots.
ByteString markedWav(int64_t count)
{
    ByteString format;
    for (const uint16_t v : {uint16_t(1), uint16_t(1)}) // PCM, one channel
        appendU16(format, v, false);
    appendU32(format, uint32_t(rate), false);
    appendU32(format, uint32_t(rate * 2), false);
    appendU16(format, 2, false);
    appendU16(format, 16, false);

    ByteString cues;
    appendU32(cues, uint32_t(count), false);
    for (int64_t i = 0; i < count; ++i) {
        const auto frame = uint32_t(i * rate / count);
        appendU32(cues, uint32_t(i + 1), false);
        appendU32(cues, frame, false);
        appendBytes(cues, "data");
        appendU32(cues, 0, false);
        appendU32(cues, 0, false);
        appendU32(cues, frame, false);
    }

    ByteString samples;
    for (int64_t i = 0; i < rate; ++i)
        appendU16(samples, uint16_t(int16_t((i % 200) * 300 - 30000)), false);

    ByteString chunks;
    appendBytes(chunks, "WAVE");
    appendChunk(chunks, "fmt ", format);
    appendChunk(chunks, "cue ", cues);
    appendChunk(chunks, "data", samples);
    ByteString file;
    appendChunk(file, "RIFF", chunks);
    return file;
}

// Written once, outside every timed region.
const std::filesystem::path& markedFile(int64_t count)
{
    static std::map<int64_t, std::filesystem::path> files;
    auto [at, made] = files.try_emplace(count);
    if (made) {
        at->second = bench::codecBenchFolder().path() / ("markers-" + std::to_string(count) + ".wav");
        bench::writeFile(at->second, markedWav(count));
    }
    return at->second;
}

void openAndPaint(benchmark::State& state, int64_t count)
{
    const std::filesystem::path& path = markedFile(count);
    bench::SilentPlayer player;
    platform::UserDefaults defaults(bench::codecBenchFolder().path() / "defaults.json");
    for (auto _ : state) {
        auto document = AudioDocument::create(player, defaults);
        document->read(path);
        document->makeWindowControllers({});
        ui::AudioEditorView view(document->model(), AudioEditorTheme::standard(),
                                 AudioEditorLayout::documentWindow(), QString(), ui::plainHelp());
        view.resize(1200, 600);
        const QImage painted = view.grab().toImage();
        if (int64_t(document->model().markerFrames.peek().size()) != count || painted.isNull())
            state.SkipWithError("the document did not load or paint the file");
        benchmark::DoNotOptimize(painted.constBits());
        benchmark::ClobberMemory();
    }
}

void readNatively(benchmark::State& state, int64_t count)
{
    const std::filesystem::path& path = markedFile(count);
    for (auto _ : state) {
        const MappedFile file(path);
        std::optional<AudioFileContents> contents = AudioFileCodec::readNative(file.bytes());
        if (!contents || int64_t(contents->positions.size()) != count) {
            state.SkipWithError("the native reader did not read the file");
            break;
        }
        benchmark::DoNotOptimize(contents->positions.data());
        benchmark::ClobberMemory();
    }
}

void open100k(benchmark::State& state)
{
    openAndPaint(state, 100'000);
}
void read100k(benchmark::State& state)
{
    readNatively(state, 100'000);
}
void open1M(benchmark::State& state)
{
    openAndPaint(state, 1'000'000);
}
void read1M(benchmark::State& state)
{
    readNatively(state, 1'000'000);
}

} // namespace

BENCHMARK(open100k)->Name("MarkersOpen100k/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(read100k)->Name("MarkersOpen100k/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("MarkersOpen100k", 15.0);
BENCHMARK(open1M)->Name("MarkersOpen1M/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(read1M)->Name("MarkersOpen1M/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("MarkersOpen1M", 2.0);
