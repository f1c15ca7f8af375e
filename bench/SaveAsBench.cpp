// Save As of an hour of 48 kHz stereo 24-bit WAV to 16-bit AIFF: the codec
// (read, convert, encode, write the file) against `sox` doing the same
// conversion without dither, timed as a whole. The WAV is in the page cache.
#include "CodecBenchFile.h"

#include "audio/codec/AudioFileConversion.h"

#include "support/Bench.h"

#include <cstdlib>

namespace {

using namespace zorv;

void saveAsZorv(benchmark::State& state)
{
    const std::filesystem::path out = bench::codecBenchFolder().path() / "zorv.aiff";
    for (auto _ : state) {
        const MappedFile file(bench::hourWavFile());
        const auto contents = AudioFileCodec::readNative(file.bytes());
        const AudioFileContents aiff
            = AudioFileCodec::converted(*contents, {AudioSaveFormat::Container::aiff, 16, false});
        if (!bench::writeFile(out, AudioFileCodec::writeAIFFData(aiff)))
            state.SkipWithError("the file could not be written");
    }
}

void saveAsPeer(benchmark::State& state)
{
    if (std::system("command -v sox >/dev/null 2>&1") != 0) {
        state.SkipWithError("sox is not installed");
        return;
    }
    const std::string command = "sox -D '" + bench::hourWavFile().string() + "' -b 16 '"
        + (bench::codecBenchFolder().path() / "peer.aiff").string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sox failed");
    }
}

} // namespace

BENCHMARK(saveAsZorv)->Name("SaveAs/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(saveAsPeer)->Name("SaveAs/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("SaveAs", 1.0);
