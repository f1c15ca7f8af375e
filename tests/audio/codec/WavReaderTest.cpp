/*
 * Reads WAV files built in memory and checks the format, samples, chunks, positions and loop that
 * come back. Reading has three outcomes: contents, an empty result for files left to the platform
 * reader, and an AudioFileError for damaged ones. Positions from cue, sampler and label chunks go
 * into one list, and a chunk's fields tie byte offsets in its payload to entries of that list. Two
 * tests also write the contents out again to check that untouched bytes survive.
 */
#include "audio/codec/AudioFileCodec.h"

#include "CodecTestFiles.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

using namespace test;
using Field = AudioFilePositionField;

// A mono 16-bit WAV of `frames` frames with the given extra chunks before "data".
ByteString monoWav(int64_t frames, std::vector<ByteString> extra = {})
{
    std::vector<ByteString> chunks{chunk("fmt ", fmt(1, 1, 44100, 2))};
    chunks.insert(chunks.end(), extra.begin(), extra.end());
    // With the audio last, cue and sampler chunks come before the frame count that their positions
    // are clamped to is known. Extra chunks start at index 1 of the contents.
    chunks.push_back(chunk("data", pcm16(frames)));
    return riff(chunks);
}

TEST(WavReader, ReadsFormatAudioAndChunksInFileOrder)
{
    const ByteString file = riff({chunk("fmt ", fmt(1, 2, 48000, 2)), chunk("junk", text("abc")),
        chunk("data", pcm16(6)), chunk("LIST", cat({text("INFO"), chunk("ICMT", text("hi"))}))});
    const AudioFileContents c = readOrFail(file);
    EXPECT_EQ(c.format, (AudioFileFormat{AudioContainer::wav, AudioSampleEncoding{AudioSampleEncoding::Kind::int_, 2, 16, false, false},
                            48000.0, "WAV", "16-bit", "wav"}));
    EXPECT_EQ(c.buffer.channels, 2);
    EXPECT_EQ(c.buffer.sampleRate, 48000);
    ASSERT_EQ(c.buffer.frameCount(), 3);
    // Frame 2, channel 1 is interleaved index 2 * 2 + 1 = 5, the sixth sample, whose stored value
    // is 6.
    EXPECT_EQ(c.buffer.sample(2, 1), 6.0f / 32768.0f);
    ASSERT_EQ(c.chunks.size(), 4u);
    EXPECT_EQ(c.chunks[1], (AudioFileChunk{"junk", text("abc"), {}})); // odd payload without its pad byte
    EXPECT_EQ(c.chunks[2], (AudioFileChunk{"data", {}, {}}));          // a placeholder, not the audio
    EXPECT_EQ(c.chunks[3].id, "LIST");                                 // found after the pad byte
    EXPECT_FALSE(c.loop);
    EXPECT_TRUE(c.positions.empty());
}

TEST(WavReader, UnfinishedAudioChunkRunsToTheEndOfTheFile)
{
    // Neither size is taken literally: 0 would give no audio, yet the 5 frames present must come
    // back.
    for (uint32_t declared : {0u, 0xFFFFFFFFu}) {
        const ByteString file = riff({chunk("fmt ", fmt(1, 1, 8000, 2)), chunk("data", pcm16(5), false, declared)});
        EXPECT_EQ(readOrFail(file).buffer.frameCount(), 5) << declared;
    }
}

// Sizes that promise more than the file holds never size an allocation: only
// whole frames that are there are decoded.
TEST(WavReader, DeclaredSizesPastTheEndKeepWhatIsThere)
{
    // A frame takes 2 channels * 3 bytes = 6. Of the 24 + 5 = 29 bytes present, 29 / 6 gives 4
    // whole frames, and the 5 bytes left over are not decoded.
    const ByteString truncated = riff({chunk("fmt ", fmt(1, 2, 8000, 3)),
        chunk("data", zeros(3 * 2 * 4 + 5), false, 0x7FFFFFF0u, false)});
    const AudioFileContents c = readOrFail(truncated);
    EXPECT_EQ(c.buffer.frameCount(), 4);
    EXPECT_EQ(c.buffer.sampleCount(), 8);

    // A truncated last chunk after the audio keeps its bytes.
    ByteString file = cat({monoWav(2), text("LIST"), u32(1000), text("INFOab")});
    const AudioFileContents t = readOrFail(file);
    ASSERT_EQ(t.chunks.size(), 3u);
    EXPECT_EQ(t.chunks[2].data, text("INFOab"));
}

