#pragma once

// Files, folders and surroundings for the save tests.

#include "audio/codec/AudioFileCodec.h"
#include "audio/codec/CodecTestFiles.h"
#include "audio/codec/MappedFile.h"
#include "audio/sndfile/PlatformAudioFile.h"
#include "platform/files/AtomicFile.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace zorv::test {

// 24-bit little-endian samples counting up in steps of 4096, so every
// sample differs and each round trip through float is exact.
inline ByteString pcm24(int64_t samples)
{
    ByteString out;
    for (int64_t i = 0; i < samples; ++i) {
        const uint32_t v = uint32_t((i * 4096 - 4'000'000) & 0xFFFFFF);
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v >> 16));
    }
    return out;
}

// The sampler loop's end field in cueSmplListWav(): "RIFF" header 12, "fmt "
// 8 + 16, "cue " 8 + 52, "LIST" 8 + 32, then the "smpl" header 8 and the
// loop record's end at 36 + 12 into its payload.
inline constexpr size_t wavLoopEndOffset = 12 + 24 + 60 + 40 + 8 + 36 + 12;
inline constexpr int64_t wavFrames = 1000;

// A 24-bit stereo 44.1 kHz WAV of 1000 frames with cue points at 100 and 300,
// a labelled region of 50 frames from the first, and a sampler loop over
// frames 200 ..< 700: "fmt ", "cue ", "LIST", "smpl", "data".
inline ByteString cueSmplListWav()
{
    return riff({
        chunk("fmt ", fmt(1, 2, 44100, 3)),
        chunk("cue ", cue({{1, 100, 100}, {2, 300, 300}})),
        chunk("LIST", labelList(1, 50)),
        chunk("smpl", smpl({{200, 699}})),
        chunk("data", pcm24(wavFrames * 2)),
    });
}

inline ByteString readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return ByteString(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& file, const ByteString& bytes)
{
    std::string reason;
    ASSERT_TRUE(platform::writeFileAtomically(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, reason))
        << reason;
}

// What the document reads: the own codec, else the platform reader.
inline AudioFileContents readContents(const std::filesystem::path& file)
{
    const MappedFile mapped(file);
    if (auto contents = AudioFileCodec::readNative(mapped.bytes()))
        return std::move(*contents);
    return AudioFileCodec::readCoreAudio(file);
}

// The names in a folder, sorted; nothing when it cannot be listed.
inline std::vector<std::filesystem::path> folderEntries(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path().filename());
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace zorv::test
