// Files written by other programs read with the facts their makers give, and
// written back unedited byte for byte.

#include "audio/codec/AudioFileCodec.h"
#include "audio/codec/MappedFile.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>
#include <iterator>

namespace zorv {
namespace {

// What a file should read as: `frames` counts per channel, and `bits` is compared with the
// reader's own description text.
struct Fixture {
    const char* name;
    AudioContainer container;
    double rate;
    int64_t channels;
    int64_t frames;
    const char* bits;
};

// Three tests loop over this table, so a new row is also decoded by libsndfile and written back
// byte for byte. It must name a file the native reader accepts and the writers can reproduce
// exactly.
const Fixture nativeFixtures[] = {
    {"libsndfile-loop-cue-16bit-stereo.wav", AudioContainer::wav, 44100, 2, 22050, "16-bit"},
    {"sox-16bit-6ch.wav", AudioContainer::wav, 44100, 6, 4410, "16-bit"},
    {"sox-16bit-stereo.aiff", AudioContainer::aiff, 44100, 2, 8820, "16-bit"},
    {"sox-24bit-mono-96k.aif", AudioContainer::aiff, 96000, 1, 9600, "24-bit"},
    {"sox-float32-stereo.aifc", AudioContainer::aifc, 44100, 2, 4410, "32-bit float"},
    {"sox-float32-stereo.wav", AudioContainer::wav, 48000, 2, 9600, "32-bit float"},
    {"sox-noise-24bit-stereo.wav", AudioContainer::wav, 48000, 2, 9600, "24-bit"},
    {"sox-sine-16bit-mono.wav", AudioContainer::wav, 44100, 1, 11025, "16-bit"},
    {"sox-u8-mono.wav", AudioContainer::wav, 22050, 1, 4410, "8-bit"},
};

// The MappedFile is destroyed when this returns, so the contents have to stand on their own
// without its bytes.
AudioFileContents readFixture(const char* name)
{
    const MappedFile file(test::fixturePath(name));
    std::optional<AudioFileContents> contents = AudioFileCodec::readNative(file.bytes());
    EXPECT_TRUE(contents.has_value()) << name;
    return contents ? std::move(*contents) : AudioFileContents{};
}

TEST(FixtureCodec, ReadsEveryNativeFixtureAsItsMakerDescribesIt)
{
    for (const Fixture& f : nativeFixtures) {
        const AudioFileContents c = readFixture(f.name);
        EXPECT_EQ(c.format.container, f.container) << f.name;
        // Exact comparison is fine for doubles here, since whole rates such as 44100 have an exact
        // representation.
        EXPECT_EQ(c.format.sampleRate, f.rate) << f.name;
        EXPECT_EQ(c.buffer.sampleRate, int64_t(f.rate)) << f.name;
        EXPECT_EQ(c.buffer.channels, f.channels) << f.name;
        EXPECT_EQ(c.buffer.frameCount(), f.frames) << f.name;
        EXPECT_EQ(c.format.bitsDescription, f.bits) << f.name;
    }
}

TEST(FixtureCodec, LibsndfileLoopAndCuePoints)
{
    const AudioFileContents c = readFixture("libsndfile-loop-cue-16bit-stereo.wav");
    // Cue points first, then the sampler loop with its end made exclusive.
    ASSERT_EQ(c.positions, (std::vector<int64_t>{1000, 12000, 4410, 8820}));
    // The loop holds indices into `positions`, not frames: here start is 2 and end is 3, which
    // lead to 4410 and 8820.
    ASSERT_TRUE(c.loop);
    EXPECT_EQ(c.positions[size_t(c.loop->start)], 4410);
    EXPECT_EQ(c.positions[size_t(c.loop->end)], 8820);
}

// libsndfile scales integers by the same powers of two, so both decoders give
// the very same floats.
TEST(FixtureCodec, SamplesAgreeWithLibsndfile)
{
    for (const Fixture& f : nativeFixtures) {
        const AudioFileContents c = readFixture(f.name);
        // libsndfile expects a zeroed format field when it opens a file for reading, and fills in
        // the rest itself.
        SF_INFO info{};
        SNDFILE* file = sf_open(test::fixturePath(f.name).c_str(), SFM_READ, &info);
        // This must be an ASSERT, which leaves the test, because the calls below need an open
        // file.
        ASSERT_NE(file, nullptr) << f.name;
        // The buffer holds interleaved samples while sf_readf_float counts frames: 22050 stereo
        // frames need 44100 floats.
        std::vector<float> theirs(static_cast<size_t>(info.frames * info.channels));
        EXPECT_EQ(sf_readf_float(file, theirs.data(), info.frames), info.frames);
        sf_close(file);
        const auto ours = c.buffer.samples();
        // With both end iterators given, std::equal also compares the lengths, so a decoder that
        // yields too few or too many samples fails the test. No tolerance is allowed.
        EXPECT_TRUE(std::equal(ours.begin(), ours.end(), theirs.begin(), theirs.end())) << f.name;
    }
}

TEST(FixtureCodec, UnchangedFixturesAreWrittenBackByteForByte)
{
    for (const Fixture& f : nativeFixtures) {
        const MappedFile file(test::fixturePath(f.name));
        const AudioFileContents c = readFixture(f.name);
        // AIFF and AIFC share one writer, which tells them apart by the container in the format.
        const ByteString written = c.format.container == AudioContainer::wav ? AudioFileCodec::writeWAVData(c)
                                                                             : AudioFileCodec::writeAIFFData(c);
        const auto original = file.bytes();
        // The lengths are compared too, so a lost pad byte or trailing chunk shows up even when
        // all earlier bytes agree.
        EXPECT_TRUE(std::equal(written.begin(), written.end(), original.begin(), original.end())) << f.name;
    }
}

// For these files the reader has to answer with an empty optional; an exception would fail the
// test, as nothing here catches it.
TEST(FixtureCodec, OtherFormatsAreLeftToThePlatformReader)
{
    for (const char* name : {"flac-16bit-stereo-tagged.flac", "flac-24bit-stereo.flac", "lame-128k-stereo.mp3",
             "oggenc-stereo.ogg", "sndfile-16bit-mono.caf"}) {
        const MappedFile file(test::fixturePath(name));
        EXPECT_FALSE(AudioFileCodec::readNative(file.bytes()).has_value()) << name;
    }
}

} // namespace
} // namespace zorv
