// Save As conversion: what each target keeps of the source.

#include "audio/codec/AudioFileConversion.h"
#include "audio/codec/AudioFileLoopEditing.h"

#include "CodecTestFiles.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

using namespace test;
using AudioFileCodec::converted;
using Container = AudioSaveFormat::Container;

// Lists the ids in stored order, so comparing two lists checks the order of the chunks as well as
// their presence.
std::vector<std::string> idsOf(const AudioFileContents& c)
{
    std::vector<std::string> ids;
    for (const auto& ch : c.chunks)
        ids.push_back(ch.id);
    return ids;
}

// The shared source file: cue points at 5, 7 and 9, a label on cue 1 that is 5 frames long, and a
// sampler loop stored as 10 to 19. The stored loop end is inclusive, so the loop reads as 10 up to
// 20. The label end (5 + 5) has the same value as the loop start; the loop is therefore told apart
// by its indices into the positions, not by their values.
AudioFileContents wavWithMarkersAndLoop()
{
    return readOrFail(riff({chunk("fmt ", fmtExtensible(2, 44100, 2, 16, 3)), chunk("LIST", labelList(1, 5)),
        chunk("cue ", cue({{1, 5, 5}, {2, 7, 7}, {3, 9, 9}})), chunk("smpl", smpl({{10, 19}})),
        chunk("data", pcm16(200))}));
}

TEST(AudioFileConversion, WavToWavReplacesOnlyTheFormatChunk)
{
    const AudioFileContents c = wavWithMarkersAndLoop();
    // A target that already fits the source must give back equal contents, which here means the
    // extensible format chunk survives.
    EXPECT_EQ(converted(c, {Container::wav, 16, false}), c);
    const AudioFileContents w24 = converted(c, {Container::wav, 24, false});
    EXPECT_EQ(idsOf(w24), idsOf(c));
    // A new depth replaces the extensible chunk with the plain 16-byte form, whose bits per sample
    // sit at offset 14.
    EXPECT_EQ(findChunk(w24, "fmt ")->data.size(), 16u);
    EXPECT_EQ(AudioFileCodec::readU16(findChunk(w24, "fmt ")->data, 14, false), 24);
    EXPECT_EQ(findChunk(w24, "cue ")->fields, findChunk(c, "cue ")->fields);
    // Chunk fields and the loop refer to positions by index, so the list has to stay the same for
    // the kept chunks to remain valid.
    EXPECT_EQ(w24.positions, c.positions);
    EXPECT_EQ(w24.loop, c.loop);
    const AudioFileContents f = converted(c, {Container::wav, 32, true});
    // Format tag 3 at offset 0 marks IEEE float samples; the depth of 32 alone would not tell them
    // from integers.
    EXPECT_EQ(AudioFileCodec::readU16(findChunk(f, "fmt ")->data, 0, false), 3);
    EXPECT_EQ(f.format.bitsDescription, "32-bit float");
    EXPECT_EQ(f.format.encoding, (AudioSampleEncoding{AudioSampleEncoding::Kind::float_, 4, 32, false, false}));
}

TEST(AudioFileConversion, WavToAiffCarriesMarkersAndLoop)
{
    const AudioFileContents c = wavWithMarkersAndLoop();
    const AudioFileContents a = converted(c, {Container::aiff, 16, false});
    // The cue points and the label end move into "MARK", and the loop into "INST", which names its
    // two markers. The WAV chunks themselves are not carried over.
    EXPECT_EQ(idsOf(a), (std::vector<std::string>{"COMM", "MARK", "INST", "SSND"}));
    const auto before = AudioFileCodec::editorPositions(c);
    const auto after = AudioFileCodec::editorPositions(a);
    // The label end (5 + 5) is a marker too, since only the loop is apart.
    EXPECT_EQ(after.markers, before.markers);
    EXPECT_EQ(after.loop, before.loop);
    EXPECT_EQ(a.format.typeName, "AIFF");
    EXPECT_EQ(a.format.fileExtension, "aiff");
    // Writing and reading back checks that the new chunks hold the same markers and loop as the
    // converted contents claim.
    const AudioFileContents back = readOrFail(AudioFileCodec::writeAIFFData(a));
    EXPECT_EQ(AudioFileCodec::editorPositions(back), after);
}

