// Writing an hour of 48 kHz stereo audio back as a 24-bit WAV file: the native
// writer (the whole file encoded into memory, then written) against libsndfile
// writing the same buffer. The contents are read once, outside the timed
// region.
#include "CodecBenchFile.h"

#include "support/Bench.h"

#include <sndfile.h>

namespace {

using namespace zorv;

const AudioFileContents& hourContents()
{
    static const AudioFileContents contents = [] {
        const MappedFile file(bench::hourWavFile());
        return *AudioFileCodec::readNative(file.bytes());
    }();
    return contents;
}

void writeZorv(benchmark::State& state)
{
    const AudioFileContents& contents = hourContents();
    const std::filesystem::path out = bench::codecBenchFolder().path() / "zorv.wav";
    for (auto _ : state) {
        const ByteString bytes = AudioFileCodec::writeWAVData(contents);
        if (!bench::writeFile(out, bytes))
            state.SkipWithError("the file could not be written");
    }
}

void writePeer(benchmark::State& state)
{
    const AudioEditorBuffer& buffer = hourContents().buffer;
    const std::filesystem::path out = bench::codecBenchFolder().path() / "peer.wav";
    for (auto _ : state) {
        SF_INFO info{};
        info.samplerate = int(buffer.sampleRate);
        info.channels = int(buffer.channels);
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        SNDFILE* file = sf_open(out.c_str(), SFM_WRITE, &info);
        if (!file) {
            state.SkipWithError(sf_strerror(nullptr));
            break;
        }
        if (sf_writef_float(file, buffer.samples().data(), buffer.frameCount()) != buffer.frameCount())
            state.SkipWithError("libsndfile did not write the file");
        sf_close(file);
    }
}

} // namespace

BENCHMARK(writeZorv)->Name("CodecWrite/zorv")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(writePeer)->Name("CodecWrite/peer")->UseRealTime()->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("CodecWrite", 1.0);
