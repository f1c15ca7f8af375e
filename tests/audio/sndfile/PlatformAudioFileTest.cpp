// Files of other formats through libsndfile, the FLAC fallback and the
// all-or-nothing replacement of the destination.

#include "audio/codec/AudioFileConversion.h"
#include "audio/codec/AudioFileLoopEditing.h"
#include "audio/flac/FlacStream.h"
#include "audio/sndfile/PlatformAudioFile.h"

#include "audio/codec/CodecTestFiles.h"
#include "audio/codec/MappedFile.h"
#include "support/Fixtures.h"
#include "support/ToolRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using namespace test;

ByteString fileBytes(const fs::path& path)
{
    const MappedFile mapped(path);
    return ByteString(mapped.bytes().begin(), mapped.bytes().end());
}

// As the document reads: the own reader first, the platform reader after it.
AudioFileContents openFile(const fs::path& path)
{
    const ByteString bytes = fileBytes(path);
    if (auto native = AudioFileCodec::readNative(bytes))
        return std::move(*native);
    return AudioFileCodec::readCoreAudio(path);
}

TEST(PlatformAudioFile, EveryFixtureOpensWithItsFacts)
{
    struct Fact {
        const char* name;
        int64_t rate, channels, frames;
        int64_t tolerance; // MP3: decoders differ by the encoder delay and padding
    };
    for (const Fact& f : {Fact{"flac-16bit-stereo-tagged.flac", 44100, 2, 44100, 0},
             Fact{"flac-24bit-stereo.flac", 48000, 2, 24000, 0}, Fact{"lame-128k-stereo.mp3", 44100, 2, 47231, 3 * 1152},
             Fact{"libsndfile-loop-cue-16bit-stereo.wav", 44100, 2, 22050, 0},
             Fact{"oggenc-stereo.ogg", 44100, 2, 44100, 0}, Fact{"sndfile-16bit-mono.caf", 44100, 1, 11025, 0},
             Fact{"sox-16bit-6ch.wav", 44100, 6, 4410, 0}, Fact{"sox-16bit-stereo.aiff", 44100, 2, 8820, 0},
             Fact{"sox-24bit-mono-96k.aif", 96000, 1, 9600, 0}, Fact{"sox-float32-stereo.aifc", 44100, 2, 4410, 0},
             Fact{"sox-float32-stereo.wav", 48000, 2, 9600, 0}, Fact{"sox-noise-24bit-stereo.wav", 48000, 2, 9600, 0},
             Fact{"sox-sine-16bit-mono.wav", 44100, 1, 11025, 0}, Fact{"sox-u8-mono.wav", 22050, 1, 4410, 0}}) {
        SCOPED_TRACE(f.name);
        const AudioFileContents c = openFile(fixturePath(f.name));
        EXPECT_EQ(c.buffer.sampleRate, f.rate);
        EXPECT_EQ(c.buffer.channels, f.channels);
        EXPECT_NEAR(double(c.buffer.frameCount()), double(f.frames), double(f.tolerance));
    }
}

