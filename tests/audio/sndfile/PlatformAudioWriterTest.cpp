// What the platform writer hands the library: samples beyond full scale are
// clipped for every coding but float, so none comes back with its sign
// flipped or wrapped around.

#include "audio/codec/AudioFileSettings.h"
#include "audio/sndfile/PlatformAudioFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <numbers>
#include <sndfile.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Contents as the platform reader makes them for a file of this library
// format, around the given buffer.
AudioFileContents platformContents(int sndfileFormat, const char* extension, AudioEditorBuffer buffer)
{
    AudioFileContents c;
    c.format.container = AudioContainer::coreAudio;
    c.format.sampleRate = double(buffer.sampleRate);
    c.format.typeName = "WAV";
    c.format.fileExtension = extension;
    c.coreAudioSettings = AudioFileSettings{
        {AudioSettingsKey::numberOfChannels, int64_t(buffer.channels)},
        {AudioSettingsKey::sampleRate, double(buffer.sampleRate)},
        {AudioFileCodec::sndfileFormatKey, int64_t(sndfileFormat)},
    };
    c.buffer = std::move(buffer);
    return c;
}

// A 200 Hz sine at 8 kHz peaking at `peak`, mono: slow enough for the
// adaptive codings to follow it.
AudioEditorBuffer sine(double peak, int64_t frames)
{
    SampleVector samples(size_t(frames), 0.0f);
    for (int64_t i = 0; i < frames; ++i)
        samples[size_t(i)] = float(peak * std::sin(2 * std::numbers::pi * 200 * double(i) / 8000));
    return AudioEditorBuffer(std::move(samples), 1, 8000);
}

struct Coding {
    const char* name;
    int format;
    const char* extension;
    // A whole number of the coding's blocks, about half a second: the
    // library pads a last part block, which then fails the length check.
    int64_t frames;
};

void PrintTo(const Coding& coding, std::ostream* out)
{
    *out << coding.name;
}

const Coding kCodings[] = {
    {"u-law WAV", SF_FORMAT_WAV | SF_FORMAT_ULAW, "wav", 4000},
    {"A-law WAV", SF_FORMAT_WAV | SF_FORMAT_ALAW, "wav", 4000},
    {"u-law AU", SF_FORMAT_AU | SF_FORMAT_ULAW, "au", 4000},
    {"IMA ADPCM WAV", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, "wav", 8 * 505},
    {"MS ADPCM WAV", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, "wav", 8 * 500},
    {"GSM 6.10 WAV", SF_FORMAT_WAV | SF_FORMAT_GSM610, "wav", 6 * 640},
};

class PlatformWriterClipping : public testing::TestWithParam<Coding> {
protected:
    fs::path folder() const { return dir_.path().toStdString(); }
    QTemporaryDir dir_;
};

// A sine 6 dB over full scale: every loud sample comes back with the sign it
// had, and no louder than full scale.
TEST_P(PlatformWriterClipping, LoudSamplesKeepTheirSign)
{
    const Coding coding = GetParam();
    const AudioEditorBuffer loud = sine(2.0, coding.frames);
    const fs::path file = folder() / (std::string("loud.") + coding.extension);
    AudioFileCodec::writeCoreAudio(platformContents(coding.format, coding.extension, loud), file);

    const AudioFileContents back = AudioFileCodec::readCoreAudio(file);
    ASSERT_EQ(back.buffer.frameCount(), loud.frameCount());
    int flipped = 0;
    float highest = 0;
    // The first frames are left to the adaptive codings to settle.
    for (size_t i = 400; i < loud.samples().size(); ++i) {
        const float in = loud.samples()[i];
        const float out = back.buffer.samples()[i];
        if (std::fabs(in) > 0.5f && (in > 0) != (out > 0))
            ++flipped;
        highest = std::max(highest, std::fabs(out));
    }
    EXPECT_EQ(flipped, 0);
    EXPECT_LE(highest, 1.0f);
}

// Samples that are no numbers at all store silence, as in the PCM coder.
TEST_P(PlatformWriterClipping, NonFiniteSamplesStoreSilence)
{
    const Coding coding = GetParam();
    constexpr float inf = std::numeric_limits<float>::infinity();
    SampleVector samples(size_t(coding.frames), 0.0f);
    samples[400] = std::numeric_limits<float>::quiet_NaN();
    samples[401] = inf;
    samples[402] = -inf;
    const fs::path file = folder() / (std::string("nan.") + coding.extension);
    AudioFileCodec::writeCoreAudio(
        platformContents(coding.format, coding.extension, AudioEditorBuffer(samples, 1, 8000)), file);
    const AudioFileContents back = AudioFileCodec::readCoreAudio(file);
    ASSERT_EQ(back.buffer.frameCount(), coding.frames);
    for (float x : back.buffer.samples())
        EXPECT_LE(std::fabs(x), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Codings, PlatformWriterClipping, testing::ValuesIn(kCodings),
    [](const testing::TestParamInfo<Coding>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Float codings hold samples beyond full scale: they are stored as they are.
TEST(PlatformWriterFloat, SamplesBeyondFullScaleStayAsTheyAre)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "float.caf";
    const AudioEditorBuffer loud(SampleVector{1.5f, -2.0f, 0.25f, 1.02f}, 1, 8000);
    AudioFileCodec::writeCoreAudio(platformContents(SF_FORMAT_CAF | SF_FORMAT_FLOAT, "caf", loud), file);
    EXPECT_EQ(AudioFileCodec::readCoreAudio(file).buffer, loud);
}

} // namespace
} // namespace zorv
