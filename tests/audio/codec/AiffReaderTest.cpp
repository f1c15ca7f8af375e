/*
 * Builds small AIFF and AIFC files in memory and checks what the native reader makes of them.
 * Helpers assemble the chunks, with COMM describing the format and SSND holding the sound, and the
 * result is read back as format, samples, positions, loop and chunk list. Three outcomes are kept
 * apart: contents for a file the reader handles, an empty optional for an encoding it leaves to
 * another reader, and an AudioFileError for a damaged COMM chunk.
 */
#include "audio/codec/AudioFileCodec.h"

#include "CodecTestFiles.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

using namespace test;
using Field = AudioFilePositionField;
using Kind = AudioSampleEncoding::Kind;

// A well-formed 16-bit stereo file with the extra chunks placed between COMM and SSND. The sample
// count is 2 * frames, so COMM and the sound data agree and a test can vary the rate or the extra
// chunks alone.
ByteString stereoAiff(int64_t frames, std::vector<ByteString> extra = {}, Extended80 rateField = rate(44100))
{
    std::vector<ByteString> chunks{chunk("COMM", comm(2, uint32_t(frames), 16, rateField), true)};
    chunks.insert(chunks.end(), extra.begin(), extra.end());
    chunks.push_back(chunk("SSND", ssnd(pcm16(2 * frames, true)), true));
    return aiffForm("AIFF", chunks);
}

TEST(AiffReader, ReadsFormatAudioAndChunks)
{
    // The SSND chunk carries an offset of 3, so its first sample does not directly follow the
    // chunk's own header fields. Six samples over two channels match the 3 frames announced in
    // COMM.
    const ByteString file = aiffForm("AIFF", {chunk("FVER", u32(0xA2805140, true), true),
                                                 chunk("COMM", comm(2, 3, 16, rate(44100)), true),
                                                 chunk("SSND", ssnd(pcm16(6, true), 3), true)});
    const AudioFileContents c = readOrFail(file);
    EXPECT_EQ(c.format, (AudioFileFormat{AudioContainer::aiff, AudioSampleEncoding{Kind::int_, 2, 16, true, false}, 44100.0,
                            "AIFF", "16-bit", "aiff"}));
    EXPECT_EQ(c.buffer.sampleRate, 44100);
    ASSERT_EQ(c.buffer.frameCount(), 3);
    EXPECT_EQ(c.buffer.sample(0, 0), 1.0f / 32768.0f); // the sound data start after the SSND offset
    EXPECT_EQ(c.buffer.sample(2, 1), 6.0f / 32768.0f);
    ASSERT_EQ(c.chunks.size(), 3u);
    // The sound chunk keeps its place in the chunk list but carries no bytes there, as its content
    // is already in the buffer.
    EXPECT_EQ(c.chunks[2], (AudioFileChunk{"SSND", {}, {}}));
}

TEST(AiffReader, FramesAreTheSmallerOfCommAndTheSoundData)
{
    EXPECT_EQ(readOrFail(aiffForm("AIFF", {chunk("COMM", comm(1, 2, 16, rate(8000)), true),
                                              chunk("SSND", ssnd(pcm16(5, true)), true)}))
                  .buffer.frameCount(),
        2);
    // COMM promises a billion frames: only what is there is decoded.
    EXPECT_EQ(readOrFail(aiffForm("AIFF", {chunk("COMM", comm(1, 1000000000, 16, rate(8000)), true),
                                              chunk("SSND", ssnd(pcm16(5, true)), true)}))
                  .buffer.frameCount(),
        5);
    // An offset past the sound data leaves no frames.
    EXPECT_EQ(readOrFail(aiffForm("AIFF", {chunk("COMM", comm(1, 4, 16, rate(8000)), true),
                                              chunk("SSND", cat({u32(0xFFFFFFF0, true), u32(0), pcm16(4, true)}), true)}))
                  .buffer.frameCount(),
        0);
}