TEST(PlatformAudioFile, FormatTexts)
{
    struct Case {
        const char* name;
        const char* type;
        const char* bits;
        const char* extension;
    };
    for (const Case& k : {Case{"flac-24bit-stereo.flac", "FLAC", "24-bit", "flac"},
             Case{"flac-16bit-stereo-tagged.flac", "FLAC", "16-bit", "flac"}, Case{"lame-128k-stereo.mp3", "MP3", "", "mp3"},
             Case{"oggenc-stereo.ogg", "OGG", "", "ogg"}, Case{"sndfile-16bit-mono.caf", "CAF", "16-bit", "caf"}}) {
        const AudioFileContents c = AudioFileCodec::readCoreAudio(fixturePath(k.name));
        EXPECT_EQ(c.format.container, AudioContainer::coreAudio);
        EXPECT_EQ(c.format.typeName, k.type);
        EXPECT_EQ(c.format.bitsDescription, k.bits) << k.name;
        EXPECT_EQ(c.format.fileExtension, k.extension);
        EXPECT_FALSE(c.format.encoding);
    }
    const AudioFileContents mp3 = AudioFileCodec::readCoreAudio(fixturePath("lame-128k-stereo.mp3"));
    EXPECT_FALSE(mp3.canSaveInPlace());

    // No extension: "Audio", written back as "caf".
    QTemporaryDir dir;
    const fs::path bare = fs::path(dir.path().toStdString()) / "noname";
    fs::copy_file(fixturePath("sndfile-16bit-mono.caf"), bare);
    const AudioFileContents c = AudioFileCodec::readCoreAudio(bare);
    EXPECT_EQ(c.format.typeName, "Audio");
    EXPECT_EQ(c.format.fileExtension, "caf");
}

TEST(PlatformAudioFile, UnreadableFileReportsTheLibraryReason)
{
    QTemporaryDir dir;
    const fs::path junk = fs::path(dir.path().toStdString()) / "junk.flac";
    std::ofstream(junk) << "this is no audio";
    try {
        AudioFileCodec::readCoreAudio(junk);
        FAIL() << "no error";
    } catch (const AudioFileError& error) {
        EXPECT_EQ(error.kind(), AudioFileError::Kind::unreadable);
        EXPECT_EQ(std::string(error.what()).rfind("The file could not be read: ", 0), 0u) << error.what();
    }
}

// A label list whose first sub-chunk size wraps around sends libsndfile 1.2
// round for ever; the platform reader does not hand it that chunk.
TEST(PlatformAudioFile, DamagedMetadataChunksDoNotStopTheRead)
{
    const ByteString damagedLabels = cat({text("adtl"), text("la\xa1\x93"), u32(0xFFFFFFF7u),
        bytes({0xFE, 0xFF, 0, 0}), text("one"), bytes({0}), text("ltxt"), u32(20), u32(1), u32(5), text(" ngr"), zeros(8)});
    QTemporaryDir dir;
    const fs::path path = fs::path(dir.path().toStdString()) / "alaw.wav";
    const ByteString alaw = riff({chunk("fmt ", fmt(6, 1, 8000, 1)), chunk("data", ByteString(9, 0xD5)),
        chunk("LIST", damagedLabels)});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(alaw.data()), std::streamsize(alaw.size()));
    EXPECT_FALSE(AudioFileCodec::readNative(alaw)); // A-law: the platform reader's
    const AudioFileContents c = AudioFileCodec::readCoreAudio(path);
    EXPECT_EQ(c.buffer.frameCount(), 9);
    EXPECT_EQ(c.buffer.channels, 1);
    EXPECT_EQ(c.buffer.sampleRate, 8000);
}

