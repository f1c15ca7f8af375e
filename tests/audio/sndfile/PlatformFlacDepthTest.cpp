// FLAC files of every depth written back through the platform writer: what
// libFLAC decodes from the saved file is checked against the source stream.
#include "audio/flac/FlacTestStreams.h"

#include "audio/codec/AudioFileError.h"
#include "audio/codec/MappedFile.h"
#include "audio/sndfile/PlatformAudioFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::FlacTestStream;
using test::FlacTestTags;

struct Depth {
    unsigned bits, channels, rate, frames;
};

void PrintTo(const Depth& d, std::ostream* out)
{
    *out << d.bits << " bits, " << d.channels << " channels, " << d.frames << " frames";
}

FlacTestStream sourceStream(const Depth& d)
{
    FlacTestStream s;
    s.bits = d.bits;
    s.channels = d.channels;
    s.rate = d.rate;
    s.samples = test::fullPrecisionSamples(d.bits, d.channels, d.frames);
    return s;
}

ByteString bytesOf(const fs::path& file)
{
    const MappedFile mapped(file);
    return ByteString(mapped.bytes().begin(), mapped.bytes().end());
}

class PlatformFlacDepth : public testing::TestWithParam<Depth> {
protected:
    fs::path path(const std::string& name) const { return fs::path(dir_.path().toStdString()) / name; }
    QTemporaryDir dir_;
};

// A tagged file read and saved unedited: the saved file has its own depth,
// every sample as it was, and the tags.
TEST_P(PlatformFlacDepth, UneditedSaveKeepsEveryBitAndTheTags)
{
    const Depth d = GetParam();
    const FlacTestStream source = sourceStream(d);
    FlacTestTags tags;
    test::writeFlacStream(path("in.flac"), source, &tags);

    const AudioFileContents read = AudioFileCodec::readCoreAudio(path("in.flac"));
    EXPECT_EQ(bool(read.flacIntegers), d.bits > 24) << "integers kept only beyond 24 bits";
    AudioFileCodec::writeCoreAudio(read, path("out.flac"));

    const FlacTestStream saved = test::readFlacStream(path("out.flac"));
    EXPECT_EQ(saved.bits, d.bits);
    EXPECT_EQ(saved.channels, d.channels);
    EXPECT_EQ(saved.rate, d.rate);
    ASSERT_EQ(saved.samples.size(), source.samples.size());
    size_t differing = 0;
    for (size_t i = 0; i < source.samples.size(); ++i) {
        if (saved.samples[i] != source.samples[i] && differing++ < 5)
            ADD_FAILURE() << "sample " << i << ": " << saved.samples[i] << ", expected " << source.samples[i];
    }
    EXPECT_EQ(differing, 0u);
    // The carried VORBIS_COMMENT and APPLICATION blocks, once each; no PADDING.
    EXPECT_EQ(std::count(saved.blockTypes.begin(), saved.blockTypes.end(), 4), 1);
    EXPECT_EQ(std::count(saved.blockTypes.begin(), saved.blockTypes.end(), 2), 1);
    EXPECT_EQ(std::count(saved.blockTypes.begin(), saved.blockTypes.end(), 1), 0);
    EXPECT_EQ(saved.firstComment, "TITLE=depth");
}

INSTANTIATE_TEST_SUITE_P(Depths, PlatformFlacDepth,
    testing::Values(Depth{32, 1, 44100, 4097}, Depth{32, 2, 48000, 70001}, Depth{32, 3, 8000, 1001},
        Depth{28, 2, 96000, 3001}, Depth{12, 1, 22050, 5001}, Depth{20, 2, 96000, 10001},
        Depth{16, 2, 44100, 5001}, Depth{24, 1, 48000, 5001}),
    [](const testing::TestParamInfo<Depth>& info) {
        return "bits" + std::to_string(info.param.bits) + "_channels" + std::to_string(info.param.channels);
    });

class PlatformFlac32 : public testing::Test {
protected:
    fs::path path(const std::string& name) const { return fs::path(dir_.path().toStdString()) / name; }
    // A tagged 32-bit stereo stream of an odd length, written and read.
    AudioFileContents readSource()
    {
        source_ = sourceStream({32, 2, 44100, 5001});
        FlacTestTags tags;
        test::writeFlacStream(path("in.flac"), source_, &tags);
        return AudioFileCodec::readCoreAudio(path("in.flac"));
    }
    FlacTestStream source_;
    QTemporaryDir dir_;
};

