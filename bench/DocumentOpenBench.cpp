// Opening an hour of 48 kHz stereo 24-bit WAV (about 1 GB, in the page cache)
// as a document, up to an editor model holding its samples and peaks, against
// the native reader alone decoding the same file. The document adds only the
// peaks and its bookkeeping: it must neither copy the audio again nor build
// the peaks twice. Both sides release what they made inside the timed region.
#include "CodecBenchFile.h"

#include "app/document/AudioDocument.h"
#include "platform/defaults/UserDefaults.h"
#include "support/Bench.h"
#include "support/SilentPlayer.h"

#include <memory>

namespace {

using namespace zorv;

void openZorv(benchmark::State& state)
{
    const std::filesystem::path& path = bench::hourWavFile();
    bench::SilentPlayer player;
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
