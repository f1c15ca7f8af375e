// Encoding an hour of 48 kHz stereo 24-bit audio as FLAC: the own verbatim
// encoder (reading the WAV, encoding, writing the file) against the `flac`
// program at its fastest setting doing the same job, timed as a whole. The WAV
// is in the page cache; both write into the benchmark's temporary folder.
#include "CodecBenchFile.h"

#include "audio/flac/FlacStream.h"

#include "support/Bench.h"

#include <cstdlib>

namespace {

using namespace zorv;

void encodeZorv(benchmark::State& state)
{
    const std::filesystem::path in = bench::hourWavFile();
    const std::filesystem::path out = bench::codecBenchFolder().path() / "zorv.flac";
    for (auto _ : state) {
        const MappedFile file(in);
        const auto contents = AudioFileCodec::readNative(file.bytes());
        const ByteString stream = AudioFileCodec::verbatimFLAC(contents->buffer, contents->format.encoding->validBits);
        if (!bench::writeFile(out, stream))
            state.SkipWithError("the file could not be written");
    }
}

void encodePeer(benchmark::State& state)
{
    if (std::system("command -v flac >/dev/null 2>&1") != 0) {
        state.SkipWithError("flac is not installed");
        return;
    }
    const std::string command = "flac -0 -s -f -o '" + (bench::codecBenchFolder().path() / "peer.flac").string()
        + "' '" + bench::hourWavFile().string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("flac failed");
    }
}

} // namespace

BENCHMARK(encodeZorv)->Name("FlacEncode/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(encodePeer)->Name("FlacEncode/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("FlacEncode", 1.0);