// An AIFF's markers saved as WAV are cue points of the one "data" chunk:
// each names that chunk, its chunk and block starts are 0, and its sample
// offset is its position, as the format lays out a cue point of a file
// without a wave list and as libsndfile writes them (numbered from 1).
TEST(AudioFileConversion, AiffToWavWritesTheMarkersAsCuePointsOfTheDataChunk)
{
    const AudioFileContents c = readOrFail(aiffForm("AIFF", {chunk("COMM", comm(1, 100, 16, rate(44100)), true),
        chunk("MARK", mark({{7, 2, "a"}, {3, 80, "b"}}), true), chunk("SSND", ssnd(pcm16(100, true)), true)}));
    // The source markers have ids 7 and 3, but the cue points are numbered 1 and 2 in stored
    // order, with the positions 2 and 80 unchanged.
    const AudioFileContents w = converted(c, {Container::wav, 16, false});
    const auto written = chunkPayload(AudioFileCodec::writeWAVData(w), "cue ", false);
    ASSERT_TRUE(written);
    // The count comes first, then 24 bytes for each cue point: id, position, chunk id, chunk
    // start, block start and sample offset. Two of them make 4 + 2 * 24 = 52 bytes.
    const ByteString expected = cat({u32(2), u32(1), u32(2), text("data"), u32(0), u32(0), u32(2), u32(2), u32(80),
        text("data"), u32(0), u32(0), u32(80)});
    EXPECT_EQ(*written, expected);
}

TEST(AudioFileConversion, AifcToAiffDropsCompressionAndKeepsMarkers)
{
    const AudioFileContents c = readOrFail(aiffForm("AIFC", {chunk("FVER", u32(0xA2805140, true), true),
        chunk("COMM", comm(1, 10, 16, rate(44100), "NONE"), true), chunk("MARK", mark({{1, 2, "a"}, {2, 8, "b"}}), true),
        chunk("INST", inst(1, 2), true), chunk("SSND", ssnd(pcm16(10, true)), true)}));
    // Without a loop in the source, the kept "INST" below would say little about carrying one
    // over.
    ASSERT_TRUE(c.loop);
    const AudioFileContents a = converted(c, {Container::aiff, 16, false});
    // "FVER" belongs to AIFC alone, so it goes; the markers and the instrument stay in their
    // order.
    EXPECT_EQ(idsOf(a), (std::vector<std::string>{"COMM", "MARK", "INST", "SSND"}));
    // A plain AIFF "COMM" is 2 + 4 + 2 + 10 = 18 bytes: channels, frames, bits and rate. The AIFC
    // compression type and name follow those and are cut.
    EXPECT_EQ(findChunk(a, "COMM")->data.size(), 18u);
    EXPECT_EQ(findChunk(a, "MARK")->fields, findChunk(c, "MARK")->fields);
    EXPECT_EQ(a.format.container, AudioContainer::aiff);
    const ByteString file = AudioFileCodec::writeAIFFData(a);
    // The form type follows the 4-byte "FORM" and the 4-byte size.
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "AIFF");
}

TEST(AudioFileConversion, PlatformFilesAndFlacTargets)
{
    // A platform file has no chunks and no native sample encoding, so a WAV target gets just the
    // structural chunks built for it.
    AudioFileContents mp3;
    mp3.format = {AudioContainer::coreAudio, std::nullopt, 44100, "MP3", "", "mp3"};
    mp3.buffer = AudioEditorBuffer(SampleVector(20, 0.25f), 2, 44100);
    EXPECT_EQ(idsOf(converted(mp3, {Container::wav, 16, false})), (std::vector<std::string>{"fmt ", "data"}));
    EXPECT_TRUE(converted(mp3, {Container::wav, 16, false}).positions.empty());

    AudioFileContents flac = mp3;
    flac.format = {AudioContainer::coreAudio, std::nullopt, 44100, "FLAC", "16-bit", "flac"};
    flac.flacMetadata = {bytes({2, 'Z', 'r', 'v', 'T'}), bytes({4, 0})};
    flac.flacLeadingTags = text("ID3 in front");
    flac.flacTrailingTags = text("TAG at the end");
    // The metadata blocks and the tags around the stream must survive both when the depth stays
    // the same and when it changes.
    EXPECT_EQ(converted(flac, {Container::flac, 16, false}), flac);
    const AudioFileContents f24 = converted(flac, {Container::flac, 24, false});
    EXPECT_EQ(f24.flacMetadata, flac.flacMetadata);
    EXPECT_EQ(f24.flacLeadingTags, flac.flacLeadingTags);
    EXPECT_EQ(f24.flacTrailingTags, flac.flacTrailingTags);
    EXPECT_EQ(f24.format.bitsDescription, "24-bit");
    EXPECT_EQ(f24.coreAudioSettings->size(), 3u);
    // The setting's type matters as well as its value: std::get throws if the identifier is not
    // held as uint32_t or the channel count not as int64_t.
    EXPECT_EQ(std::get<uint32_t>(f24.coreAudioSettings->at(AudioSettingsKey::formatID)), AudioFormatID::flac);
    EXPECT_EQ(std::get<int64_t>(f24.coreAudioSettings->at(AudioSettingsKey::numberOfChannels)), 2);
    // A WAV source has no FLAC metadata to pass on, and its chunks are dropped, not kept beside
    // the FLAC settings.
    EXPECT_TRUE(converted(wavWithMarkersAndLoop(), {Container::flac, 16, false}).flacMetadata.empty());
    EXPECT_TRUE(converted(wavWithMarkersAndLoop(), {Container::flac, 16, false}).chunks.empty());
}

