// Reading a FLAC file whose end holds no frame and looks like one everywhere:
// STREAMINFO gives no largest frame size, the audio is sync-like byte pairs
// over and over and a "TAG" block ends it. Telling where the frames end must
// cost work in proportion to the file's size, whatever its bytes: the read of
// such a file (its refusal) against the read of an ordinary file of the same
// size (as libFLAC's encoder writes it, with an ID3v1 tag), at 1, 4 and 16 MB.
// The same for a file of frame headers that hold: each of 65,535 samples,
// with a constant in each channel and a CRC-16 that fails, which the decoder
// would each decode were it not stopped once the refusal is certain. Both
// are read from memory, as the document reads a mapped file.
#include "audio/codec/AudioFileError.h"
#include "audio/codec/MappedFile.h"
#include "audio/flac/FlacChecksums.h"
#include "audio/flac/FlacEncoder.h"
#include "audio/flac/FlacStream.h"
#include "audio/sndfile/PlatformAudioFile.h"

#include "support/Bench.h"

#include <algorithm>
#include <filesystem>

#include <unistd.h>

namespace {

using namespace zorv;

ByteString withId3v1(ByteString stream)
{
    const size_t at = stream.size();
    stream.resize(at + 128, 0);
    std::copy_n("TAG", 3, stream.begin() + std::ptrdiff_t(at));
    return stream;
}

// 16-bit stereo noise as libFLAC's encoder writes it, about `size` bytes in
// all (noise hardly compresses).
ByteString ordinaryFile(size_t size)
{
    const std::filesystem::path file
        = std::filesystem::temp_directory_path() / ("zorv-flac-end-bench-" + std::to_string(::getpid()) + ".flac");
    const AudioFileCodec::FlacShape shape{2, 44100, 16, int64_t(size / 4)};
    uint32_t state = 1;
    AudioFileCodec::encodeFLACFile(file, shape, [&](int64_t, int64_t count, int32_t* out) {
        for (int64_t i = 0; i < count; ++i) {
            state = state * 1664525u + 1013904223u;
            out[i] = int32_t(state) >> 17;
        }
    });
    const MappedFile mapped(file);
    ByteString bytes(mapped.bytes().begin(), mapped.bytes().end());
    std::filesystem::remove(file);
    return withId3v1(std::move(bytes));
}

// The same STREAMINFO without frame sizes, then sync-like pairs to `size`.
ByteString craftedFile(size_t size)
{
    const ByteString ordinary = AudioFileCodec::verbatimFLAC(AudioEditorBuffer(SampleVector(2, 0.0f), 2, 44100), 16);
    ByteString file(ordinary.begin(), ordinary.begin() + 42);
    std::fill(file.begin() + 12, file.begin() + 18, 0);
    for (uint32_t i = 0; file.size() < size; ++i)
        file.insert(file.end(), {0xFF, uint8_t(0xF8 | (i & 1)), uint8_t(i), uint8_t(i >> 8)});
    return withId3v1(std::move(file));
}

// The same STREAMINFO without frame sizes, then frames of 65,535 samples to
// `size`: headers whose CRC-8 holds, a constant subframe per channel and a
// CRC-16 that does not.
ByteString craftedHeaders(size_t size)
{
    const ByteString ordinary = AudioFileCodec::verbatimFLAC(AudioEditorBuffer(SampleVector(2, 0.0f), 2, 44100), 16);
    ByteString file(ordinary.begin(), ordinary.begin() + 42);
    std::fill(file.begin() + 12, file.begin() + 18, 0);
    for (uint8_t i = 0; file.size() < size; ++i) {
        // Sync code, 16-bit block size and 44.1 kHz, stereo of 16 bits,
        // frame number, block size less one.
        const uint8_t header[] = {0xFF, 0xF8, 0x79, 0x18, uint8_t(i & 0x7F), 0xFF, 0xFE};
        file.insert(file.end(), std::begin(header), std::end(header));
        file.push_back(AudioFileCodec::detail::crc8(header));
        file.insert(file.end(), {0x00, 0x12, 0x34, 0x00, 0x56, 0x78, 0x00, 0x01});
    }
    return withId3v1(std::move(file));
}

void read(benchmark::State& state, const ByteString& file)
{
    for (auto _ : state) {
        try {
            const AudioFileContents contents = AudioFileCodec::readCoreAudio(file, "bench.flac");
            benchmark::DoNotOptimize(contents.buffer.frameCount());
        } catch (const AudioFileError& error) {
            benchmark::DoNotOptimize(error.what());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

template <size_t megabytes>
void readCrafted(benchmark::State& state)
{
    static const ByteString file = craftedFile(megabytes << 20);
    read(state, file);
}

template <size_t megabytes>
void readOrdinary(benchmark::State& state)
{
    static const ByteString file = ordinaryFile(megabytes << 20);
    read(state, file);
}

template <size_t megabytes>
void readCraftedHeaders(benchmark::State& state)
{
    static const ByteString file = craftedHeaders(megabytes << 20);
    read(state, file);
}

} // namespace

BENCHMARK(readCrafted<1>)->Name("FlacEnd1MB/zorv")->Unit(benchmark::kMillisecond);
BENCHMARK(readOrdinary<1>)->Name("FlacEnd1MB/peer")->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("FlacEnd1MB", 4.0);
BENCHMARK(readCrafted<4>)->Name("FlacEnd4MB/zorv")->Unit(benchmark::kMillisecond);
BENCHMARK(readOrdinary<4>)->Name("FlacEnd4MB/peer")->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("FlacEnd4MB", 4.0);
BENCHMARK(readCrafted<16>)->Name("FlacEnd16MB/zorv")->Unit(benchmark::kMillisecond);
BENCHMARK(readOrdinary<16>)->Name("FlacEnd16MB/peer")->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("FlacEnd16MB", 4.0);
BENCHMARK(readCraftedHeaders<1>)->Name("FlacHeaders1MB/zorv")->Unit(benchmark::kMillisecond);
BENCHMARK(readOrdinary<1>)->Name("FlacHeaders1MB/peer")->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("FlacHeaders1MB", 4.0);
BENCHMARK(readCraftedHeaders<4>)->Name("FlacHeaders4MB/zorv")->Unit(benchmark::kMillisecond);
BENCHMARK(readOrdinary<4>)->Name("FlacHeaders4MB/peer")->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("FlacHeaders4MB", 4.0);
BENCHMARK(readCraftedHeaders<16>)->Name("FlacHeaders16MB/zorv")->Unit(benchmark::kMillisecond);
BENCHMARK(readOrdinary<16>)->Name("FlacHeaders16MB/peer")->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("FlacHeaders16MB", 4.0);
