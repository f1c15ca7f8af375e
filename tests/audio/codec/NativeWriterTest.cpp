/*
 * Checks the WAV and AIFF/AIFC writers by comparing their output with files built by hand, or by
 * reading it back through the native reader. The contents to write come either from readOrFail(),
 * with the buffer or positions then edited, or from wavContents(), which sets up the chunk list
 * directly. Three parts must work together on writing: the buffer supplies the audio, the chunk
 * list gives the order and the payloads to keep, and the position table supplies values for the
 * fields inside those payloads. An empty "data" or "SSND" entry in the list is a placeholder that
 * marks where the audio goes.
 */
#include "audio/codec/AudioFileCodec.h"

#include "CodecTestFiles.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

using namespace test;
using Field = AudioFilePositionField;
using Kind = AudioSampleEncoding::Kind;

// The values are the kind, the bytes per sample, the bits and then whether the samples are
// big-endian; these two constants differ only in that fourth value.
const AudioSampleEncoding int16LE{Kind::int_, 2, 16, false, false};
const AudioSampleEncoding int16BE{Kind::int_, 2, 16, true, false};

AudioFileContents wavContents(AudioEditorBuffer buffer, std::vector<AudioFileChunk> chunks, AudioSampleEncoding e = int16LE)
{
    AudioFileContents c;
    // The rate is read before the buffer is moved into the contents; the other order would read a
    // moved-from object. Tests for AIFF change the container afterwards.
    c.format = {AudioContainer::wav, e, double(buffer.sampleRate), "WAV", e.description(), "wav"};
    c.buffer = std::move(buffer);
    c.chunks = std::move(chunks);
    return c;
}

AudioEditorBuffer ramp(int64_t frames, int64_t channels, int64_t rate = 44100)
{
    SampleVector s(static_cast<size_t>(frames * channels));
    // Each value is a whole number of 16-bit steps, the first being 1/32768, so integer encodings
    // of 16 or more bits can return it exactly and buffers can be compared with ==. That holds up
    // to 32767 samples; the next one would be 1.0, beyond the largest 16-bit value.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(i + 1) / 32768.0f;
    return AudioEditorBuffer(std::move(s), channels, rate);
}

TEST(NativeWriter, RoundTripsAFileByteForByte)
{
    // The chunks mix stored positions with an odd payload and an unknown trailing chunk. The loop
    // end 4 is inclusive, so it is read as position 5 and has to come back as 4.
    const ByteString wav = riff({chunk("fmt ", fmt(1, 2, 44100, 2)), chunk("cue ", cue({{1, 3, 0}})),
        chunk("LIST", labelList(1, 2)), chunk("odd ", text("abc")), chunk("smpl", smpl({{1, 4}})),
        chunk("data", pcm16(20)), chunk("tail", text("zz"))});
    EXPECT_EQ(AudioFileCodec::writeWAVData(readOrFail(wav)), wav);

    // "sowt" marks little-endian samples, so pcm16() keeps its default order while all the headers
    // around it are big-endian. Ten samples make the 5 stereo frames that "COMM" announces.
    const ByteString aiff = aiffForm("AIFC", {chunk("FVER", u32(0xA2805140, true), true),
                                                 chunk("COMM", comm(2, 5, 16, rate(48000), "sowt"), true),
                                                 chunk("MARK", mark({{1, 1, "a"}, {2, 4, "b"}}), true),
                                                 chunk("INST", inst(1, 2), true), chunk("SSND", ssnd(pcm16(10)), true)});
    EXPECT_EQ(AudioFileCodec::writeAIFFData(readOrFail(aiff)), aiff);
}

TEST(NativeWriter, DropsStaleChunksAndKeepsTheOrder)
{
    const ByteString wav = riff({chunk("fmt ", fmt(1, 1, 8000, 2)), chunk("PEAK", zeros(24)), chunk("bext", text("b")),
        chunk("levl", zeros(4)), chunk("md5 ", zeros(16)), chunk("MD5 ", zeros(16)), chunk("peak", zeros(4)),
        chunk("Peak", zeros(2)), chunk("data", pcm16(2)), chunk("LIST", text("INFO"))});
    const ByteString written = AudioFileCodec::writeWAVData(readOrFail(wav));
    // "PEAK", "peak", "levl" and both spellings of "md5 " are gone although nothing was edited.
    // "Peak" stays, which shows that ids are matched exactly and not without regard to case.
    EXPECT_EQ(chunkIDs(written, false), (std::vector<std::string>{"fmt ", "bext", "Peak", "data", "LIST"}));
    // The odd "bext" payload is followed by its pad byte; its size holds the odd length.
    EXPECT_EQ(ByteString(written.begin() + 36, written.begin() + 46), cat({text("bext"), u32(1), text("b"), bytes({0})}));
}