TEST(PlatformAudioFile, FlacReadKeepsOnlyCarriedBlocks)
{
    const AudioFileContents c = AudioFileCodec::readCoreAudio(fixturePath("flac-16bit-stereo-tagged.flac"));
    std::vector<int> types;
    for (const ByteString& b : c.flacMetadata)
        types.push_back(b[0]);
    EXPECT_EQ(types, (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(std::string(c.flacMetadata[0].begin() + 1, c.flacMetadata[0].begin() + 5), "ZrvT");
}

std::string blockTypes(const fs::path& file)
{
    const std::string listing = runTool({"metaflac", "--list", file}).out;
    std::string types;
    for (const char* t : {"APPLICATION", "VORBIS_COMMENT", "PICTURE"}) {
        if (listing.find(std::string("type: ") + std::to_string(t[0] == 'A' ? 2 : t[0] == 'V' ? 4 : 6) + " (" + t + ")")
            != std::string::npos)
            types += std::string(t) + " ";
    }
    return types;
}

class PlatformWrite : public testing::Test {
protected:
    fs::path folder() const { return dir_.path().toStdString(); }
    QTemporaryDir dir_;
};

TEST_F(PlatformWrite, TaggedFlacSavedBackKeepsItsBlocks)
{
    if (!haveTool("metaflac") || !haveTool("flac"))
        GTEST_SKIP() << "flac tools are not installed";
    const AudioFileContents c = AudioFileCodec::readCoreAudio(fixturePath("flac-16bit-stereo-tagged.flac"));
    const fs::path out = folder() / "saved.flac";
    AudioFileCodec::writeCoreAudio(c, out);
    EXPECT_EQ(blockTypes(out), "APPLICATION VORBIS_COMMENT PICTURE ");
    const AudioFileContents back = AudioFileCodec::readCoreAudio(out);
    EXPECT_EQ(back.buffer, c.buffer); // 16-bit samples survive exactly
    EXPECT_EQ(back.flacMetadata, c.flacMetadata);
    // Nothing of this write stays behind in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
}

// The library's file is spoilt after it is written: the own encoder's stream
// is saved instead, with the kept blocks spliced in.
TEST_F(PlatformWrite, FailedFlacCheckFallsBackToTheOwnEncoder)
{
    if (!haveTool("metaflac") || !haveTool("flac"))
        GTEST_SKIP() << "flac tools are not installed";
    for (const char* name : {"flac-16bit-stereo-tagged.flac", "flac-24bit-stereo.flac"}) {
        SCOPED_TRACE(name);
        const AudioFileContents c = AudioFileCodec::readCoreAudio(fixturePath(name));
        const fs::path out = folder() / "fallback.flac";
        AudioFileCodec::PlatformWriteHooks hooks;
        hooks.afterPlatformWrite = [](const fs::path& temp) { fs::resize_file(temp, 20); };
        AudioFileCodec::writeCoreAudio(c, out, {}, hooks);
        const ToolRun test = runTool({"flac", "-s", "-t", out});
        EXPECT_EQ(test.status, 0) << test.errors;
        EXPECT_EQ(test.errors.find("ERROR"), std::string::npos) << test.errors;
        const auto walked = AudioFileCodec::flacBlocks(fileBytes(out));
        ASSERT_TRUE(walked);
        EXPECT_EQ(walked->blocks.size(), 1 + c.flacMetadata.size());
        EXPECT_EQ(blockTypes(out), blockTypes(fixturePath(name)));
        EXPECT_EQ(AudioFileCodec::readCoreAudio(out).buffer, c.buffer);
    }
}

TEST_F(PlatformWrite, NineChannelFlacFailsTheCheck)
{
    AudioFileContents c = AudioFileCodec::converted(
        readOrFail(fileBytes(fixturePath("sox-sine-16bit-mono.wav"))), {AudioSaveFormat::Container::flac, 16, false});
    c.buffer = AudioEditorBuffer(SampleVector(9 * 100, 0.1f), 9, 44100);
    try {
        AudioFileCodec::writeCoreAudio(c, folder() / "nine.flac");
        FAIL() << "no error";
    } catch (const AudioFileError& error) {
        EXPECT_EQ(error.kind(), AudioFileError::Kind::writeCheckFailed);
    }
    EXPECT_FALSE(fs::exists(folder() / "nine.flac"));
}

// A write that fails anywhere leaves the file it would replace as it was.
TEST_F(PlatformWrite, FailuresLeaveTheOriginalUntouched)
{
    const fs::path original = folder() / "song.flac";
    fs::copy_file(fixturePath("flac-24bit-stereo.flac"), original);
    const ByteString before = fileBytes(original);
    const AudioFileContents c = AudioFileCodec::readCoreAudio(original);
    AudioFileContents edited = c; // an edit that keeps every sample on the 24-bit grid
    std::reverse(edited.buffer.mutableSamples().begin(), edited.buffer.mutableSamples().end());

    // Midway, after the check: the temporary file vanishes.
    platform::ReplaceOptions vanishing;
    vanishing.hooks.beforeReplace = [](const fs::path& temp) { fs::remove(temp); };
    EXPECT_ANY_THROW(AudioFileCodec::writeCoreAudio(edited, original, vanishing));
    EXPECT_EQ(fileBytes(original), before);

    // A non-FLAC file that does not read back: the check fails.
    AudioFileContents caf = AudioFileCodec::readCoreAudio(fixturePath("sndfile-16bit-mono.caf"));
    const fs::path cafOriginal = folder() / "mono.caf";
    fs::copy_file(fixturePath("sndfile-16bit-mono.caf"), cafOriginal);
    const ByteString cafBefore = fileBytes(cafOriginal);
    AudioFileCodec::PlatformWriteHooks truncate;
    truncate.afterPlatformWrite = [](const fs::path& temp) { fs::resize_file(temp, 10); };
    try {
        AudioFileCodec::writeCoreAudio(caf, cafOriginal, {}, truncate);
        FAIL() << "no error";
    } catch (const AudioFileError& error) {
        EXPECT_EQ(error.kind(), AudioFileError::Kind::writeCheckFailed);
    }
    EXPECT_EQ(fileBytes(cafOriginal), cafBefore);

    // A folder that does not exist: reported, nothing created.
    EXPECT_ANY_THROW(AudioFileCodec::writeCoreAudio(c, folder() / "missing" / "x.flac"));
    EXPECT_FALSE(fs::exists(folder() / "missing"));

    // Only the two originals are left: no temporary folder stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 2);

    // And a write that succeeds replaces the file.
    AudioFileCodec::writeCoreAudio(edited, original);
    EXPECT_EQ(AudioFileCodec::readCoreAudio(original).buffer, edited.buffer);
}

TEST_F(PlatformWrite, OtherFormatsWriteBackInTheirOwnFormat)
{
    for (const char* name : {"sndfile-16bit-mono.caf", "oggenc-stereo.ogg"}) {
        SCOPED_TRACE(name);
        const AudioFileContents c = AudioFileCodec::readCoreAudio(fixturePath(name));
        const fs::path out = folder() / (std::string("copy-") + name);
        AudioFileCodec::writeCoreAudio(c, out);
        const AudioFileContents back = AudioFileCodec::readCoreAudio(out);
        EXPECT_EQ(back.format.typeName, c.format.typeName);
        EXPECT_EQ(back.buffer.frameCount(), c.buffer.frameCount());
        if (c.format.bitsDescription == "16-bit") {
            EXPECT_EQ(back.buffer, c.buffer);
        }
    }
}

// The loop and cue points of a WAV made by libsndfile survive a Save As to
// AIFF and back to WAV.
TEST(SaveAsRoundTrip, LoopAndCuesSurviveAiffAndBack)
{
    const AudioFileContents wav = readOrFail(fileBytes(fixturePath("libsndfile-loop-cue-16bit-stereo.wav")));
    const auto original = AudioFileCodec::editorPositions(wav);
    ASSERT_EQ(original.loop, (FrameRange{4410, 8820}));
    ASSERT_EQ(original.markers, (std::vector<int64_t>{1000, 12000}));
    const AudioFileContents aiff
        = readOrFail(AudioFileCodec::writeAIFFData(AudioFileCodec::converted(wav, {AudioSaveFormat::Container::aiff, 16, false})));
    EXPECT_EQ(AudioFileCodec::editorPositions(aiff), original);
    const AudioFileContents back
        = readOrFail(AudioFileCodec::writeWAVData(AudioFileCodec::converted(aiff, {AudioSaveFormat::Container::wav, 16, false})));
    EXPECT_EQ(AudioFileCodec::editorPositions(back), original);
    EXPECT_EQ(back.buffer, wav.buffer);
}

} // namespace
} // namespace zorv