TEST(AiffReader, WithoutSoundDataTheFileHasNoFrames)
{
    // A missing SSND chunk is not an error: the channel count still comes from COMM, and the 100
    // announced frames count for nothing.
    const AudioFileContents c = readOrFail(aiffForm("AIFF", {chunk("COMM", comm(1, 100, 16, rate(8000)), true)}));
    EXPECT_EQ(c.buffer.frameCount(), 0);
    EXPECT_EQ(c.buffer.channels, 1);
}

TEST(AiffReader, EightBitAiffIsSigned)
{
    // Read as signed, 0x80 is -128, which gives -128 / 128 = -1. Unsigned reading, as in 8-bit
    // WAV, would put silence at 0x80 instead.
    const ByteString file = aiffForm("AIFF", {chunk("COMM", comm(1, 2, 8, rate(8000)), true),
                                                 chunk("SSND", ssnd(bytes({0x00, 0x80})), true)});
    const AudioFileContents c = readOrFail(file);
    EXPECT_EQ(c.buffer.sample(0, 0), 0.0f);
    EXPECT_EQ(c.buffer.sample(1, 0), -1.0f);
}

TEST(AiffReader, RatesKeepTheirFractionAndRoundForTheBuffer)
{
    const AudioFileContents whole = readOrFail(stereoAiff(1));
    EXPECT_EQ(whole.format.sampleRate, 44100.0);
    EXPECT_EQ(whole.buffer.sampleRate, 44100);
    // The mantissa 0xAC45 is 44101, so the rate is 44101 / 2^15 * 2^14 = 22050.5. The format keeps
    // the fraction, while the buffer's integer rate rounds up to 22051.
    const AudioFileContents fraction = readOrFail(stereoAiff(1, {}, Extended80{16383 + 14, 0xAC45000000000000ull}));
    EXPECT_EQ(fraction.format.sampleRate, 22050.5);
    EXPECT_EQ(fraction.buffer.sampleRate, 22051);
    // Rounding 0.375 would give a rate of 0, so the buffer's rate is held at 1 or more.
    const AudioFileContents slow = readOrFail(stereoAiff(1, {}, Extended80{16383 - 2, 0xC000000000000000ull})); // 0.375 Hz
    EXPECT_EQ(slow.buffer.sampleRate, 1);
}

TEST(AiffReader, AifcCompressionTypes)
{
    struct Case {
        const char* type;
        // Bit depth as written in COMM. For the types with a fixed width it is ignored: in24 is
        // read as 24 bits although its row says 16, and FL32 as 32 bits although its row says 1.
        int16_t commBits;
        AudioSampleEncoding encoding;
        ByteString oneSample;
        float value;
    };
    // Each sample decodes to plus or minus one half, which is exact in binary and allows
    // comparison without tolerance. For NONE the big-endian bytes C0 00 are -16384, and -16384 /
    // 32768 = -0.5; sowt stores the same value with its bytes swapped. The 12-bit row sits in the
    // high bits of a 2-byte container, so 0x4000 is still scaled by 32768.
    const Case cases[] = {
        {"NONE", 16, {Kind::int_, 2, 16, true, false}, bytes({0xC0, 0x00}), -0.5f},
        {"twos", 12, {Kind::int_, 2, 12, true, false}, bytes({0x40, 0x00}), 0.5f},
        {"sowt", 16, {Kind::int_, 2, 16, false, false}, bytes({0x00, 0xC0}), -0.5f},
        {"in24", 16, {Kind::int_, 3, 24, true, false}, bytes({0x40, 0x00, 0x00}), 0.5f},
        {"in32", 8, {Kind::int_, 4, 32, true, false}, bytes({0xC0, 0, 0, 0}), -0.5f},
        {"fl32", 32, {Kind::float_, 4, 32, true, false}, bytes({0x3F, 0x00, 0, 0}), 0.5f},
        {"FL32", 1, {Kind::float_, 4, 32, true, false}, bytes({0xBF, 0x00, 0, 0}), -0.5f},
        {"fl64", 64, {Kind::float_, 8, 64, true, false}, bytes({0x3F, 0xE0, 0, 0, 0, 0, 0, 0}), 0.5f},
        {"FL64", 64, {Kind::float_, 8, 64, true, false}, bytes({0xBF, 0xE0, 0, 0, 0, 0, 0, 0}), -0.5f},
    };
    for (const Case& k : cases) {
        const ByteString file = aiffForm("AIFC", {chunk("COMM", comm(1, 1, k.commBits, rate(8000), k.type), true),
                                                     chunk("SSND", ssnd(k.oneSample), true)});
        const AudioFileContents c = readOrFail(file);
        EXPECT_EQ(c.format.container, AudioContainer::aifc) << k.type;
        EXPECT_EQ(c.format.typeName, "AIFC");
        EXPECT_EQ(c.format.encoding, k.encoding) << k.type;
        ASSERT_EQ(c.buffer.frameCount(), 1) << k.type;
        EXPECT_EQ(c.buffer.sample(0, 0), k.value) << k.type;
    }
}