TEST(NativeWriter, PatchesTheFormatChunkForAnEditedChannelCount)
{
    // The audio is 4 stereo frames of 3-byte samples, 24 bytes, in agreement with the "fact"
    // count. The mask 0x33 has four bits set for two channels, so a writer that recomputed it
    // would be noticed.
    const ByteString stereo = riff({chunk("fmt ", fmtExtensible(2, 48000, 3, 24, 0x33)), chunk("fact", u32(4)),
        chunk("data", zeros(4 * 2 * 3))});
    AudioFileContents c = readOrFail(stereo);
    // Only the buffer changes. The kept "fmt " and "fact" payloads still describe 4 stereo frames,
    // and the writer has to correct them from the buffer: one 3-byte channel at 48000 Hz gives
    // block align 3 and byte rate 144000.
    c.buffer = ramp(5, 1, 48000);
    const AudioFileContents mono = readOrFail(AudioFileCodec::writeWAVData(c));
    const ByteString& f = mono.chunks[0].data;
    ASSERT_EQ(f.size(), 40u);
    EXPECT_EQ(loadU16(f.data() + 2, false), 1);           // channels
    EXPECT_EQ(loadU32(f.data() + 4, false), 48000u);      // rate as stored
    EXPECT_EQ(loadU32(f.data() + 8, false), 48000u * 3);  // byte rate
    EXPECT_EQ(loadU16(f.data() + 12, false), 3);          // block align
    EXPECT_EQ(loadU16(f.data() + 18, false), 24);         // valid bits as stored
    EXPECT_EQ(loadU32(f.data() + 20, false), 4u);         // mono channel mask
    EXPECT_EQ(loadU32(mono.chunks[1].data.data(), false), 5u); // "fact" frame count
    EXPECT_EQ(mono.buffer.frameCount(), 5);

    // Kept stereo, an unusual mask stays.
    c.buffer = ramp(5, 2, 48000);
    // The first write left `c` unchanged, so its "fmt " payload still has the stored mask. As the
    // channel count now equals the stored one, the mask is not replaced.
    const AudioFileContents kept = readOrFail(AudioFileCodec::writeWAVData(c));
    EXPECT_EQ(loadU32(kept.chunks[0].data.data() + 20, false), 0x33u);
}

// An extensible header's channel mask for the channel count an edit gave:
// front centre for one channel, front left and right for two, none named
// for any other count.
TEST(NativeWriter, AChangedChannelCountGetsItsChannelMask)
{
    // The stored pair describes the file as read, the other pair the edited buffer and the mask
    // expected for it. In each row the count changes, since an equal count would keep the stored
    // mask.
    const struct {
        uint16_t storedChannels;
        uint32_t storedMask;
        int64_t channels;
        uint32_t mask;
    } cases[] = {
        {2, 0x3, 1, 0x4},
        {1, 0x4, 2, 0x3},
        {1, 0x4, 3, 0x0},
        {3, 0x7, 2, 0x3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.storedChannels) + " channels to " + std::to_string(c.channels));
        AudioFileContents contents = readOrFail(riff({chunk("fmt ", fmtExtensible(c.storedChannels, 48000, 2, 16,
            c.storedMask)), chunk("data", zeros(4 * 2 * c.storedChannels))}));
        contents.buffer = ramp(4, c.channels, 48000);
        const AudioFileContents written = readOrFail(AudioFileCodec::writeWAVData(contents));
        EXPECT_EQ(written.buffer.channels, c.channels);
        EXPECT_EQ(loadU32(written.chunks[0].data.data() + 20, false), c.mask);
    }
}