TEST(AudioFileConversion, BareContentsKeepOnlyStructuralChunks)
{
    const AudioFileContents c = wavWithMarkersAndLoop();
    // Eight samples in two channels are 4 frames, so the source's positions, 5 to 20, would all
    // lie past the end of the slice.
    const AudioEditorBuffer slice(SampleVector(8, 0.5f), 2, 44100);
    const AudioFileContents bare = AudioFileCodec::bareContents(c, slice);
    EXPECT_EQ(idsOf(bare), (std::vector<std::string>{"fmt ", "data"}));
    EXPECT_TRUE(bare.positions.empty());
    EXPECT_FALSE(bare.loop);
    EXPECT_EQ(bare.buffer, slice);
    // The format is kept, so the slice still describes itself in the source's encoding.
    EXPECT_EQ(bare.format, c.format);
}

TEST(AudioFileConversion, ExportEncodingFromTheBitsText)
{
    using K = AudioSampleEncoding::Kind;
    const AudioSampleEncoding f32{K::float_, 4, 32, false, false};
    struct Case {
        const char* text;
        AudioSampleEncoding expected;
    };
    // Without a native encoding, the number at the start of the text decides. It is held to 8 to
    // 32 bits: "4-bit" becomes one unsigned byte and "48-bit" becomes 4-byte integers. Text that
    // does not start with a number, such as "" or "x16", falls back to 32-bit float.
    for (const Case& k : {Case{"16-bit", {K::int_, 2, 16, false, false}}, Case{"24-bit", {K::int_, 3, 24, false, false}},
             Case{"8-bit", {K::int_, 1, 8, false, true}}, Case{"32-bit float", f32}, Case{"", f32},
             Case{"4-bit", {K::int_, 1, 8, false, true}}, Case{"48-bit", {K::int_, 4, 32, false, false}},
             Case{"x16", f32}}) {
        AudioFileContents c;
        c.format.bitsDescription = k.text;
        EXPECT_EQ(AudioFileCodec::exportEncoding(c), k.expected) << k.text;
    }
    AudioFileContents aiff;
    // A native encoding is returned unchanged, big-endian order included, and the bits text plays
    // no part.
    aiff.format.encoding = AudioSampleEncoding{K::int_, 3, 24, true, false};
    EXPECT_EQ(AudioFileCodec::exportEncoding(aiff), *aiff.format.encoding);
}

TEST(AudioFileConversion, CommPayload)
{
    // 5,000,000,000 frames do not fit the 32-bit count, which stops at 0xFFFFFFFF; cutting off the
    // high bits would store 705,032,704 instead.
    EXPECT_EQ(AudioFileCodec::makeCommPayload(16, 2, 5'000'000'000, 44100),
        cat({u16(2, true), u32(0xFFFFFFFF, true), u16(16, true), bytes({0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0})}));
    const ByteString one = AudioFileCodec::makeCommPayload(24, 1, 0, 0);
    // The rate starts after the 8 bytes of channels, frames and bits. A rate of 0 is stored as
    // 1.0: exponent 0x3FFF and just the top mantissa bit set.
    EXPECT_EQ(ByteString(one.begin() + 8, one.end()), bytes({0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}));
}

} // namespace
} // namespace zorv