TEST(AiffReader, EncodingsForThePlatformReaderAnswerNothing)
{
    // Besides a compressed type and a FORM of another kind, these are integers of 40 and 33 bits,
    // which need 5 bytes per sample. They must come back as an empty optional, because an
    // exception would report the file as damaged.
    const ByteString cases[] = {
        aiffForm("AIFC", {chunk("COMM", comm(1, 1, 16, rate(8000), "ulaw"), true), chunk("SSND", ssnd(zeros(2)), true)}),
        aiffForm("AIFC", {chunk("COMM", comm(1, 1, 40, rate(8000), "NONE"), true), chunk("SSND", ssnd(zeros(5)), true)}),
        aiffForm("AIFF", {chunk("COMM", comm(1, 1, 33, rate(8000)), true), chunk("SSND", ssnd(zeros(5)), true)}),
        cat({text("FORM"), u32(4, true), text("8SVX")}),
    };
    for (const ByteString& file : cases)
        EXPECT_FALSE(AudioFileCodec::readNative(file).has_value());
}

TEST(AiffReader, DamagedCommChunksFailWithTheReason)
{
    // Wraps the COMM payload under test in an otherwise complete file, so that a failure can only
    // stem from that payload.
    const auto withComm = [](const ByteString& payload, const char* form = "AIFF") {
        return aiffForm(form, {chunk("COMM", payload, true), chunk("SSND", ssnd(zeros(4)), true)});
    };
    ByteString shortComm = comm(1, 1, 16, rate(8000));
    // A plain COMM payload has 2 + 4 + 2 + 10 = 18 bytes for channels, frames, bits and rate. One
    // byte less and the chunk is treated as if it were absent.
    shortComm.resize(17);
    struct Case {
        ByteString file;
        std::string detail;
    };
    const Case cases[] = {
        {aiffForm("AIFF", {chunk("SSND", ssnd(zeros(4)), true)}), "no COMM chunk"},
        {withComm(shortComm), "no COMM chunk"},
        {withComm(comm(1, 1, 16, Extended80{0, 0})), "bad COMM chunk"},
        {withComm(comm(0, 1, 16, rate(8000))), "bad COMM chunk"},
        {withComm(comm(1, 1, 16, Extended80{0x8000 | 16396, 0xFA00000000000000ull})), "bad COMM chunk"}, // -8000 Hz
        {withComm(comm(1, 1, 16, Extended80{0x7FFF, 0x8000000000000000ull})), "bad COMM chunk"},          // infinite
        {withComm(comm(1, 1, 16, Extended80{16383 + 70, 0x8000000000000000ull})), "bad COMM chunk"},      // 2^70 Hz
        {withComm(comm(1, 1, 0, rate(8000))), "bad COMM chunk"},
        {withComm(comm(1, 1, -16, rate(8000))), "bad COMM chunk"},
        {withComm(comm(1, 1, 16, rate(8000)), "AIFC"), "bad AIFC COMM chunk"},
    };
    for (const Case& c : cases) {
        try {
            AudioFileCodec::readNative(c.file);
            // Without this line a read that succeeds would pass the test unnoticed.
            ADD_FAILURE() << "no error for " << c.detail;
        } catch (const AudioFileError& e) {
            EXPECT_EQ(e, AudioFileError::unreadable(c.detail));
        }
    }
}