TEST(NativeWriter, PlainFormatChunkIsNeverExtendedAndShortOnesAreLeftAlone)
{
    // The stored rate 12345 disagrees with the buffer's 22050 to show which fields are patched:
    // the rate field stays, while the byte rate becomes 22050 * 4 = 88200 from the buffer. The
    // second "fmt " and the "fact" are too short to hold the fields the writer would patch.
    const AudioFileContents c = wavContents(ramp(3, 2, 22050),
        {{"fmt ", fmt(1, 1, 12345, 2), {}}, {"fmt ", bytes({1, 0, 1}), {}}, {"fact", bytes({9, 9}), {}}, {"data", {}, {}}});
    const ByteString written = AudioFileCodec::writeWAVData(c);
    const AudioFileContents back = readOrFail(written);
    ASSERT_EQ(back.chunks[0].data.size(), 16u);
    EXPECT_EQ(loadU32(back.chunks[0].data.data() + 4, false), 12345u);
    EXPECT_EQ(loadU32(back.chunks[0].data.data() + 8, false), 22050u * 4);
    EXPECT_EQ(back.chunks[1].data, bytes({1, 0, 1})); // too short to patch
    EXPECT_EQ(back.chunks[2].data, bytes({9, 9}));
    EXPECT_EQ(back.buffer.frameCount(), 3);
}

TEST(NativeWriter, PositionFieldsFollowTheTable)
{
    const ByteString wav = riff({chunk("fmt ", fmt(1, 1, 8000, 2)), chunk("cue ", cue({{1, 5000, 0}, {2, 6000, 0}})),
        chunk("smpl", smpl({{100, 199}})), chunk("data", pcm16(8000))});
    AudioFileContents c = readOrFail(wav);
    // The table lists the cue points first, then the loop's start and its end, raised from the
    // stored 199 to the exclusive 200. The new values below rely on this order.
    ASSERT_EQ(c.positions, (std::vector<int64_t>{5000, 6000, 100, 200}));
    // A negative position is stored as 0, and the loop end 7500 goes back to the inclusive 7499.
    c.positions = {4000, -20, 7000, 7500};
    c.chunks[1].fields.push_back({1000, 0, Field::Kind::frame(), false}); // beyond the payload: left alone
    const AudioFileContents back = readOrFail(AudioFileCodec::writeWAVData(c));
    EXPECT_EQ(back.positions, (std::vector<int64_t>{4000, 0, 7000, 7500}));
    // The end field is at 48: 36 header bytes, then 12 bytes into the first loop record.
    EXPECT_EQ(loadU32(back.chunks[2].data.data() + 48, false), 7499u); // inclusive end
}

TEST(NativeWriter, PatchedComputesEachKindAndLimitsTo32Bits)
{
    AudioFileChunk chunk{"test", zeros(24), {}};
    // A field gives its payload offset, its index in the position table, its kind and whether it
    // is big-endian. The last two must be skipped: four bytes at offset 22 would overrun the
    // 24-byte payload and spoil the field at 20, and index 7 is outside a table of four, so the
    // value at offset 0 must survive.
    chunk.fields = {{0, 0, Field::Kind::frame(), false}, {4, 0, Field::Kind::inclusiveEnd(), true},
        {8, 1, Field::Kind::length(0), false}, {12, 1, Field::Kind::length(9), false},
        {16, 2, Field::Kind::frame(), false}, {20, 3, Field::Kind::inclusiveEnd(), false},
        {22, 0, Field::Kind::frame(), false}, {0, 7, Field::Kind::frame(), false}};
    // The length from position 0 to position 1 is 1300 - 1000 = 300. Position 2 is 2^40, too large
    // for the field, and is stored as the largest 32-bit value.
    const ByteString p = AudioFileCodec::patched(chunk, {1000, 1300, int64_t(1) << 40, 0});
    EXPECT_EQ(loadU32(p.data(), false), 1000u);
    EXPECT_EQ(loadU32(p.data() + 4, true), 999u);
    EXPECT_EQ(loadU32(p.data() + 8, false), 300u);
    EXPECT_EQ(loadU32(p.data() + 12, false), 1300u); // from-index not in the table counts as 0
    EXPECT_EQ(loadU32(p.data() + 16, false), 0xFFFFFFFFu);
    EXPECT_EQ(loadU32(p.data() + 20, false), 0u); // -1 stored as 0
}

