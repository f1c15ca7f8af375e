// Opening an hour of 48 kHz stereo 24-bit WAV (about 1 GB, in the page cache)
// as a document, up to an editor model holding its samples and peaks, against
// the native reader alone decoding the same file. The document adds only the
// peaks and its bookkeeping: it must neither copy the audio again nor build
// the peaks twice. Both sides release what they made inside the timed region.
#include "CodecBenchFile.h"

#include "app/document/AudioDocument.h"
#include "app/document/DocumentPlayer.h"
#include "platform/defaults/UserDefaults.h"
#include "support/Bench.h"

#include <memory>

namespace {

using namespace zorv;

// Nothing plays while a document opens; the engine is not needed.
class SilentPlayer final : public DocumentPlayer {
public:
    bool isPlayingFor(const Client&) const override { return false; }
    void play(const AudioEditorBuffer&, FrameRange, int64_t, bool, int64_t, bool, Fades, const std::optional<EqSettings>&,
              std::weak_ptr<Client> client) override
    {
        if (auto target = client.lock())
            target->playbackStarted();
    }
    void stop() override {}
    void updateLoop(FrameRange, int64_t, bool) override {}
    bool replaceAudio(const AudioEditorBuffer&, const Client&) override { return false; }
    void setEq(const std::optional<EqSettings>&, const Client&) override {}
    bool readAnalyzer(const Client&, std::span<float>, std::span<float>) override { return false; }
    bool setLooping(bool, const Client&) override { return false; }
};

void openZorv(benchmark::State& state)
{
    const std::filesystem::path& path = bench::hourWavFile();
    SilentPlayer player;
    platform::UserDefaults defaults(bench::codecBenchFolder().path() / "defaults.json");
    for (auto _ : state) {
        auto document = AudioDocument::create(player, defaults);
        document->read(path);
        document->makeWindowControllers({});
        const AudioEditorModel& model = document->model();
        if (model.frameCount() != bench::codecBenchFrames || model.peaks.peek()->blockCount() == 0)
            state.SkipWithError("the document did not load the file");
        benchmark::DoNotOptimize(model.buffer.peek().samples().data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(openZorv)->Name("DocumentOpen/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bench::readHourNatively)->Name("DocumentOpen/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("DocumentOpen", 1.3);