TEST(AiffReader, MarkersAndTheSustainLoop)
{
    // The last marker lies beyond the 50000 frames of the file and is clamped to its end.
    const ByteString markers = mark({{1, 0, "Loop Start"}, {2, 44100, "Loop End"}, {5, 99999, "odd"}});
    const AudioFileContents c = readOrFail(stereoAiff(50000, {chunk("MARK", markers, true), chunk("INST", inst(1, 2), true)}));
    EXPECT_EQ(c.positions, (std::vector<int64_t>{0, 44100, 50000}));
    // The loop refers to markers by their index in the positions, not by the ids 1 and 2 used in
    // the file.
    EXPECT_EQ(c.loop, (AudioFileLoop{0, 1}));
    // Entries are 7 bytes plus the name, padded to an even length.
    EXPECT_EQ(findChunk(c, "MARK")->fields, (std::vector<Field>{{4, 0, Field::Kind::frame(), true},
                                                {22, 1, Field::Kind::frame(), true},
                                                {38, 2, Field::Kind::frame(), true}}));
    // INST names its markers by id and holds no frame positions, so it has no fields to list.
    EXPECT_TRUE(findChunk(c, "INST")->fields.empty());
}

TEST(AiffReader, SustainLoopNeedsAPlayModeAndAnOrderedPairOfKnownMarkers)
{
    const ByteString markers = mark({{1, 100, ""}, {2, 200, ""}, {1, 300, ""}}); // id 1 again: the later one counts
    struct Case {
        ByteString instPayload;
        std::optional<AudioFileLoop> loop;
    };
    ByteString shortInst = inst(1, 2);
    shortInst.resize(19);
    // The later entry for id 1 wins, so inst(2, 1) runs from 200 to 300, which are indices 1 and
    // 2. The other rows with a full payload fail for one reason each: the wrong order, a play mode
    // of 0, or the unknown id 9.
    const Case cases[] = {
        {inst(2, 1), AudioFileLoop{1, 2}},
        {inst(1, 2), std::nullopt}, // 300 is not below 200
        {inst(2, 1, 0), std::nullopt},
        {inst(2, 9), std::nullopt},
        {shortInst, std::nullopt},
    };
    for (const Case& k : cases) {
        const AudioFileContents c = readOrFail(stereoAiff(1000, {chunk("MARK", markers, true), chunk("INST", k.instPayload, true)}));
        // The positions do not depend on the loop: all three markers are listed, even the one
        // whose id is used again.
        EXPECT_EQ(c.positions, (std::vector<int64_t>{100, 200, 300}));
        EXPECT_EQ(c.loop, k.loop);
    }
}

TEST(AiffReader, MarkersThatDoNotFitAreKeptAsBytes)
{
    ByteString markers = mark({{1, 10, "a"}, {2, 20, "bb"}});
    // The count is a big-endian 16-bit number, so its low byte is at index 1.
    markers[1] = 9; // claims nine markers
    // The payload shrinks from 20 to 16 bytes. The second entry starts at byte 10, so its id and
    // position survive but its name is cut off, and the incomplete entry is dropped.
    markers.resize(markers.size() - 4);
    const AudioFileContents c = readOrFail(stereoAiff(100, {chunk("MARK", markers, true)}));
    EXPECT_EQ(c.positions, (std::vector<int64_t>{10}));
    // The chunk keeps its payload byte for byte, including the wrong count and the part that gave
    // no marker.
    EXPECT_EQ(findChunk(c, "MARK")->data, markers);
}

} // namespace
} // namespace zorv