TEST(NativeWriter, AiffGetsItsFormTypeCommAndSoundData)
{
    // The 8 filler bytes before the sound make the reader honour the "SSND" offset: the 12 bytes
    // after them are 2 stereo frames of 3-byte samples.
    const ByteString aifc = aiffForm("AIFC", {chunk("FVER", u32(0xA2805140, true), true),
                                                 chunk("COMM", comm(2, 2, 24, rate(96000), "in24"), true),
                                                 chunk("SSND", ssnd(zeros(12), 8), true)});
    AudioFileContents c = readOrFail(aifc);
    c.buffer = ramp(3, 1, 96000);
    const ByteString written = AudioFileCodec::writeAIFFData(c);
    EXPECT_EQ(ByteString(written.begin() + 8, written.begin() + 12), text("AIFC"));
    const AudioFileContents back = readOrFail(written);
    EXPECT_EQ(back.chunks[0], c.chunks[0]); // FVER
    EXPECT_EQ(loadU16(back.chunks[1].data.data(), true), 1);
    EXPECT_EQ(loadU32(back.chunks[1].data.data() + 2, true), 3u);
    // The compression type at offset 18 must survive the patching of the channel and frame counts
    // before it, or the 24-bit samples would be described wrongly.
    EXPECT_EQ(ByteString(back.chunks[1].data.begin() + 18, back.chunks[1].data.begin() + 22), text("in24"));
    EXPECT_EQ(back.buffer, c.buffer);

    // The chunks still come from an AIFC file, so the form type must follow the container in the
    // format and not the chunk list.
    c.format.container = AudioContainer::aiff;
    const ByteString plain = AudioFileCodec::writeAIFFData(c);
    EXPECT_EQ(ByteString(plain.begin() + 8, plain.begin() + 12), text("AIFF"));
}

TEST(NativeWriter, NoChunksGiveTheBareHeader)
{
    // The buffer holds two frames, yet no audio is written: without a placeholder in the chunk
    // list it has no place in the file. The size 4 covers the form type alone.
    AudioFileContents c = wavContents(ramp(2, 1), {});
    EXPECT_EQ(AudioFileCodec::writeWAVData(c), cat({text("RIFF"), u32(4), text("WAVE")}));
    c.format.container = AudioContainer::aiff;
    EXPECT_EQ(AudioFileCodec::writeAIFFData(c), cat({text("FORM"), u32(4, true), text("AIFF")}));
}

TEST(NativeWriter, TheAudioIsWrittenOnceAndEmptyAudioLast)
{
    // Two audio placeholders (a file read with two "data" chunks): one copy.
    const AudioFileContents two = wavContents(ramp(4, 1),
        {{"fmt ", fmt(1, 1, 44100, 2), {}}, {"data", {}, {}}, {"LIST", text("INFO"), {}}, {"data", {}, {}}});
    // The audio takes the place of the first placeholder, and the second one disappears.
    EXPECT_EQ(chunkIDs(AudioFileCodec::writeWAVData(two), false), (std::vector<std::string>{"fmt ", "data", "LIST"}));

    // A "data" chunk of size 0 reads as audio running to the end of the file,
    // so empty audio must not come before other chunks.
    AudioFileContents empty = two;
    empty.buffer = AudioEditorBuffer(SampleVector{}, 1, 44100);
    const ByteString written = AudioFileCodec::writeWAVData(empty);
    // Unlike audio with frames, empty audio does not keep its placeholder's place: "LIST" moves
    // ahead of it.
    EXPECT_EQ(chunkIDs(written, false), (std::vector<std::string>{"fmt ", "LIST", "data"}));
    const AudioFileContents back = readOrFail(written);
    EXPECT_EQ(back.buffer.frameCount(), 0);
    EXPECT_EQ(findChunk(back, "LIST")->data, text("INFO"));
}

TEST(NativeWriter, RefusesWhatItCannotDescribe)
{
    struct Case {
        AudioFileContents contents;
        AudioFileError error;
    };
    // Each case starts from contents that could be written and spoils one fact, here by removing
    // the encoding.
    AudioFileContents platform = wavContents(ramp(2, 1), {{"data", {}, {}}});
    platform.format.encoding = std::nullopt;
    AudioFileContents fortyBit = wavContents(ramp(2, 1), {{"data", {}, {}}}, {Kind::int_, 5, 40, false, false});
    // One frame of 70000 channels, more than the 65535 that a 16-bit channel field can hold.
    const AudioEditorBuffer wide(SampleVector(70000, 0.0f), 70000, 44100);
    // The rate itself fits in 32 bits, but the byte rate for two 16-bit channels, 4000000000 * 4,
    // does not.
    const AudioEditorBuffer fast(SampleVector(2, 0.0f), 2, 4000000000);
    const Case cases[] = {
        {platform, AudioFileError::unsupported("no PCM encoding")},
        {fortyBit, AudioFileError::unsupported("40-bit")},
        {wavContents(wide, {{"data", {}, {}}}), AudioFileError::unsupported("70000 channels")},
        {wavContents(AudioEditorBuffer(SampleVector(40000, 0.0f), 40000, 8000), {{"data", {}, {}}}),
            AudioFileError::unsupported("40000 channels")}, // block align 80000 bytes
        {wavContents(fast, {{"data", {}, {}}}), AudioFileError::unsupported("4000000000 Hz")},
    };
    for (const Case& c : cases) {
        try {
            AudioFileCodec::writeWAVData(c.contents);
            ADD_FAILURE() << c.error.what();
        } catch (const AudioFileError& e) {
            // The whole error is compared, so a refusal for another reason, or with another
            // detail, fails as well.
            EXPECT_EQ(e, c.error);
        }
    }
    AudioFileContents aiff = wavContents(wide, {{"SSND", {}, {}}}, int16BE);
    aiff.format.container = AudioContainer::aiff;
    EXPECT_THROW(AudioFileCodec::writeAIFFData(aiff), AudioFileError);
}

