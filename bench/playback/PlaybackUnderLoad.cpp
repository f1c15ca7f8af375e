// The driver of bench/PlaybackUnderLoad.sh: writes a file whose samples code
// their own frame numbers, plays it through the editor's playback engine and
// output stream, and counts what a recording of the sink's monitor lost.
//
//   playback_under_load write FILE SECONDS      a 48 kHz stereo float WAV
//   playback_under_load play FILE SINK DEFAULTS plays FILE once on SINK
//   playback_under_load count RECORDING         float32le stereo, raw
//
// Frame n is coded as two channels of 12 bits each, (code + 1) / 8192, so no
// coded frame is silent and the code survives a 16-bit sink as well.
#include "audio/codec/AudioSampleEncoding.h"
#include "audio/codec/NativeWriter.h"
#include "audio/file/ContentsReader.h"
#include "playback/AudioDevices.h"
#include "playback/PlaybackEngine.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/sound/AudioOutputSystem.h"
#include "platform/threads/Dispatch.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zorv;

constexpr int64_t rate = 48000;
constexpr int64_t codeBits = 12;
constexpr int64_t codeMask = (int64_t(1) << codeBits) - 1;
constexpr int64_t frameMask = (int64_t(1) << (2 * codeBits)) - 1;
constexpr float codeScale = 8192;

float codeSample(int64_t code)
{
    return static_cast<float>(code + 1) / codeScale;
}

// The code of a sample, or nothing for silence.
std::optional<int64_t> sampleCode(float sample)
{
    const auto code = static_cast<int64_t>(std::lround(sample * codeScale)) - 1;
    if (code < 0)
        return std::nullopt;
    return code;
}

int writeCodedFile(const char* file, double seconds)
{
    const auto frames = static_cast<int64_t>(seconds * rate);
    SampleVector samples(static_cast<std::size_t>(frames * 2));
    for (int64_t n = 0; n < frames; ++n) {
        const int64_t coded = n & frameMask;
        samples[static_cast<std::size_t>(2 * n)] = codeSample(coded >> codeBits);
        samples[static_cast<std::size_t>(2 * n + 1)] = codeSample(coded & codeMask);
    }
    AudioSampleEncoding encoding;
    encoding.kind = AudioSampleEncoding::Kind::float_;
    encoding.bytes = 4;
    encoding.validBits = 32;
    const ByteString bytes = AudioFileCodec::encodeWAV(AudioEditorBuffer(std::move(samples), 2, rate), encoding);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}

// Ends the event loop a moment after playing stopped, so the queue plays out.
struct QuitWhenStopped final : PlaybackEngine::Client {
    void playbackStarted() override {}
    void playbackPeak(float) override {}
    void playbackPosition(std::optional<double> frame) override
    {
        if (!frame)
            platform::after(0.5, [] { QCoreApplication::quit(); });
    }
};

int playFile(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const AudioFileContents contents = ContentsReader::read(argv[2]);
    platform::UserDefaults defaults(argv[4]);
    AudioDevices devices(platform::AudioOutputSystem::pulse(), defaults);
    devices.selectedUID.set(std::string(argv[3]));
    if (!devices.resolvedDeviceID()) {
        std::fprintf(stderr, "playback_under_load: no sink named %s\n", argv[3]);
        return 1;
    }
    PlaybackEngine engine(devices, platform::AudioOutputSystem::pulse());
    const auto client = std::make_shared<QuitWhenStopped>();
    const AudioEditorBuffer& buffer = contents.buffer;
    engine.play(buffer, {0, buffer.frameCount()}, 0, false, 0, false, {}, std::nullopt, client);
    if (!engine.isPlaying())
        return 1;
    std::printf("latency %.1f ms\n", 1000.0 * static_cast<double>(engine.latencyFrames()) / static_cast<double>(rate));
    std::fflush(stdout);
    return app.exec();
}

// Between the first and the last coded frame of the recording: each break in
// the run of frame numbers is a dropout, whether silence was put in (frames
// of silence) or frames were skipped (frames lost), or both.
int countDropouts(const char* recording)
{
    std::ifstream in(recording, std::ios::binary);
    int64_t dropouts = 0, silence = 0, lost = 0, played = 0;
    std::optional<int64_t> previous;
    int64_t silentRun = 0;
    float frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) {
        const std::optional<int64_t> high = sampleCode(frame[0]);
        const std::optional<int64_t> low = sampleCode(frame[1]);
        if (!high || !low) {
            if (previous)
                ++silentRun;
            continue;
        }
        const int64_t n = (*high << codeBits) | *low;
        if (previous) {
            const int64_t skipped = (n - *previous - 1) & frameMask;
            // A step back (frames played twice) breaks the run too, but loses nothing.
            const bool back = skipped > frameMask / 2;
            if (silentRun > 0 || skipped != 0) {
                std::fprintf(stderr, "dropout at %.3f s of the file: %lld frames of silence, %lld skipped%s\n",
                             static_cast<double>(n) / rate, static_cast<long long>(silentRun),
                             static_cast<long long>(back ? 0 : skipped), back ? " (a step back)" : "");
                ++dropouts;
                silence += silentRun;
                lost += back ? 0 : skipped;
            }
        }
        silentRun = 0;
        previous = n;
        ++played;
    }
    std::printf("%lld %lld %lld %lld\n", static_cast<long long>(dropouts), static_cast<long long>(silence),
                static_cast<long long>(lost), static_cast<long long>(played));
    return played > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 4)
        return writeCodedFile(argv[2], std::atof(argv[3]));
    if (mode == "play" && argc == 5)
        return playFile(argc, argv);
    if (mode == "count" && argc == 3)
        return countDropouts(argv[2]);
    std::fprintf(stderr, "usage: playback_under_load write FILE SECONDS | play FILE SINK DEFAULTS | count RECORDING\n");
    return 2;
}
