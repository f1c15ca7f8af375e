// FLAC files whose ends are not what a plain stream's are: bytes after the
// last frame (an APEv2 tag, stray bytes), a stream cut off, a stream without
// a single frame, a STREAMINFO after another block. The streams are made by
// libFLAC's encoder and the saved ones judged by its decoder.
#include "audio/flac/FlacTestStreams.h"
#include "audio/flac/Id3TestTags.h"

#include "audio/codec/AudioFileCodec.h"
#include "audio/codec/AudioFileConversion.h"
#include "audio/codec/AudioFileError.h"
#include "audio/codec/CodecTestFiles.h"
#include "audio/codec/MappedFile.h"
#include "audio/flac/FlacFrames.h"
#include "audio/flac/FlacStream.h"
#include "audio/sndfile/PlatformAudioFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using namespace test;

class PlatformFlacEnds : public testing::Test {
protected:
    fs::path path(const std::string& name) const { return fs::path(dir_.path().toStdString()) / name; }

    ByteString bytesOf(const fs::path& file) const
    {
        const MappedFile mapped(file);
        return ByteString(mapped.bytes().begin(), mapped.bytes().end());
    }

    void write(const fs::path& file, const ByteString& bytes) const
    {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // A stream libFLAC encodes, tagged (a VORBIS_COMMENT, an APPLICATION
    // block and PADDING) or not.
    ByteString encoded(unsigned bits, unsigned frames, bool tagged = false)
    {
        FlacTestStream s;
        s.bits = bits;
        s.channels = 2;
        s.samples = fullPrecisionSamples(bits, 2, frames);
        FlacTestTags tags;
        writeFlacStream(path("encoded.flac"), s, tagged ? &tags : nullptr);
        return bytesOf(path("encoded.flac"));
    }

    // What libFLAC decodes from the bytes.
    FlacTestStream decoded(const ByteString& bytes)
    {
        write(path("decoded.flac"), bytes);
        return readFlacStream(path("decoded.flac"));
    }

    // The reading error of the bytes as a file; empty when they read.
    std::string readingError(const ByteString& bytes)
    {
        write(path("read.flac"), bytes);
        try {
            AudioFileCodec::readCoreAudio(path("read.flac"));
        } catch (const AudioFileError& error) {
            EXPECT_EQ(error.kind(), AudioFileError::Kind::unreadable);
            return error.what();
        }
        return {};
    }

    QTemporaryDir dir_;
};

// An APEv2 tag with its header, of one item.
ByteString apeTag()
{
    const ByteString item = cat({u32(5), u32(0), text("Title"), bytes({0}), text("hello")});
    const auto frame = [&](uint32_t flags) {
        return cat({text("APETAGEX"), u32(2000), u32(uint32_t(item.size() + 32)), u32(1), u32(flags), zeros(8)});
    };
    return cat({frame(0xA0000000u), item, frame(0x80000000u)});
}

// Bytes after the last frame: the frames read as they are, and a save
// writes the bytes back after its own frames as they were, whether tags or not.
TEST_F(PlatformFlacEnds, BytesAfterTheLastFrameLeaveItsFramesReadableAndAreKept)
{
    struct Case {
        const char* name;
        ByteString after;
        const char* notice; // what the person is told of them
    };
    const Case cases[] = {
        {"an APEv2 tag", apeTag(), ""},
        {"an APEv2 tag and an ID3v1 tag", cat({apeTag(), id3v1Tag()}), ""},
        {"stray bytes", bytes({0x00, 0x01, 0xFF, 0xF8, 0x42}), "The 5 bytes after the last FLAC frame"},
        {"stray bytes before an ID3v1 tag", cat({bytes({1, 2, 3, 4}), id3v1Tag()}),
         "The 4 bytes after the last FLAC frame"},
        {"a single stray byte", bytes({7}), "The byte after the last FLAC frame is neither"},
        {"zero bytes", zeros(64), "The 64 bytes after the last FLAC frame"},
        {"zero bytes before an ID3v1 tag", cat({zeros(64), id3v1Tag()}), "The 64 bytes after the last FLAC frame"},
    };
    for (const unsigned bits : {16u, 20u}) {
        const ByteString plain = encoded(bits, 9000, true);
        const FlacTestStream source = decoded(plain);
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << k.name << ", " << bits << " bits");
            write(path("song.flac"), cat({plain, k.after}));
            AudioFileContents c;
            try {
                c = AudioFileCodec::readCoreAudio(path("song.flac"));
            } catch (const AudioFileError& error) {
                ADD_FAILURE() << error.what();
                continue;
            }
            EXPECT_EQ(c.buffer.frameCount(), 9000);
            EXPECT_TRUE(c.flacTrailingTags == k.after);
            EXPECT_EQ(c.readNotice.substr(0, std::string(k.notice).size()), k.notice) << c.readNotice;
            EXPECT_EQ(c.readNotice.empty(), *k.notice == 0) << c.readNotice;

            AudioFileCodec::writeCoreAudio(c, path("saved.flac"));
            const ByteString saved = bytesOf(path("saved.flac"));
            ASSERT_GT(saved.size(), k.after.size());
            EXPECT_TRUE(ByteString(saved.end() - std::ptrdiff_t(k.after.size()), saved.end()) == k.after);
            const FlacTestStream back = decoded(ByteString(saved.begin(), saved.end() - std::ptrdiff_t(k.after.size())));
            EXPECT_EQ(back.bits, bits);
            EXPECT_TRUE(back.samples == source.samples) << "the samples differ";
            EXPECT_EQ(back.blockTypes, (std::vector<int>{4, 2})); // all but the PADDING
        }
    }
}