TEST(WavReader, EightBitWavIsUnsigned)
{
    const ByteString file = riff({chunk("fmt ", fmt(1, 1, 22050, 1)), chunk("data", bytes({0x80, 0x00, 0xFF}))});
    const AudioFileContents c = readOrFail(file);
    EXPECT_TRUE(c.format.encoding->unsigned8);
    EXPECT_EQ(c.buffer.sample(0, 0), 0.0f);
    EXPECT_EQ(c.buffer.sample(1, 0), -1.0f);
    EXPECT_EQ(c.buffer.sample(2, 0), 127.0f / 128.0f);
}

TEST(WavReader, ExtensibleHeaderGivesValidBitsAndSubFormat)
{
    // The 4-byte container sets the frame count, 16 / (2 * 4) = 2, while the description follows
    // the 24 valid bits.
    const ByteString file = riff({chunk("fmt ", fmtExtensible(2, 96000, 4, 24, 3)), chunk("data", zeros(16))});
    const AudioFileContents c = readOrFail(file);
    EXPECT_EQ(c.format.encoding, (AudioSampleEncoding{AudioSampleEncoding::Kind::int_, 4, 24, false, false}));
    EXPECT_EQ(c.format.bitsDescription, "24-bit");
    EXPECT_EQ(c.buffer.frameCount(), 2);

    const ByteString floats = riff({chunk("fmt ", fmtExtensible(1, 44100, 4, 0, 4, 3)), chunk("data", zeros(8))});
    EXPECT_EQ(readOrFail(floats).format.bitsDescription, "32-bit float");
}

TEST(WavReader, FormatsForThePlatformReaderAnswerNothing)
{
    const ByteString cases[] = {
        riff({chunk("fmt ", fmt(2, 1, 8000, 1, 4)), chunk("data", zeros(8))}),   // ADPCM
        riff({chunk("fmt ", fmt(6, 1, 8000, 1)), chunk("data", zeros(8))}),      // A-law
        riff({chunk("fmt ", fmt(1, 1, 8000, 5)), chunk("data", zeros(10))}),     // 40-bit integers
        riff({chunk("fmt ", fmt(3, 1, 8000, 2)), chunk("data", zeros(8))}),      // 16-bit floats
        riff({chunk("fmt ", fmt(0xFFFE, 1, 8000, 2)), chunk("data", zeros(8))}), // extensible, header cut short
        riff({chunk("fmt ", fmtExtensible(1, 8000, 2, 16, 4, 2)), chunk("data", zeros(8))}),
        cat({text("RIFX"), u32(4), text("WAVE")}),
        cat({text("RIFF"), u32(4), text("AVI ")}),
        text("RIFF\0\0\0\0WAV"), // 11 bytes
        ByteString{},
    };
    // An exception would fail the test as well: a file that is merely not handled here must stay
    // distinct from a damaged one. Input under the 12 bytes of a RIFF/WAVE header counts as not
    // handled.
    for (const ByteString& file : cases)
        EXPECT_FALSE(AudioFileCodec::readNative(file).has_value());
}

