// Files of other formats through libsndfile, the FLAC fallback and the
// all-or-nothing replacement of the destination.

#include "audio/codec/AudioFileConversion.h"
#include "audio/codec/AudioFileLoopEditing.h"
#include "audio/flac/FlacStream.h"
#include "audio/flac/FlacToolListing.h"
#include "audio/flac/Id3TestTags.h"
#include "audio/sndfile/PlatformAudioFile.h"

#include "audio/codec/CodecTestFiles.h"
#include "audio/codec/MappedFile.h"
#include "support/Fixtures.h"
#include "support/TestFiles.h"
#include "support/ToolRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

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

// A block with its header: type, then a 24-bit length.
ByteString flacBlock(uint8_t type, const ByteString& payload)
{
    const size_t n = payload.size();
    return cat({bytes({type, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)}), payload});
}

// A PICTURE block's payload: a front cover of `size` bytes of `fill`.
ByteString picturePayload(std::string_view description, size_t size, uint8_t fill)
{
    return cat({u32(3, true), u32(9, true), text("image/png"), u32(uint32_t(description.size()), true),
        text(description), u32(1, true), u32(1, true), u32(24, true), u32(0, true), u32(uint32_t(size), true),
        ByteString(size, fill)});
}

// The tagged fixture as a tagger might leave it: `front` before its stream,
// `blocks` right after its STREAMINFO, `back` after its audio.
ByteString taggedFixture(const ByteString& front, const ByteString& blocks, const ByteString& back)
{
    const ByteString plain = fileBytes(fixturePath("flac-16bit-stereo-tagged.flac"));
    const auto afterStreamInfo = plain.begin() + 4 + 4 + 34;
    return cat({front, ByteString(plain.begin(), afterStreamInfo), blocks, ByteString(afterStreamInfo, plain.end()), back});
}