// A stream whose frames stop before the count its STREAMINFO declares is
// refused with the counts, never opened as less than it is without a word.
TEST_F(PlatformFlacEnds, CutShortStreamIsRefusedSayingSo)
{
    for (const unsigned bits : {16u, 20u}) {
        const ByteString plain = encoded(bits, 6000);
        const auto walked = AudioFileCodec::flacBlocks(plain);
        ASSERT_TRUE(walked);
        const auto audioStart = plain.begin() + walked->audioStart;
        struct Case {
            const char* name;
            ByteString file;
            const char* says;
        };
        const Case cases[] = {
            {"at its first audio byte", ByteString(plain.begin(), audioStart), "ends after 0 of the 6,000 frames"},
            {"inside its second frame", ByteString(plain.begin(), audioStart + (plain.end() - audioStart) * 17 / 20),
             "ends after 4,096 of the 6,000 frames"},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << k.name << ", " << bits << " bits");
            const std::string error = readingError(k.file);
            EXPECT_NE(error.find("cut short"), std::string::npos) << error;
            EXPECT_NE(error.find(k.says), std::string::npos) << error;
        }
    }
}

// The byte offsets of the frames of a stream: where a frame header starts
// (the count of the frames checks that none is found inside a frame).
std::vector<size_t> frameStarts(const ByteString& stream, size_t audioStart)
{
    std::vector<size_t> starts;
    for (size_t at = audioStart; at < stream.size(); ++at) {
        if (AudioFileCodec::detail::frameHeaderLength(std::span(stream).subspan(at)))
            starts.push_back(at);
    }
    return starts;
}

// Each refusal says what is wrong: a file cut anywhere in its frames is cut
// short, with the frames it holds whole; a file cut inside its metadata
// says so; a frame whose bytes changed is a damaged frame, the last one too.
TEST_F(PlatformFlacEnds, RefusalsNameTheirCause)
{
    const ByteString plain = encoded(16, 12288);
    const auto walked = AudioFileCodec::flacBlocks(plain);
    ASSERT_TRUE(walked);
    const std::vector<size_t> frames = frameStarts(plain, size_t(walked->audioStart));
    ASSERT_EQ(frames.size(), 3u);
    const auto cut = [&](size_t end) { return ByteString(plain.begin(), plain.begin() + std::ptrdiff_t(end)); };
    ByteString flipped = plain;
    flipped[(frames[2] + plain.size()) / 2] ^= 0x10;
    const std::string cutShort = "the FLAC file is cut short: its audio ends after ";
    struct Case {
        std::string name;
        ByteString file;
        std::string says;
    };
    std::vector<Case> cases = {
        {"cut inside its first frame", cut(frames[0] + 100), cutShort + "0 of the 12,288 frames its header declares"},
        {"cut just after its marker", cut(4), "a FLAC metadata block runs past the end of the file"},
        {"cut inside its STREAMINFO", cut(20), "a FLAC metadata block runs past the end of the file"},
        {"its last frame with one byte changed", flipped, "a FLAC frame is damaged"},
    };
    // Cuts at and just after the boundaries of the blocks: inside a frame's
    // header, its subframes' headers and its samples.
    const char* wholeFrames[] = {"0", "4,096", "8,192"};
    for (size_t frame = 0; frame < 3; ++frame) {
        for (size_t into : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 40}) {
            cases.push_back({"cut " + std::to_string(into) + " bytes into frame " + std::to_string(frame),
                cut(frames[frame] + into), cutShort + wholeFrames[frame] + " of the 12,288 frames its header declares"});
        }
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(readingError(k.file), "The file could not be read: " + k.says + ".");
    }
}