TEST(WavReader, DamagedFilesFailWithTheReason)
{
    struct Case {
        ByteString file;
        std::string message;
    };
    const ByteString full = fmt(1, 1, 8000, 2);
    // The fixed part of a format chunk is 16 bytes; 14 leave out the bits per sample, and such a
    // chunk is reported as if there were none.
    const ByteString short14(full.begin(), full.begin() + 14);
    // The last case has the ADPCM tag and 0 channels. It must throw, so the channel count has to
    // be checked before the tag sends the file to the platform reader.
    const Case cases[] = {
        {riff({chunk("data", zeros(4))}), "The file could not be read: no format chunk."},
        {riff({chunk("fmt ", short14), chunk("data", zeros(4))}),
            "The file could not be read: no format chunk."},
        {riff({chunk("fmt ", fmt(1, 1, 8000, 2))}), "The file could not be read: no audio data."},
        {riff({chunk("fmt ", fmt(1, 0, 8000, 2)), chunk("data", zeros(4))}), "The file could not be read: bad format chunk."},
        {riff({chunk("fmt ", fmt(1, 1, 0, 2)), chunk("data", zeros(4))}), "The file could not be read: bad format chunk."},
        {riff({chunk("fmt ", fmt(2, 0, 8000, 2)), chunk("data", zeros(4))}), "The file could not be read: bad format chunk."},
    };
    for (const Case& c : cases) {
        try {
            AudioFileCodec::readNative(c.file);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const AudioFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Going by the second format chunk, the 8 audio bytes would hold one stereo 24-bit frame, not 4
// mono ones. That chunk is still kept in the contents.
TEST(WavReader, OnlyTheFirstFormatChunkCounts)
{
    const ByteString file = riff({chunk("fmt ", fmt(1, 1, 8000, 2)), chunk("fmt ", fmt(1, 2, 96000, 3)),
        chunk("data", pcm16(4))});
    const AudioFileContents c = readOrFail(file);
    EXPECT_EQ(c.buffer.channels, 1);
    EXPECT_EQ(c.buffer.frameCount(), 4);
    EXPECT_EQ(c.chunks.size(), 3u);
}

TEST(WavReader, CuePointsTieOnlyTheSlotsThatHoldTheChosenValue)
{
    const ByteString file = monoWav(2000, {chunk("cue ", cue({{1, 1000, 0}, {2, 1000, 500}, {3, 0, 0}, {4, 9000, 0}}))});
    const AudioFileContents c = readOrFail(file);
    EXPECT_EQ(c.positions, (std::vector<int64_t>{1000, 500, 0, 2000})); // clamped to the frame count
    const AudioFileChunk* cueChunk = findChunk(c, "cue ");
    ASSERT_NE(cueChunk, nullptr);
    // Records of 24 bytes follow a 4-byte count, with the position at +4 and the sample offset at
    // +20. A nonzero sample offset is chosen over the position: record 1 starts at 28 and gives
    // 500, tied to slot 48. Record 3 is tied by its stored 9000, though its position is clamped to
    // 2000. Tying an unused slot would let a moved point overwrite it.
    EXPECT_EQ(cueChunk->fields, (std::vector<Field>{
                                    {8, 0, Field::Kind::frame(), false},  // position slot of record 0
                                    {48, 1, Field::Kind::frame(), false}, // sample-offset slot of record 1
                                    {56, 2, Field::Kind::frame(), false}, // both slots of record 2
                                    {72, 2, Field::Kind::frame(), false},
                                    {80, 3, Field::Kind::frame(), false},
                                }));
}

TEST(WavReader, CueRecordsThatDoNotFitAreKeptAsBytes)
{
    ByteString payload = cue({{1, 10, 0}, {2, 20, 0}}, 5); // count 5, two records
    payload.resize(payload.size() - 3);                    // the second record cut short
    const AudioFileContents c = readOrFail(monoWav(100, {chunk("cue ", payload)}));
    // The payload is 4 + 2 * 24 - 3 = 49 bytes, and the second record would need bytes 28 to 51.
    // The bytes present limit the reading, not the count of 5.
    EXPECT_EQ(c.positions, (std::vector<int64_t>{10}));
    EXPECT_EQ(findChunk(c, "cue ")->data, payload);
}

// The file names the last frame of the loop and positions hold the frame after it, so 199 reads as
// 200. Adding 1 to 0xFFFFFFFF must not wrap to 0 in 32 bits; it clamps to 1000. There is a loop,
// given as two indexes into positions, when the clamped start lies before the clamped end.
TEST(WavReader, SamplerLoopEndIsStoredInclusive)
{
    struct Case {
        LoopRecord record;
        std::vector<int64_t> positions;
        std::optional<AudioFileLoop> loop;
    };
    const Case cases[] = {
        {{100, 199}, {100, 200}, AudioFileLoop{0, 1}},
        {{150, 150}, {150, 151}, AudioFileLoop{0, 1}}, // one frame
        {{300, 100}, {300, 101}, std::nullopt},         // end before start
        {{1000, 1200}, {1000, 1000}, std::nullopt},     // start at the end of the audio
        {{900, 0xFFFFFFFF}, {900, 1000}, AudioFileLoop{0, 1}},
    };
    for (const Case& k : cases) {
        const AudioFileContents c = readOrFail(monoWav(1000, {chunk("smpl", smpl({k.record}))}));
        EXPECT_EQ(c.positions, k.positions) << k.record.start;
        EXPECT_EQ(c.loop, k.loop) << k.record.start;
        // The first record follows a 36-byte header and holds its start at +8 and its end at +12.
        // Both stay tied even when there is no loop.
        EXPECT_EQ(findChunk(c, "smpl")->fields, (std::vector<Field>{{44, 0, Field::Kind::frame(), false},
                                                    {48, 1, Field::Kind::inclusiveEnd(), false}}));
    }
}

TEST(WavReader, OnlyTheFirstSamplerRecordIsTheLoop)
{
    // The first record reads as 50 to 41, which is no loop. The second, 10 to 20, would be one,
    // but it only adds positions.
    const AudioFileContents c = readOrFail(monoWav(1000, {chunk("smpl", smpl({{50, 40}, {10, 19}}))}));
    EXPECT_EQ(c.positions, (std::vector<int64_t>{50, 41, 10, 20}));
    EXPECT_FALSE(c.loop);
}

TEST(WavReader, LabelLengthEndsARegionAtItsCuePoint)
{
    const ByteString file = monoWav(5000, {chunk("cue ", cue({{7, 1000, 0}})), chunk("LIST", labelList(7, 300)),
                                              chunk("LIST", labelList(8, 50))}); // no cue point 8
    const AudioFileContents c = readOrFail(file);
    EXPECT_EQ(c.positions, (std::vector<int64_t>{1000, 1300}));
    // The length lies after the 4-byte list type, an 8-byte sub-chunk header and the 4-byte cue
    // identifier, at 16. It is relative to position 0, so the region ends at 1000 + 300 = 1300.
    EXPECT_EQ(c.chunks[2].fields, (std::vector<Field>{{4 + 12, 1, Field::Kind::length(0), false}}));
    EXPECT_TRUE(c.chunks[3].fields.empty());
    // Unmoved, the label's length is written back as it was.
    const AudioFileContents again = readOrFail(AudioFileCodec::writeWAVData(c));
    EXPECT_EQ(again.chunks[2].data, c.chunks[2].data);
}

TEST(WavReader, ChunkIdentifiersAreKeptByteForByte)
{
    const ByteString odd = cat({bytes({0xFF, 'a', 0xC3, 0x28}), u32(2), text("xy")});
    const ByteString file = riff({chunk("fmt ", fmt(1, 1, 8000, 2)), odd, chunk("data", pcm16(2))});
    const AudioFileContents c = readOrFail(file);
    // The literal is split because the hex escape would take the letter a as another digit. C3 28
    // is not valid UTF-8, so an identifier put through text conversion could come back changed.
    EXPECT_EQ(c.chunks[1].id, std::string("\xFF" "a\xC3(", 4));
    EXPECT_EQ(AudioFileCodec::writeWAVData(c), file);
}

} // namespace
} // namespace zorv
