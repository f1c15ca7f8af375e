// The own verbatim FLAC encoder, its checksums and the metadata walk and
// splice; streams are decoded by libFLAC's `flac` (skipped when absent).

#include "audio/flac/FlacChecksums.h"
#include "audio/flac/FlacFrames.h"
#include "audio/flac/FlacStream.h"
#include "audio/flac/FlacTestStreams.h"
#include "audio/flac/Id3TestTags.h"
#include "audio/flac/StreamTags.h"

#include "audio/codec/CodecTestFiles.h"
#include "audio/codec/MappedFile.h"
#include "support/ToolRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace zorv {
namespace {

using namespace test;
using AudioFileCodec::flacBlocks;
using AudioFileCodec::splicedFLAC;
using AudioFileCodec::verbatimFLAC;

bool haveFlac()
{
    return std::system("command -v flac >/dev/null 2>&1") == 0;
}

void writeFile(const std::filesystem::path& path, const ByteString& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Frame byte offsets found by walking the stream with the known frame sizes.
struct StreamInfo {
    int64_t minBlock, maxBlock, minFrame, maxFrame, rate, channels, bits, total;
};

StreamInfo streamInfo(const ByteString& s)
{
    const auto be = [&](int at, int n) {
        int64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | s[size_t(at + i)];
        return v;
    };
    const int64_t packed = be(18, 8);
    return {be(8, 2), be(10, 2), be(12, 3), be(15, 3), packed >> 44, ((packed >> 41) & 7) + 1,
        ((packed >> 36) & 31) + 1, packed & 0xFFFFFFFFF};
}

AudioEditorBuffer noise(int64_t frames, int64_t channels, int64_t rate, float level)
{
    SampleVector samples(size_t(frames * channels));
    uint32_t state = 12345;
    for (float& x : samples) {
        state = state * 1664525u + 1013904223u;
        x = level * (float(int32_t(state)) / 2147483648.0f);
    }
    return AudioEditorBuffer(std::move(samples), channels, rate);
}

TEST(FlacStream, ChecksumsHaveTheirStandardCheckValues)
{
    const ByteString digits = text("123456789");
    EXPECT_EQ(AudioFileCodec::detail::crc8(digits), 0xF4);
    EXPECT_EQ(AudioFileCodec::detail::crc16(digits), 0xFEE8);
    EXPECT_EQ(AudioFileCodec::detail::crc16({}), 0);
    // The eight-byte path against the byte-wise one on a longer run.
    ByteString long_;
    for (int i = 0; i < 1000; ++i)
        long_.push_back(uint8_t(i * 37 + 11));
    uint16_t slow = 0;
    for (uint8_t b : long_) {
        slow ^= uint16_t(b << 8);
        for (int k = 0; k < 8; ++k)
            slow = uint16_t((slow & 0x8000) ? (slow << 1) ^ 0x8005 : slow << 1);
    }
    EXPECT_EQ(AudioFileCodec::detail::crc16(long_), slow);
}

ByteString id3v2(size_t body, bool footer = false)
{
    return id3v2Tag(body, footer);
}

ByteString id3v1()
{
    return id3v1Tag("y");
}

// An APEv2 tag of one item, with its header (as taggers write it) or
// without (as an APEv1 tag is).
ByteString apeTag(bool withHeader)
{
    const ByteString item = cat({u32(5), u32(0), text("Title"), bytes({0}), text("hello")});
    const auto frame = [&](uint32_t flags) {
        return cat({text("APETAGEX"), u32(withHeader ? 2000 : 1000), u32(uint32_t(item.size() + 32)), u32(1),
            u32(flags), zeros(8)});
    };
    constexpr uint32_t hasHeader = 0x80000000u, isHeader = 0x20000000u;
    return withHeader ? cat({frame(hasHeader | isHeader), item, frame(hasHeader)}) : cat({item, frame(0)});
}

TEST(FlacStream, MetadataWalk)
{
    EXPECT_FALSE(flacBlocks(text("fLaC\x80\0\0")));
    EXPECT_FALSE(flacBlocks(cat({text("fLaC"), bytes({0, 0, 0, 2, 9, 9})}))); // never flagged last
    EXPECT_FALSE(flacBlocks(cat({text("fLaC"), bytes({0x80, 0, 0, 9, 1})}))); // runs past the end
    EXPECT_FALSE(flacBlocks(cat({text("RIFF"), zeros(8)})));
    const auto walked = flacBlocks(cat({text("fLaC"), bytes({0, 0, 0, 1, 7, 0x84, 0, 0, 2, 'a', 'b', 0xFF, 0xF8})}));
    ASSERT_TRUE(walked);
    EXPECT_EQ(walked->blocks, (std::vector<ByteString>{bytes({0, 7}), bytes({4, 'a', 'b'})}));
    EXPECT_EQ(walked->streamStart, 0);
    EXPECT_EQ(walked->audioStart, 15);
    EXPECT_EQ(walked->audioEnd, 17);
}

// A stream of one verbatim frame: its STREAMINFO, a VORBIS_COMMENT "ab" and
// the frame (`audio` in its place when given).
ByteString oneFrameStream(const ByteString& audio = {})
{
    const ByteString plain = verbatimFLAC(AudioEditorBuffer(SampleVector{0.5f, -0.25f, 0.125f}, 1, 44100), 16);
    return cat({text("fLaC"), bytes({0, 0, 0, 34}), ByteString(plain.begin() + 8, plain.begin() + 42),
        bytes({0x84, 0, 0, 2, 'a', 'b'}), audio.empty() ? ByteString(plain.begin() + 42, plain.end()) : audio});
}

// ID3v2 tags in front of the stream and ID3 tags after its audio: the walk
// finds the stream between them; a tag whose size lies is no stream, and
// what follows no whole frame is audio, however much it looks like a tag.
TEST(FlacStream, MetadataWalkFindsTheStreamBetweenId3Tags)
{
    struct Case {
        const char* name;
        ByteString front, back;
        int64_t frontLength, backLength; // as found; -1: the walk gives nothing
        const char* why = "";
        ByteString audio = {}; // the stream's own frame when empty
    };
    const ByteString footerWithoutItsHeader = cat({ByteString(40, 'z'), text("3DI"), bytes({4, 0, 0x10, 0, 0, 0, 30})});
    const ByteString sizeOf1000 = cat({text("ID3"), bytes({4, 0, 0, 0, 0, 7, 0x68}), ByteString(20, 'x')});
    const Case cases[] = {
        {"none", {}, {}, 0, 0},
        {"an ID3v2 tag in front", id3v2(20), {}, 30, 0},
        {"two ID3v2 tags in front, one with a footer", cat({id3v2(5), id3v2(7, true)}), {}, 42, 0},
        {"an ID3v1 tag after", {}, id3v1(), 0, 128},
        {"an ID3v2 tag after", {}, id3v2(30, true), 0, 50},
        {"ID3v2 and ID3v1 tags after", id3v2(3), cat({id3v2(30, true), id3v1()}), 13, 178},
        {"an APEv2 tag after", {}, apeTag(true), 0, 83},
        {"an APEv1 tag and an ID3v1 tag after", {}, cat({apeTag(false), id3v1()}), 0, 51 + 128},
        {"APEv2, ID3v2 and ID3v1 tags after", {}, cat({apeTag(true), id3v2(5, true), id3v1()}), 0, 83 + 25 + 128},
        {"a footer without its header is audio", {}, footerWithoutItsHeader, 0, 0},
        {"a tag after bytes that end no frame is audio", {}, id3v1(), 0, 0, "", bytes({0xFF, 0xF8, 1, 2, 3, 4})},
        {"a tag in front that runs past the end", sizeOf1000, {}, -1, -1, "ID3v2"},
        {"a tag in front longer than it says", cat({id3v2(4), ByteString(3, 'x')}), {}, -1, -1, "marker"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const ByteString stream = oneFrameStream(k.audio);
        const ByteString data = cat({k.front, stream, k.back});
        std::string why;
        const auto walked = flacBlocks(data, &why);
        if (k.frontLength < 0) {
            EXPECT_FALSE(walked);
            EXPECT_NE(why.find(k.why), std::string::npos) << why;
            continue;
        }
        ASSERT_TRUE(walked) << why;
        EXPECT_EQ(walked->streamStart, k.frontLength);
        EXPECT_EQ(walked->audioStart, k.frontLength + 48);
        EXPECT_EQ(walked->audioEnd, int64_t(data.size()) - k.backLength);
        // Bytes after the frame that are no tag end no frame.
        EXPECT_EQ(walked->endsAFrame, k.audio.empty() && k.back != footerWithoutItsHeader);
        ASSERT_EQ(walked->blocks.size(), 2u);
        EXPECT_EQ(walked->blocks[1], bytes({4, 'a', 'b'}));
    }
}

// The CRC-16 register run back from the end reaches 0 exactly where the
// CRC-16 of the rest, computed forwards, is 0.
TEST(FlacStream, Crc16RunBackwardsMatchesItForwards)
{
    ByteString data;
    uint32_t state = 99;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1664525u + 1013904223u;
        data.push_back(uint8_t(state >> 24));
    }
    const uint16_t crc = AudioFileCodec::detail::crc16(std::span(data).subspan(1234));
    data.push_back(uint8_t(crc >> 8));
    data.push_back(uint8_t(crc));
    std::vector<size_t> forwards, backwards;
    for (size_t at = 0; at < data.size(); ++at) {
        if (AudioFileCodec::detail::crc16(std::span(data).subspan(at)) == 0)
            forwards.push_back(at);
    }
    uint16_t back = 0;
    for (size_t at = data.size(); at-- > 0;) {
        back = AudioFileCodec::detail::crc16Before(back, data[at]);
        if (back == 0)
            backwards.insert(backwards.begin(), at);
    }
    EXPECT_EQ(backwards, forwards);
    EXPECT_NE(std::find(forwards.begin(), forwards.end(), 1234u), forwards.end());
}

// The frames of the own encoder, whose streams libFLAC decodes (below).
TEST(FlacStream, FrameHeadersAndTheLastFrameAreFound)
{
    using AudioFileCodec::detail::endsWithFrame;
    using AudioFileCodec::detail::frameHeaderLength;
    const ByteString s = verbatimFLAC(noise(10000, 2, 44100, 0.5f), 16);
    const size_t full = 8 + 2 * (1 + 4096 * 2) + 2;
    const std::span<const uint8_t> audio = std::span(s).subspan(42);
    // Sync code, codes, frame number, block size minus one, CRC-8.
    for (size_t frame = 0; frame < 3; ++frame)
        EXPECT_EQ(frameHeaderLength(audio.subspan(frame * full)), 8u) << frame;
    const ByteString rated = verbatimFLAC(AudioEditorBuffer(SampleVector(1, 0.0f), 1, 11025), 16);
    EXPECT_EQ(frameHeaderLength(std::span(rated).subspan(42)), 10u); // and the rate in Hz
    for (size_t bit = 0; bit < 64; ++bit) {
        ByteString spoilt(audio.begin(), audio.begin() + 8);
        spoilt[bit / 8] ^= uint8_t(1 << bit % 8);
        EXPECT_FALSE(frameHeaderLength(spoilt)) << "bit " << bit;
    }

    EXPECT_TRUE(endsWithFrame(audio, 1 << 24));
    EXPECT_TRUE(endsWithFrame(audio.first(2 * full), 1 << 24));
    EXPECT_TRUE(endsWithFrame(audio, audio.size() - 2 * full)); // the last frame's length
    EXPECT_FALSE(endsWithFrame(audio, audio.size() - 2 * full - 1));
    EXPECT_FALSE(endsWithFrame(audio.first(audio.size() - 1), 1 << 24));
    EXPECT_FALSE(endsWithFrame(cat({ByteString(audio.begin(), audio.end()), bytes({1, 2, 3, 4})}), 1 << 24));
}

// Frame headers of every coding: the sync code of fixed and of variable
// blocks, the block size and the rate in bytes after the frame number, and
// frame numbers of one to seven bytes. The length is the format's: four
// bytes, the frame number, the block size (none, one or two bytes by its
// code 6 or 7), the rate (one byte by code 12, two by 13 and 14), the CRC-8.
TEST(FlacStream, FrameHeadersOfEveryCodingAreFound)
{
    struct Case {
        const char* name;
        uint8_t sync, sizeAndRate;
        ByteString number, after;
        size_t length;
    };
    const Case cases[] = {
        {"fixed blocks", 0xF8, 0xC9, {0x05}, {}, 6},
        {"variable blocks", 0xF9, 0xC9, {0x05}, {}, 6},
        {"a two-byte frame number", 0xF9, 0xC9, {0xC2, 0x80}, {}, 7},
        {"a seven-byte frame number", 0xF9, 0xC9, {0xFE, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85}, {}, 12},
        {"the block size in a byte", 0xF8, 0x69, {0x05}, {0x3F}, 7},
        {"the block size in two bytes", 0xF8, 0x79, {0x05}, {0xFF, 0xFE}, 8},
        {"the rate in kHz", 0xF8, 0xCC, {0x05}, {0x30}, 7},
        {"the rate in Hz", 0xF8, 0xCD, {0x05}, {0xAC, 0x44}, 8},
        {"the rate in tens of Hz", 0xF8, 0xCE, {0x05}, {0x11, 0x3A}, 8},
        {"block size and rate in two bytes each", 0xF9, 0x7E, {0xC2, 0x80}, {0x10, 0x00, 0x11, 0x3A}, 11},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ByteString header = cat({bytes({0xFF, k.sync, k.sizeAndRate, 0x18}), k.number, k.after});
        header.push_back(AudioFileCodec::detail::crc8(header));
        ASSERT_EQ(header.size(), k.length);
        // With a frame's bytes after it, as it is found.
        const ByteString frame = cat({header, ByteString(20, 0x55)});
        EXPECT_EQ(AudioFileCodec::detail::frameHeaderLength(frame), k.length);
    }
}

// A frame is a header, at least a subframe and its CRC-16; zero bytes after
// a frame leave its CRC-16 holding, so data ending in them ends no frame
// the walk can tell.
TEST(FlacStream, AFrameEndsAfterItsSubframesAndItsCrc)
{
    using AudioFileCodec::detail::endsWithFrame;
    const ByteString s = verbatimFLAC(noise(100, 1, 44100, 0.5f), 16);
    const ByteString frame(s.begin() + 42, s.end());
    ASSERT_TRUE(endsWithFrame(frame, 1 << 24));
    const std::optional<size_t> header = AudioFileCodec::detail::frameHeaderLength(frame);
    ASSERT_TRUE(header);
    ByteString bare(frame.begin(), frame.begin() + std::ptrdiff_t(*header));
    const uint16_t crc = AudioFileCodec::detail::crc16(bare);
    bare.insert(bare.end(), {uint8_t(crc >> 8), uint8_t(crc)});
    EXPECT_FALSE(endsWithFrame(bare, 1 << 24)) << "a header and its CRC-16 alone";
    EXPECT_FALSE(endsWithFrame(cat({frame, zeros(1)}), 1 << 24));
    EXPECT_FALSE(endsWithFrame(cat({frame, zeros(64)}), 1 << 24));
}

// An APEv2 tag that starts right where the audio starts (a stream without a
// frame) is a tag.
TEST(FlacStream, ATagFromTheAudiosStartIsATag)
{
    const ByteString data = cat({ByteString(10, 'a'), apeTag(true)});
    EXPECT_EQ(AudioFileCodec::detail::trailingTagsStart(data, 10), 10u);
    EXPECT_EQ(AudioFileCodec::detail::trailingTagsStart(data, 11), data.size());
}

// What the walk reads of STREAMINFO is what metaflac lists.
TEST(FlacStream, StreamInfoIsReadAsMetaflacListsIt)
{
    if (std::system("command -v metaflac >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "metaflac is not installed";
    QTemporaryDir dir;
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "listed.flac";
    for (const auto& [bits, channels, rate, frames] :
        {std::tuple{16u, 2u, 44100u, 9000u}, std::tuple{24u, 1u, 96000u, 5000u}, std::tuple{12u, 3u, 22050u, 4097u}}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        FlacTestStream stream;
        stream.bits = bits;
        stream.channels = channels;
        stream.rate = rate;
        stream.samples = fullPrecisionSamples(bits, channels, frames);
        writeFlacStream(file, stream);
        const MappedFile mapped(file);
        const auto walked = flacBlocks(mapped.bytes());
        ASSERT_TRUE(walked);
        const ToolRun listed = runTool({"metaflac", "--list", "--block-number=0", file.string()});
        ASSERT_EQ(listed.status, 0) << listed.errors;
        const auto listedNumber = [&](const std::string& key) -> int64_t {
            const size_t at = listed.out.find("  " + key + ": ");
            return at == std::string::npos ? -1 : std::stoll(listed.out.substr(at + key.size() + 4));
        };
        const AudioFileCodec::FlacStreamInfo& info = walked->streamInfo;
        EXPECT_EQ(info.largestBlock, listedNumber("maximum blocksize"));
        EXPECT_EQ(info.largestFrame, listedNumber("maximum framesize"));
        EXPECT_EQ(info.sampleRate, listedNumber("sample_rate"));
        EXPECT_EQ(info.channels, listedNumber("channels"));
        EXPECT_EQ(info.bits, listedNumber("bits-per-sample"));
        EXPECT_EQ(info.frames, listedNumber("total samples"));
    }
}

// A stream whose STREAMINFO gives no frame sizes, of one frame of verbatim
// subframes with a side channel (a bit wider than the samples), with an
// ID3v1 tag after it: the frame is found before the tag. libFLAC decodes
// the frame as it is made here.
TEST(FlacStream, TheLargestFrameOfAShapeIsFoundFromTheEnd)
{
    constexpr unsigned block = 4096;
    ByteString info;
    const auto put = [](ByteString& out, uint64_t value, unsigned bits, unsigned& used) {
        for (unsigned i = bits; i-- > 0;) {
            if (used % 8 == 0)
                out.push_back(0);
            out.back() |= uint8_t((value >> i & 1) << (7 - used % 8));
            ++used;
        }
    };
    unsigned used = 0;
    // Blocks of 4096, no frame sizes, 44.1 kHz, 2 channels, 16 bits, 4096 frames, no MD5.
    for (const auto& [value, bits] : std::initializer_list<std::pair<uint64_t, unsigned>>{{block, 16}, {block, 16},
             {0, 24}, {0, 24}, {44100, 20}, {1, 3}, {15, 5}, {block, 36}, {0, 64}, {0, 64}})
        put(info, value, bits, used);
    // Header: fixed blocks of 4096, 44.1 kHz, left and side, 16 bits, frame 0.
    ByteString frame = bytes({0xFF, 0xF8, 0xC9, 0x88, 0x00});
    frame.push_back(AudioFileCodec::detail::crc8(frame));
    used = 0;
    ByteString body;
    // Left and right of 16 bits; the side channel is their difference.
    uint32_t state = 7;
    std::vector<int32_t> left(block), side(block);
    for (unsigned i = 0; i < block; ++i) {
        state = state * 1664525u + 1013904223u;
        left[i] = int32_t(state) >> 16;
        state = state * 1664525u + 1013904223u;
        side[i] = left[i] - (int32_t(state) >> 16);
    }
    put(body, 0x02, 8, used); // a verbatim subframe
    for (int32_t x : left)
        put(body, uint32_t(x) & 0xFFFF, 16, used);
    put(body, 0x02, 8, used);
    for (int32_t x : side)
        put(body, uint32_t(x) & 0x1FFFF, 17, used);
    frame = cat({frame, body});
    const uint16_t crc = AudioFileCodec::detail::crc16(frame);
    frame.insert(frame.end(), {uint8_t(crc >> 8), uint8_t(crc)});
    const ByteString stream = cat({text("fLaC"), bytes({0x80, 0, 0, 34}), info, frame});
    const ByteString data = cat({stream, id3v1()});

    const auto walked = flacBlocks(data);
    ASSERT_TRUE(walked);
    EXPECT_EQ(walked->audioEnd, int64_t(stream.size()));
    EXPECT_TRUE(walked->endsAFrame);

    if (!haveFlac())
        return;
    QTemporaryDir dir;
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "side.flac";
    writeFile(file, stream);
    const ToolRun tested = runTool({"flac", "-t", "-s", file.string()});
    EXPECT_EQ(tested.status, 0) << tested.errors;
}

// Sync-like byte pairs over and over, no largest frame size in STREAMINFO and
// a "TAG" at the end: no frame ends anywhere, and the tag is not taken.
TEST(FlacStream, SyncCodesEverywhereEndNoFrame)
{
    ByteString soup;
    for (int i = 0; i < 20000; ++i)
        soup.insert(soup.end(), {0xFF, uint8_t(0xF8 | (i & 1)), uint8_t(i), uint8_t(i >> 8)});
    const ByteString frame = verbatimFLAC(AudioEditorBuffer(SampleVector{0.5f, -0.5f}, 1, 44100), 16);
    ByteString streamInfo(frame.begin() + 8, frame.begin() + 42);
    std::fill(streamInfo.begin() + 4, streamInfo.begin() + 10, 0); // no smallest or largest frame size
    const ByteString data = cat({text("fLaC"), bytes({0x80, 0, 0, 34}), streamInfo, soup, id3v1()});
    const auto walked = flacBlocks(data);
    ASSERT_TRUE(walked);
    EXPECT_EQ(walked->audioStart, 42);
    EXPECT_EQ(walked->audioEnd, int64_t(data.size()));
    EXPECT_FALSE(walked->endsAFrame);

    // One whole frame after the soup, and the tag is a tag again.
    const ByteString ended = cat({text("fLaC"), bytes({0x80, 0, 0, 34}), streamInfo, soup,
        ByteString(frame.begin() + 42, frame.end()), id3v1()});
    const auto found = flacBlocks(ended);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->audioEnd, int64_t(ended.size()) - 128);
    EXPECT_TRUE(found->endsAFrame);
}

// A STREAMINFO after another block: a save carries the other blocks, in
// their order, and writes its own STREAMINFO first; a second STREAMINFO is
// carried, for the save to refuse.
TEST(FlacStream, CarriedBlocksLeaveOutTheStreamInfoWhereverItStands)
{
    const auto walk = [](const ByteString& data) {
        const auto walked = flacBlocks(data);
        EXPECT_TRUE(walked);
        return walked ? AudioFileCodec::carriedFLACBlocks(*walked) : std::vector<ByteString>{};
    };
    const ByteString info = zeros(34);
    const ByteString second = cat({text("fLaC"), bytes({4, 0, 0, 1, 'c', 0, 0, 0, 34}), info,
        bytes({1, 0, 0, 2, 0, 0, 0x82, 0, 0, 1, 'a'})});
    EXPECT_EQ(walk(second), (std::vector<ByteString>{bytes({4, 'c'}), bytes({2, 'a'})}));
    const ByteString twice = cat({text("fLaC"), bytes({0, 0, 0, 34}), info, bytes({0x80, 0, 0, 34}), info});
    EXPECT_EQ(walk(twice), (std::vector<ByteString>{cat({bytes({0}), info})}));
}

// Metadata past 16 MiB in all, each block within its 24-bit length.
TEST(FlacStream, MetadataWalkHasNoLimitInAll)
{
    const ByteString picture = cat({bytes({6}), ByteString(9'000'000, 0x5A)});
    const auto header = [](uint8_t type, size_t length) {
        return bytes({type, uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
    };
    const ByteString data = cat({text("fLaC"), header(0, 1), bytes({7}), header(6, 9'000'000),
        ByteString(picture.begin() + 1, picture.end()), header(0x86, 9'000'000),
        ByteString(picture.begin() + 1, picture.end()), bytes({0xFF, 0xF8})});
    const auto walked = flacBlocks(data);
    ASSERT_TRUE(walked);
    ASSERT_EQ(walked->blocks.size(), 3u);
    EXPECT_EQ(walked->blocks[1], picture);
    EXPECT_EQ(walked->blocks[2], picture);
    EXPECT_EQ(walked->audioStart, int64_t(data.size()) - 2);
    EXPECT_EQ(AudioFileCodec::carriedFLACBlocks(*walked), (std::vector<ByteString>{picture, picture}));
}

TEST(FlacStream, SpliceReplacesCommentsDropsPaddingAndFlagsOnlyTheLast)
{
    const ByteString stream = cat({text("fLaC"), bytes({0, 0, 0, 1, 7, 1, 0, 0, 2, 0, 0, 4, 0, 0, 1, 'c', 0x81, 0, 0, 0}),
        bytes({0xFF, 0xF8, 1, 2})});
    const auto withComment = splicedFLAC(stream, {bytes({2, 'Z'}), bytes({4, 'n'})});
    ASSERT_TRUE(withComment);
    EXPECT_EQ(*withComment, cat({text("fLaC"), bytes({0, 0, 0, 1, 7, 2, 0, 0, 1, 'Z', 0x84, 0, 0, 1, 'n'}),
                                bytes({0xFF, 0xF8, 1, 2})}));
    const auto keepsComment = splicedFLAC(stream, {bytes({6, 'p'})});
    ASSERT_TRUE(keepsComment);
    EXPECT_EQ(*keepsComment, cat({text("fLaC"), bytes({0, 0, 0, 1, 7, 4, 0, 0, 1, 'c', 0x86, 0, 0, 1, 'p'}),
                                 bytes({0xFF, 0xF8, 1, 2})}));
    EXPECT_FALSE(splicedFLAC(text("fLaC"), {}));

    // The ID3 tags go around the stream; the written stream's own end is
    // kept whole, even where it looks like a tag.
    const ByteString endingInTag = cat({stream, id3v1()});
    const auto tagged = splicedFLAC(endingInTag, {bytes({9, 'u'})}, id3v2(3), id3v2(2, true));
    ASSERT_TRUE(tagged);
    EXPECT_EQ(*tagged, cat({id3v2(3), text("fLaC"), bytes({0, 0, 0, 1, 7, 4, 0, 0, 1, 'c', 0x89, 0, 0, 1, 'u'}),
                           bytes({0xFF, 0xF8, 1, 2}), id3v1(), id3v2(2, true)}));
}

// What cannot be written into a stream is named, and never left out.
TEST(FlacStream, BlocksThatCannotBePlacedAreNamed)
{
    struct Case {
        ByteString block;
        const char* named; // empty: the block can be placed
    };
    const Case cases[] = {
        {bytes({2, 'Z', 'r', 'v', '1'}), ""},
        {bytes({5}), ""},
        {bytes({126, 1}), ""},
        {cat({bytes({6}), ByteString(0xFFFFFF, 1)}), ""},
        {{}, "without its type"},
        {bytes({0, 1, 2}), "second STREAMINFO"},
        {bytes({3, 0}), "SEEKTABLE"},
        {bytes({127, 'x'}), "type 127"},
        {cat({bytes({6}), ByteString(0x1000000, 1)}), "PICTURE block of 16,777,216 bytes, more than the 16,777,215"},
    };
    for (const Case& k : cases) {
        const std::optional<std::string> why = AudioFileCodec::unplaceableFLACBlock(k.block);
        SCOPED_TRACE(k.block.empty() ? 256 : int(k.block[0]));
        if (*k.named == 0) {
            EXPECT_FALSE(why) << *why;
            EXPECT_TRUE(splicedFLAC(oneFrameStream(), {k.block}));
        } else {
            ASSERT_TRUE(why);
            EXPECT_NE(why->find(k.named), std::string::npos) << *why;
            EXPECT_FALSE(splicedFLAC(oneFrameStream(), {bytes({4, 'k'}), k.block}));
        }
    }
}

TEST(FlacStream, VerbatimLayout)
{
    const ByteString s = verbatimFLAC(noise(10000, 2, 44100, 0.5f), 16);
    const StreamInfo info = streamInfo(s);
    EXPECT_EQ(info.minBlock, 4096);
    EXPECT_EQ(info.maxBlock, 4096);
    EXPECT_EQ(info.rate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.bits, 16);
    EXPECT_EQ(info.total, 10000);
    // Three frames of 4096, 4096 and 1808: header 4 + 1 + 2 + 1, subframes, CRC.
    const int64_t full = 8 + 2 * (1 + 4096 * 2) + 2;
    const int64_t last = 8 + 2 * (1 + 1808 * 2) + 2;
    EXPECT_EQ(info.maxFrame, full);
    EXPECT_EQ(info.minFrame, last);
    ASSERT_EQ(int64_t(s.size()), 42 + 2 * full + last);
    for (int64_t frame : {0, 1, 2})
        EXPECT_EQ(s[size_t(42 + frame * full + 4)], frame); // frame number
    EXPECT_EQ(s[42 + 2] >> 4, 7);
    EXPECT_EQ(s[42 + 2] & 15, 9); // 44.1 kHz by its code
}

TEST(FlacStream, SampleRateCodesAndFields)
{
    struct Case {
        int64_t rate;
        int code;
        int64_t field; // -1: none
    };
    for (const Case k : {Case{44100, 9, -1}, Case{11025, 13, 11025}, Case{100000, 14, 10000}, Case{100001, 0, -1}}) {
        const ByteString s = verbatimFLAC(AudioEditorBuffer(SampleVector(1, 0.0f), 1, k.rate), 16);
        EXPECT_EQ(s[42 + 2] & 15, k.code) << k.rate;
        const int64_t headerEnd = 42 + 4 + 1 + 2;
        if (k.field >= 0) {
            EXPECT_EQ(int64_t(s[size_t(headerEnd)]) << 8 | s[size_t(headerEnd + 1)], k.field) << k.rate;
        }
        EXPECT_EQ(streamInfo(s).rate, k.rate);
    }
}

TEST(FlacStream, SamplesAreRoundedClampedAndNanIsZero)
{
    const ByteString s = verbatimFLAC(AudioEditorBuffer(SampleVector{1.0f, -1.0f, NAN, 2.0f, 0.5f / 32768}, 1, 44100), 16);
    const size_t at = 42 + 8 + 1; // after the header and the subframe byte
    const auto sample = [&](int i) { return int16_t(uint16_t(s[at + 2 * size_t(i)] << 8 | s[at + 2 * size_t(i) + 1])); };
    EXPECT_EQ(sample(0), 32767);
    EXPECT_EQ(sample(1), -32768);
    EXPECT_EQ(sample(2), 0);
    EXPECT_EQ(sample(3), 32767);
    EXPECT_EQ(sample(4), 1); // half away from zero
}

// libFLAC decodes the stream to the samples the encoder meant to store.
TEST(FlacStream, DecodesBitExactWithLibFlac)
{
    if (!haveFlac())
        GTEST_SKIP() << "flac is not installed";
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    struct Case {
        int64_t channels, bits, frames;
        float level;
    };
    std::vector<Case> cases;
    for (int64_t channels = 1; channels <= 8; ++channels)
        cases.push_back({channels, channels % 3 == 0 ? 8 : channels % 3 == 1 ? 16 : 24, 5000, 0.7f});
    cases.push_back({2, 16, 1, 0.3f});
    cases.push_back({2, 24, 9000, 0.0f}); // silence
    cases.push_back({2, 24, 9000, 1.0f}); // full scale
    cases.push_back({1, 8, 4096, 1.0f});
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.channels << " channels, " << k.bits << " bits, " << k.frames << " frames");
        const AudioEditorBuffer in = noise(k.frames, k.channels, 48000, k.level);
        writeFile(folder / "in.flac", verbatimFLAC(in, k.bits));
        const std::string command = "flac -s -d -f -o '" + (folder / "out.wav").string() + "' '"
            + (folder / "in.flac").string() + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const MappedFile out(folder / "out.wav");
        const AudioFileContents decoded = readOrFail(ByteString(out.bytes().begin(), out.bytes().end()));
        ASSERT_EQ(decoded.buffer.channels, k.channels);
        ASSERT_EQ(decoded.buffer.frameCount(), k.frames);
        const double scale = std::ldexp(1.0, int(k.bits) - 1);
        int64_t mismatches = 0;
        for (int64_t i = 0; i < in.sampleCount(); ++i) {
            const double q = std::clamp(std::round(double(in.samples()[size_t(i)]) * scale), -scale, scale - 1);
            mismatches += double(decoded.buffer.samples()[size_t(i)]) * scale != q;
        }
        EXPECT_EQ(mismatches, 0);
    }
}

} // namespace
} // namespace zorv