// Edited samples are rounded to the nearest 32-bit step, halves away from
// zero, and clamped; samples that are no numbers store 0. Frames appended
// after the source's are quantised as well.
TEST_F(PlatformFlac32, EditedSamplesAreQuantisedAndTheOthersKeepTheirBits)
{
    AudioFileContents contents = readSource();
    SampleVector samples(contents.buffer.samples().begin(), contents.buffer.samples().end());
    const float otherSample = samples[9]; // the float of another index
    struct Edit {
        size_t index;
        float value;
        int64_t stored;
    };
    const Edit edits[] = {
        {0, 0.5f, int64_t(1) << 30},
        {1, 1.0f, 2147483647},
        {2, -1.0f, -2147483648LL},
        {3, std::numeric_limits<float>::quiet_NaN(), 0},
        {4, std::numeric_limits<float>::infinity(), 0},
        {5, 2.0f, 2147483647},
        {6, std::ldexp(1.5f, -31), 2},
        {7, std::ldexp(-2.5f, -31), -3},
        {8, otherSample, int64_t(std::ldexp(double(otherSample), 31))},
        {5000, -0.25f, -(int64_t(1) << 29)},
    };
    for (const Edit& e : edits)
        samples[e.index] = e.value;
    for (int k = 0; k < 6; ++k)
        samples.push_back(0.25f); // three frames more
    contents.buffer = AudioEditorBuffer(std::move(samples), 2, 44100);
    AudioFileCodec::writeCoreAudio(contents, path("out.flac"));

    const FlacTestStream saved = test::readFlacStream(path("out.flac"));
    EXPECT_EQ(saved.bits, 32u);
    ASSERT_EQ(saved.samples.size(), source_.samples.size() + 6);
    for (const Edit& e : edits)
        EXPECT_EQ(saved.samples[e.index], e.stored) << "sample " << e.index;
    for (size_t i = source_.samples.size(); i < saved.samples.size(); ++i)
        EXPECT_EQ(saved.samples[i], int64_t(1) << 29) << "appended sample " << i;
    size_t differing = 0;
    for (size_t i = 0; i < source_.samples.size(); ++i) {
        const bool edited = std::any_of(std::begin(edits), std::end(edits), [&](const Edit& e) { return e.index == i; });
        if (!edited && saved.samples[i] != source_.samples[i])
            ++differing;
    }
    EXPECT_EQ(differing, 0u);
}

// The same contents saved twice give the same bytes.
TEST_F(PlatformFlac32, SavingTwiceGivesTheSameBytes)
{
    const AudioFileContents contents = readSource();
    AudioFileCodec::writeCoreAudio(contents, path("a.flac"));
    AudioFileCodec::writeCoreAudio(contents, path("b.flac"));
    EXPECT_EQ(bytesOf(path("a.flac")), bytesOf(path("b.flac")));
}

// The encoder's file is spoilt after it is written: the read-back check
// catches it and the own verbatim stream is saved at 32 bits instead, with
// the tags, its samples within the float buffer's precision.
TEST_F(PlatformFlac32, FailedCheckFallsBackToTheVerbatimStream)
{
    const AudioFileContents contents = readSource();
    AudioFileCodec::PlatformWriteHooks hooks;
    int spoilt = 0;
    hooks.afterPlatformWrite = [&](const fs::path& temp) {
        fs::resize_file(temp, 20);
        ++spoilt;
    };
    AudioFileCodec::writeCoreAudio(contents, path("out.flac"), {}, hooks);
    EXPECT_EQ(spoilt, 1);

    const FlacTestStream saved = test::readFlacStream(path("out.flac"));
    EXPECT_EQ(saved.bits, 32u);
    ASSERT_EQ(saved.samples.size(), source_.samples.size());
    size_t outside = 0;
    for (size_t i = 0; i < saved.samples.size(); ++i)
        outside += std::abs(int64_t(saved.samples[i]) - int64_t(source_.samples[i])) > 128;
    EXPECT_EQ(outside, 0u) << "a float holds 24 significant bits: within 128 of a 32-bit sample";
    EXPECT_EQ(saved.firstComment, "TITLE=depth");
    EXPECT_EQ(std::count(saved.blockTypes.begin(), saved.blockTypes.end(), 2), 1);
}

// Beyond 8 channels neither libFLAC nor the verbatim stream holds the audio:
// the save fails and leaves no file.
TEST_F(PlatformFlac32, NineChannelsFailTheCheck)
{
    AudioFileContents contents = readSource();
    contents.buffer = AudioEditorBuffer(SampleVector(9 * 100, 0.1f), 9, 44100);
    try {
        AudioFileCodec::writeCoreAudio(contents, path("nine.flac"));
        FAIL() << "no error";
    } catch (const AudioFileError& error) {
        EXPECT_EQ(error.kind(), AudioFileError::Kind::writeCheckFailed);
    }
    EXPECT_FALSE(fs::exists(path("nine.flac")));
}

} // namespace
} // namespace zorv
