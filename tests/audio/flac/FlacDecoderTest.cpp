// FLAC streams of the bit depths libsndfile does not open, made by the libFLAC
// encoder here and read through the platform reader.
#include "audio/flac/FlacTestStreams.h"

#include "audio/codec/AudioFileError.h"
#include "audio/sndfile/PlatformAudioFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace zorv {
namespace {

namespace fs = std::filesystem;

struct Stream {
    unsigned bits, channels, rate, frames;
};

// Sample (frame f, channel c) of the test signal: a ramp over the whole range
// of the depth, different in each channel, reaching both extremes.
FLAC__int32 sampleAt(const Stream& s, unsigned f, unsigned c)
{
    const int64_t top = (int64_t(1) << (s.bits - 1)) - 1;
    const int64_t span = 2 * top + 1;
    const int64_t v = -top - 1 + (int64_t(f) * span / (s.frames - 1) + int64_t(c) * 7) % (span + 1);
    return FLAC__int32(std::clamp<int64_t>(v, -top - 1, top));
}

// Encodes the stream with VORBIS_COMMENT, APPLICATION and PADDING blocks;
// returns its samples.
std::vector<FLAC__int32> encode(const Stream& s, const fs::path& path)
{
    test::FlacTestStream stream;
    stream.bits = s.bits;
    stream.channels = s.channels;
    stream.rate = s.rate;
    for (unsigned f = 0; f < s.frames; ++f) {
        for (unsigned c = 0; c < s.channels; ++c)
            stream.samples.push_back(sampleAt(s, f, c));
    }
    test::FlacTestTags tags;
    test::writeFlacStream(path, stream, &tags);
    return stream.samples;
}

TEST(FlacDecoder, StreamsOfEveryDepthReadWithFramesChannelsRateAndBits)
{
    QTemporaryDir dir;
    for (const Stream& s : {Stream{12, 1, 22050, 5000}, Stream{20, 2, 96000, 10000}, Stream{32, 2, 44100, 9000},
             Stream{32, 3, 8000, 4097}}) {
        SCOPED_TRACE(std::to_string(s.bits) + " bits, " + std::to_string(s.channels) + " channels");
        const fs::path path = fs::path(dir.path().toStdString()) / ("depth" + std::to_string(s.bits) + ".flac");
        const std::vector<FLAC__int32> samples = encode(s, path);
        const AudioFileContents c = AudioFileCodec::readCoreAudio(path);
        EXPECT_EQ(c.format.bitsDescription, std::to_string(s.bits) + "-bit");
        EXPECT_EQ(c.format.typeName, "FLAC");
        EXPECT_EQ(c.format.sampleRate, double(s.rate));
        ASSERT_EQ(c.buffer.channels, int64_t(s.channels));
        EXPECT_EQ(c.buffer.sampleRate, int64_t(s.rate));
        ASSERT_EQ(c.buffer.frameCount(), int64_t(s.frames));
        const double fullScale = std::ldexp(1.0, int(s.bits) - 1);
        for (unsigned f : {0u, 1u, s.frames / 2, s.frames - 1}) {
            for (unsigned ch = 0; ch < s.channels; ++ch)
                EXPECT_FLOAT_EQ(c.buffer.sample(f, ch), float(sampleAt(s, f, ch) / fullScale)) << f << " " << ch;
        }
        // Beyond the 24 bits a float holds, the integers themselves are kept.
        if (s.bits > 24) {
            ASSERT_TRUE(c.flacIntegers);
            EXPECT_EQ(c.flacIntegers.bits, int64_t(s.bits));
            EXPECT_TRUE(std::equal(samples.begin(), samples.end(), c.flacIntegers.samples->begin(),
                c.flacIntegers.samples->end()));
        } else {
            EXPECT_FALSE(c.flacIntegers);
        }
        // The carried blocks, as for the FLAC files libsndfile opens.
        ASSERT_EQ(c.flacMetadata.size(), 2u);
        EXPECT_EQ(c.flacMetadata[0][0], 4); // VORBIS_COMMENT
        EXPECT_EQ(c.flacMetadata[1], (ByteString{2, 'Z', 'r', 'v', '1', 1, 2, 3}));
    }
}

TEST(FlacDecoder, DamagedStreamGivesTheReadingError)
{
    QTemporaryDir dir;
    const fs::path path = fs::path(dir.path().toStdString()) / "damaged.flac";
    const Stream s{20, 2, 44100, 20000};
    encode(s, path);
    {
        // Bytes in the middle of a frame overwritten: its checksum no longer holds.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(std::streamoff(fs::file_size(path) / 2));
        file << std::string(64, '\x55');
    }
    try {
        const AudioFileContents c = AudioFileCodec::readCoreAudio(path);
        ADD_FAILURE() << "read " << c.buffer.frameCount() << " frames";
    } catch (const AudioFileError& error) {
        EXPECT_EQ(error.kind(), AudioFileError::Kind::unreadable);
        EXPECT_EQ(std::string(error.what()).rfind("The file could not be read: ", 0), 0u) << error.what();
    }
}

} // namespace
} // namespace zorv
