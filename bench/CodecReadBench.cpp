// Reading an hour of 48 kHz stereo 24-bit WAV (about 1 GB, in the page cache)
// into a new sample buffer: the native reader against libsndfile's
// sf_readf_float into a new buffer of the same size. Both allocate inside the
// timed region.
#include "CodecBenchFile.h"

#include "support/Bench.h"

#include <sndfile.h>

#include <memory>

namespace {

using namespace zorv;

void readPeer(benchmark::State& state)
{
    const std::filesystem::path& path = bench::hourWavFile();
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file) {
            state.SkipWithError(sf_strerror(nullptr));
            break;
        }
        std::unique_ptr<float[]> samples(new float[static_cast<std::size_t>(info.frames * info.channels)]);
        if (sf_readf_float(file, samples.get(), info.frames) != bench::codecBenchFrames)
            state.SkipWithError("libsndfile did not read the file");
        sf_close(file);
        benchmark::DoNotOptimize(samples.get());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(bench::readHourNatively)->Name("CodecRead/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(readPeer)->Name("CodecRead/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("CodecRead", 0.5);