TEST(NativeWriter, EncodeWavBuildsABareFile)
{
    const AudioEditorBuffer buffer(SampleVector{0.0f, -1.0f, 1.0f}, 1, 22050);
    // 8-bit WAV samples are unsigned around 0x80: 0 becomes 128, -1 becomes 0, and 1 would become
    // 256 and is limited to 255. The three bytes are an odd payload and get a pad byte.
    const ByteString u8 = AudioFileCodec::encodeWAV(buffer, {Kind::int_, 1, 8, false, false});
    EXPECT_EQ(u8, riff({chunk("fmt ", fmt(1, 1, 22050, 1)), chunk("data", bytes({0x80, 0x00, 0xFF}))}));

    // The encoding asks for big-endian samples, but RIFF data are little-endian, so the writer has
    // to override that flag. The values then return unchanged as 32-bit floats.
    const ByteString f32 = AudioFileCodec::encodeWAV(buffer, {Kind::float_, 4, 32, true, false});
    const AudioFileContents back = readOrFail(f32);
    EXPECT_EQ(loadU16(back.chunks[0].data.data(), false), 3); // format tag
    EXPECT_EQ(loadU16(back.chunks[0].data.data() + 14, false), 32);
    EXPECT_EQ(back.format.encoding, (AudioSampleEncoding{Kind::float_, 4, 32, false, false})); // written little-endian
    EXPECT_EQ(back.buffer, buffer);
}

// Past the 4 GB limit the writers throw instead of handing back an empty file
// that a caller could save. The buffer is only reserved address space: its
// samples are never touched, and the sizes are checked before any output is
// allocated.
TEST(NativeWriter, AudioPastFourGigabytesIsTooLarge)
{
    SampleVector samples;
    // The sample bytes come to (2^29 + 2) * 8 = 4294967312, which is 16 more than 2^32. The extra
    // two samples make one whole stereo frame.
    samples.resize((size_t(1) << 29) + 2); // 8-byte samples: just over 4 GB
    const AudioEditorBuffer huge(std::move(samples), 2, 44100);
    const AudioSampleEncoding f64{Kind::float_, 8, 64, false, false};
    EXPECT_EQ(([&] {
        try {
            AudioFileCodec::encodeWAV(huge, f64);
        } catch (const AudioFileError& e) {
            return e.kind();
        }
        // Reached when nothing was thrown; any kind other than `tooLarge` would do, as it makes
        // the comparison fail.
        return AudioFileError::Kind::unreadable;
    }()),
        AudioFileError::Kind::tooLarge);
    AudioFileContents aiff = wavContents(huge, {{"SSND", {}, {}}}, {Kind::float_, 8, 64, true, false});
    aiff.format.container = AudioContainer::aifc;
    EXPECT_THROW(AudioFileCodec::writeAIFFData(aiff), AudioFileError);
}

TEST(NativeWriter, AppendChunkPadsOddPayloadsAndShortIDs)
{
    // The byte already in `out` makes its total length odd at the end, so the test tells padding
    // by payload length from padding by output length. The size stays 3 without the pad byte, and
    // the short id is filled up with spaces.
    ByteString out = text("X");
    AudioFileCodec::appendChunk(out, "ab", text("odd"), true);
    EXPECT_EQ(out, cat({text("Xab  "), u32(3, true), text("odd"), bytes({0})}));
}

} // namespace
} // namespace zorv
