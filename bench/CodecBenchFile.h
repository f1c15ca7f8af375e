#pragma once

// The file both codec benchmarks work on: one hour of 48 kHz stereo noise as a
// 24-bit WAV (about 1 GB), written once into a temporary folder outside every
// timed region and read once so that it sits in the page cache. The folder
// (under $TMPDIR, else /tmp) is removed when the program ends.

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/codec/AudioFileCodec.h"
#include "audio/codec/MappedFile.h"
#include "support/BenchAudio.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <numeric>
#include <optional>
#include <span>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace zorv::bench {

inline constexpr int64_t codecBenchRate = 48000;
inline constexpr int64_t codecBenchFrames = codecBenchRate * 3600;
inline constexpr int64_t codecBenchChannels = 2;

inline const AudioSampleEncoding codecBenchEncoding{AudioSampleEncoding::Kind::int_, 3, 24, false, false};

class CodecBenchFolder {
public:
    CodecBenchFolder()
        : path_(std::filesystem::temp_directory_path() / ("zorv-codec-bench-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path_);
    }
    ~CodecBenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline const CodecBenchFolder& codecBenchFolder()
{
    static const CodecBenchFolder folder;
    return folder;
}

// Writes the bytes to the file as they are, as libsndfile writes its files (no
// temporary file, no sync), so the two writers do the same file work.
inline bool writeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return ::close(fd) == 0;
}

// The hour as a 24-bit WAV file, made on first use.
inline const std::filesystem::path& hourWavFile()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path file = codecBenchFolder().path() / "hour-24bit-stereo.wav";
        writeFile(file, AudioFileCodec::encodeWAV(noiseBuffer(codecBenchFrames, codecBenchChannels, codecBenchRate), codecBenchEncoding));
        const MappedFile warm(file); // into the page cache
        const auto bytes = warm.bytes();
        volatile uint64_t sum = std::accumulate(bytes.begin(), bytes.end(), uint64_t(0));
        (void)sum;
        return file;
    }();
    return path;
}

// The native reader decoding the hour file once an iteration: the codec's
// own reading figure, and the peer of opening the file as a document.
inline void readHourNatively(benchmark::State& state)
{
    const std::filesystem::path& path = hourWavFile();
    for (auto _ : state) {
        const MappedFile file(path);
        std::optional<AudioFileContents> contents = AudioFileCodec::readNative(file.bytes());
        if (!contents || contents->buffer.frameCount() != codecBenchFrames) {
            state.SkipWithError("the native reader did not read the file");
            break;
        }
        benchmark::DoNotOptimize(contents->buffer.samples().data());
        benchmark::ClobberMemory();
    }
}

} // namespace zorv::bench