// A stream without a single frame and tags after it: the tags are tags, kept
// as they were, and the file saves.
TEST_F(PlatformFlacEnds, EmptyStreamWithTagsAfterItSaves)
{
    const ByteString empty = encoded(16, 0, true);
    struct Case {
        const char* name;
        ByteString tags;
    };
    const Case cases[] = {
        {"an ID3v1 tag", id3v1Tag()},
        {"an APEv2 tag", apeTag()},
        {"an APEv2 tag and an ID3v1 tag", cat({apeTag(), id3v1Tag()})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        write(path("empty.flac"), cat({empty, k.tags}));
        const AudioFileContents c = AudioFileCodec::readCoreAudio(path("empty.flac"));
        EXPECT_EQ(c.buffer.frameCount(), 0);
        EXPECT_TRUE(c.flacTrailingTags == k.tags);
        EXPECT_EQ(c.readNotice, "");
        ASSERT_NO_THROW(AudioFileCodec::writeCoreAudio(c, path("saved.flac")));
        const ByteString saved = bytesOf(path("saved.flac"));
        ASSERT_GT(saved.size(), k.tags.size());
        EXPECT_TRUE(ByteString(saved.end() - std::ptrdiff_t(k.tags.size()), saved.end()) == k.tags);
        const FlacTestStream back = decoded(ByteString(saved.begin(), saved.end() - std::ptrdiff_t(k.tags.size())));
        EXPECT_EQ(back.channels, 2u);
        EXPECT_TRUE(back.samples.empty());
        EXPECT_EQ(back.blockTypes, (std::vector<int>{4, 2}));
    }
}

// Bytes that only look like frames (sync codes everywhere, no largest frame
// size in STREAMINFO, "TAG" at the end) are refused, in the editor's words.
TEST_F(PlatformFlacEnds, SyncCodesWithoutFramesAreRefusedInTheEditorsWords)
{
    ByteString file = encoded(16, 0);
    const auto walked = AudioFileCodec::flacBlocks(file);
    ASSERT_TRUE(walked);
    file.resize(size_t(walked->audioStart));
    std::fill(file.begin() + 8 + 4, file.begin() + 8 + 10, 0); // no smallest or largest frame size
    for (int i = 0; i < 4000; ++i)
        file.insert(file.end(), {0xFF, uint8_t(0xF8 | (i & 1)), uint8_t(i), uint8_t(i >> 8)});
    file = cat({file, id3v1Tag()});
    const std::string error = readingError(file);
    EXPECT_EQ(error, "The file could not be read: the FLAC stream is damaged.");
}

// A FLAC file without a single frame reads as no audio and saves; so does a
// Save As to FLAC of a WAV file without a frame.
TEST_F(PlatformFlacEnds, EmptyStreamSaves)
{
    write(path("empty.flac"), encoded(16, 0, true));
    const AudioFileContents c = AudioFileCodec::readCoreAudio(path("empty.flac"));
    EXPECT_EQ(c.buffer.frameCount(), 0);
    ASSERT_NO_THROW(AudioFileCodec::writeCoreAudio(c, path("saved.flac")));
    const FlacTestStream back = readFlacStream(path("saved.flac"));
    EXPECT_EQ(back.channels, 2u);
    EXPECT_TRUE(back.samples.empty());
    EXPECT_EQ(back.blockTypes, (std::vector<int>{4, 2})); // the tags kept, no PADDING

    const AudioFileContents wav = readOrFail(riff({chunk("fmt ", fmt(1, 1, 44100, 2)), chunk("data", {})}));
    const AudioFileContents flac
        = AudioFileCodec::converted(wav, {AudioSaveFormat::Container::flac, 16, false});
    ASSERT_NO_THROW(AudioFileCodec::writeCoreAudio(flac, path("converted.flac")));
    const FlacTestStream converted = readFlacStream(path("converted.flac"));
    EXPECT_EQ(converted.channels, 1u);
    EXPECT_EQ(converted.bits, 16u);
    EXPECT_TRUE(converted.samples.empty());
}

// A VORBIS_COMMENT before the STREAMINFO, as some taggers leave it: the file
// reads and saves, with its STREAMINFO first and its other blocks in order.
TEST_F(PlatformFlacEnds, StreamInfoAfterAnotherBlockSavesWithItFirst)
{
    const ByteString plain = encoded(16, 5000, true);
    const auto walked = AudioFileCodec::flacBlocks(plain);
    ASSERT_TRUE(walked);
    ASSERT_EQ(walked->blocks[1][0], 4); // libFLAC puts the comment right after STREAMINFO
    const size_t infoEnd = 4 + 4 + 34;
    const size_t commentEnd = infoEnd + 4 + walked->blocks[1].size() - 1;
    const ByteString swapped = cat({text("fLaC"), ByteString(plain.begin() + infoEnd, plain.begin() + commentEnd),
        ByteString(plain.begin() + 4, plain.begin() + infoEnd), ByteString(plain.begin() + commentEnd, plain.end())});
    write(path("swapped.flac"), swapped);
    const AudioFileContents c = AudioFileCodec::readCoreAudio(path("swapped.flac"));
    EXPECT_EQ(c.buffer.frameCount(), 5000);

    ASSERT_NO_THROW(AudioFileCodec::writeCoreAudio(c, path("saved.flac")));
    const auto saved = AudioFileCodec::flacBlocks(bytesOf(path("saved.flac")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->blocks[0][0], 0);
    const FlacTestStream back = readFlacStream(path("saved.flac"));
    EXPECT_EQ(back.blockTypes, (std::vector<int>{4, 2}));
    EXPECT_TRUE(back.samples == decoded(plain).samples) << "the samples differ";
}

} // namespace
} // namespace zorv