void writeBytes(const fs::path& path, const ByteString& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string carriedListing(const fs::path& file)
{
    return carriedBlocksListing(file);
}

// What flac says as it decodes a FLAC file into a WAV file: nothing where all is well.
std::string flacDecoded(const fs::path& flac, const fs::path& wav)
{
    const ToolRun decoded = runTool({"flac", "-s", "-d", "-f", "-o", wav.string(), flac.string()});
    return decoded.out + decoded.errors + (decoded.status == 0 ? "" : "\n(exit status non-zero)");
}

bool startsWith(const ByteString& bytes, const ByteString& start)
{
    return bytes.size() >= start.size() && std::equal(start.begin(), start.end(), bytes.begin());
}

bool endsWith(const ByteString& bytes, const ByteString& end)
{
    return bytes.size() >= end.size() && std::equal(end.begin(), end.end(), bytes.end() - std::ptrdiff_t(end.size()));
}

// A FLAC file with an ID3v2 tag in front and ID3v2 and ID3v1 tags at its end,
// and metadata past 16 MiB in all (two pictures of 9 MB), among it a block
// of a type FLAC does not define yet, saved by the library's writer and by
// the own encoder: the tags around the stream are the same bytes, metaflac
// lists the same blocks, and flac decodes the same samples (the tags at the
// end taken off, which flac reads as damage, in the original too).
TEST_F(PlatformWrite, FlacKeepsId3TagsAndMetadataPast16MiB)
{
    if (!haveTool("metaflac") || !haveTool("flac"))
        GTEST_SKIP() << "flac tools are not installed";
    // libFLAC and libsndfile read past one tag in front, without a footer.
    const ByteString front = id3v2Tag(100);
    const ByteString back = cat({id3v2Tag(60, true, 'v'), id3v1Tag()});
    const ByteString blocks = cat({flacBlock(6, picturePayload("one", 9'000'000, 0x11)), flacBlock(9, text("later")),
        flacBlock(6, picturePayload("two", 9'000'000, 0x22))});
    const fs::path source = folder() / "tagged.flac";
    writeBytes(source, taggedFixture(front, blocks, back));
    const std::string listed = carriedListing(source);
    ASSERT_NE(listed.find("description: two"), std::string::npos) << listed;
    ASSERT_NE(listed.find("type: 9 (UNKNOWN)"), std::string::npos) << listed;
    const ByteString plain = taggedFixture(front, blocks, {});
    writeBytes(folder() / "plain.flac", plain);
    ASSERT_EQ(flacDecoded(folder() / "plain.flac", folder() / "source.wav"), "");

    const AudioFileContents c = AudioFileCodec::readCoreAudio(source);
    for (const bool fallback : {false, true}) {
        SCOPED_TRACE(fallback ? "the own encoder" : "the library's writer");
        AudioFileCodec::PlatformWriteHooks hooks;
        if (fallback)
            hooks.afterPlatformWrite = [](const fs::path& temp) { fs::resize_file(temp, 20); };
        const fs::path out = folder() / "saved.flac";
        AudioFileCodec::writeCoreAudio(c, out, {}, hooks);

        const ByteString saved = fileBytes(out);
        EXPECT_TRUE(startsWith(saved, front));
        EXPECT_TRUE(endsWith(saved, back));
        EXPECT_EQ(carriedListing(out), listed);
        writeBytes(folder() / "plain.flac", ByteString(saved.begin(), saved.end() - std::ptrdiff_t(back.size())));
        // The own encoder leaves the MD5 signature unset, which flac notes.
        const std::string decoded
            = flacDecoded(folder() / "plain.flac", folder() / "saved.wav");
        EXPECT_EQ(decoded.find("non-zero"), std::string::npos) << decoded;
        EXPECT_EQ(decoded.find("ERROR"), std::string::npos) << decoded;
        EXPECT_TRUE(fileBytes(folder() / "saved.wav") == fileBytes(folder() / "source.wav")) << "the samples differ";
    }
}

// A block that cannot be kept, or a kept block or tag that does not read back,
// refuses the save with the block named: the file stays byte for byte as it
// was, and nothing is left beside it.
TEST_F(PlatformWrite, FlacBlockThatCannotBeKeptRefusesTheSave)
{
    const ByteString plain = taggedFixture({}, {}, {});
    const ByteString streamInfo(plain.begin() + 8, plain.begin() + 42);
    // The fixture's APPLICATION block "ZrvT", spoilt in the written file.
    const auto spoilApplication = [](const fs::path& temp) {
        ByteString bytes = fileBytes(temp);
        const ByteString id = text("ZrvT");
        const auto at = std::search(bytes.begin(), bytes.end(), id.begin(), id.end());
        ASSERT_NE(at, bytes.end());
        *at = 'X';
        writeBytes(temp, bytes);
    };
    const auto dropFirstByte = [](const fs::path& temp) {
        const ByteString bytes = fileBytes(temp);
        writeBytes(temp, ByteString(bytes.begin() + 1, bytes.end()));
    };
    struct Case {
        const char* name;
        ByteString file;
        std::function<void(AudioFileContents&)> change;
        std::function<void(const fs::path&)> afterSplice;
        const char* named;
    };
    const Case cases[] = {
        {"a block of the type FLAC forbids", taggedFixture({}, flacBlock(127, text("xyz")), {}), {}, {}, "type 127"},
        {"a second STREAMINFO", taggedFixture({}, flacBlock(0, streamInfo), {}), {}, {}, "second STREAMINFO"},
        {"a block too long for its length field", plain,
         [](AudioFileContents& c) { c.flacMetadata.push_back(cat({bytes({6}), ByteString(0x1000000, 7)})); }, {},
         "PICTURE block of 16,777,216 bytes"},
        {"a kept block read back otherwise", plain, {}, spoilApplication, "did not read back"},
        {"the tag in front read back otherwise", taggedFixture(id3v2Tag(10), {}, {}), {}, dropFirstByte,
         "did not read back"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path original = folder() / "song.flac";
        writeBytes(original, k.file);
        AudioFileContents c = AudioFileCodec::readCoreAudio(original);
        if (k.change)
            k.change(c);
        AudioFileCodec::PlatformWriteHooks hooks;
        hooks.afterSplice = k.afterSplice;
        try {
            AudioFileCodec::writeCoreAudio(c, original, {}, hooks);
            ADD_FAILURE() << "saved";
        } catch (const AudioFileError& error) {
            EXPECT_EQ(error.kind(), AudioFileError::Kind::metadataNotKept) << error.what();
            EXPECT_NE(std::string(error.what()).find(k.named), std::string::npos) << error.what();
        }
        EXPECT_TRUE(fileBytes(original) == k.file) << "the original changed";
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"song.flac"});
    }
}

// Damaged framing around a FLAC stream is a reading error, never a crash.
TEST(PlatformAudioFile, DamagedFlacFramingIsAReadingError)
{
    const ByteString plain = taggedFixture({}, {}, {});
    ByteString pastTheEnd = taggedFixture({}, flacBlock(2, text("ZrvXabc")), {});
    pastTheEnd[42 + 1] = 0x7F; // its length: 8 MiB, past the end of the file
    ByteString pastTheEndTag = taggedFixture(id3v2Tag(30), {}, {});
    pastTheEndTag[7] = 0x7F; // 2 MiB more than its body
    ByteString lyingTag = taggedFixture(id3v2Tag(30), {}, {});
    lyingTag[9] = 20; // 10 bytes short of its body
    struct Case {
        const char* name;
        ByteString file;
    };
    const Case cases[] = {
        {"cut short inside its metadata", ByteString(plain.begin(), plain.begin() + 60)},
        {"a block whose length runs past the end", pastTheEnd},
        {"an ID3v2 tag whose size runs past the end", pastTheEndTag},
        {"an ID3v2 tag shorter than it says", lyingTag},
    };
    QTemporaryDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path path = fs::path(dir.path().toStdString()) / "damaged.flac";
        writeBytes(path, k.file);
        try {
            const AudioFileContents c = AudioFileCodec::readCoreAudio(path);
            ADD_FAILURE() << "read " << c.buffer.frameCount() << " frames";
        } catch (const AudioFileError& error) {
            EXPECT_EQ(error.kind(), AudioFileError::Kind::unreadable);
            EXPECT_EQ(std::string(error.what()).rfind("The file could not be read: ", 0), 0u) << error.what();
        }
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
