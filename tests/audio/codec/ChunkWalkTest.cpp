// The chunk walk that WAV and AIFF/AIFC share, on files whose writers broke
// the rules: an audio chunk of size 0, and a pad byte left out after an odd
// payload.
#include "audio/codec/AudioFileCodec.h"

#include "CodecTestFiles.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

using namespace test;

// The file the contents make, written in their own container.
ByteString writtenBack(const AudioFileContents& c)
{
    return c.format.container == AudioContainer::wav ? AudioFileCodec::writeWAVData(c)
                                                     : AudioFileCodec::writeAIFFData(c);
}

// Mono 8-bit headers: a WAV "fmt ", an AIFF "COMM" and an AIFC "COMM"
// (uncompressed) announcing `frames`.
const ByteString fmt8 = chunk("fmt ", fmt(1, 1, 8000, 1));
ByteString comm8(uint32_t frames)
{
    return chunk("COMM", comm(1, frames, 8, rate(8000)), true);
}
ByteString aifcComm8(uint32_t frames)
{
    return chunk("COMM", comm(1, frames, 8, rate(8000), "NONE"), true);
}

// A chunk that follows the audio, for each container.
const ByteString infoPayload = cat({text("INFO"), chunk("ICMT", text("empty audio"))});
const ByteString info = chunk("LIST", infoPayload);
const ByteString annoPayload = text("empty audio!");
const ByteString anno = chunk("ANNO", annoPayload, true);

// A finished file with empty audio stores its audio chunk ("data", "SSND")
// with size 0 and goes on with well-formed chunks; only when what follows is
// no run of whole chunks (or the size is 0xFFFFFFFF) is it a stream that
// runs to the end.
TEST(ChunkWalk, EmptyAudioFollowedByChunksHasNoAudio)
{
    struct Case {
        const char* name;
        ByteString file;
        int64_t frames;
        // With no audio: the chunk after the audio chunk, kept as it is.
        std::string nextID;
        ByteString nextPayload;
    };
    const ByteString sound = bytes({0x01, 0x02, 0x03, 0xFD, 0xFE, 0xFF});
    const Case cases[] = {
        {"WAV: size 0, then a LIST", riff({fmt8, chunk("data", {}), info}), 0, "LIST", infoPayload},
        {"WAV: size 0, then two chunks", riff({fmt8, chunk("data", {}), info, chunk("junk", text("abc"))}), 0, "LIST",
            infoPayload},
        {"WAV: size 0, then a header whose chunk overruns the end",
            riff({fmt8, chunk("data", cat({text("LIST"), u32(9), text("INFO")}), false, 0u)}), 12, {}, {}},
        {"WAV: size 0, then a chunk and stray bytes", riff({fmt8, chunk("data", cat({info, text("zz")}), false, 0u)}),
            int64_t(info.size()) + 2, {}, {}},
        {"WAV: size 0xFFFFFFFF, then a LIST", riff({fmt8, chunk("data", info, false, 0xFFFFFFFFu)}),
            int64_t(info.size()), {}, {}},
        // The sound data of "SSND" follow its offset and block size fields.
        {"AIFF: size 0, then an ANNO", aiffForm("AIFF", {comm8(100), chunk("SSND", {}, true), anno}), 0, "ANNO",
            annoPayload},
        {"AIFC: size 0, then two chunks",
            aiffForm("AIFC", {aifcComm8(100), chunk("SSND", {}, true), anno, chunk("NAME", text("abc"), true)}), 0,
            "ANNO", annoPayload},
        {"AIFF: size 0, the sound data running to the end",
            aiffForm("AIFF", {comm8(100), chunk("SSND", ssnd(sound), true, 0u)}), int64_t(sound.size()), {}, {}},
        {"AIFC: size 0xFFFFFFFF, then an ANNO",
            aiffForm("AIFC", {aifcComm8(100), chunk("SSND", cat({ssnd({}), anno}), true, 0xFFFFFFFFu)}),
            int64_t(anno.size()), {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const AudioFileContents c = readOrFail(k.file);
        EXPECT_EQ(c.buffer.frameCount(), k.frames);
        if (k.frames > 0)
            continue;
        const AudioFileChunk* next = findChunk(c, k.nextID);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->data, k.nextPayload);
        // Written back and read again: still no audio, the chunk as it was.
        const AudioFileContents back = readOrFail(writtenBack(c));
        EXPECT_EQ(back.buffer.frameCount(), 0);
        ASSERT_TRUE(findChunk(back, k.nextID));
        EXPECT_EQ(findChunk(back, k.nextID)->data, k.nextPayload);
    }
}

// A writer that left out the pad byte after an odd payload: the next chunk is
// found where it starts, keeps its identifier and bytes, and is written back
// after a pad byte.
TEST(ChunkWalk, OddChunkWithoutItsPadByteKeepsTheNextChunk)
{
    ByteString audio;
    for (uint8_t v = 0x70; v < 0x85; ++v)
        audio.push_back(v); // 21 frames of 8-bit audio: an odd payload, and odd after the SSND header too
    struct Case {
        const char* name;
        ByteString unpadded, padded;
        float lastSample;
        std::string nextID;
        ByteString nextPayload;
    };
    // 8-bit WAV samples are unsigned, 8-bit AIFF samples signed.
    const float lastWav = float(0x84 - 0x80) / 128;
    const float lastAiff = float(int8_t(0x84)) / 128;
    const Case cases[] = {
        {"WAV: after the audio", riff({fmt8, chunk("data", audio, false, std::nullopt, false), info}),
            riff({fmt8, chunk("data", audio), info}), lastWav, "LIST", infoPayload},
        {"WAV: before the audio",
            riff({fmt8, chunk("junk", text("abc"), false, std::nullopt, false), chunk("data", audio), info}),
            riff({fmt8, chunk("junk", text("abc")), chunk("data", audio), info}), lastWav, "LIST", infoPayload},
        {"AIFF: after the audio",
            aiffForm("AIFF", {comm8(21), chunk("SSND", ssnd(audio), true, std::nullopt, false), anno}),
            aiffForm("AIFF", {comm8(21), chunk("SSND", ssnd(audio), true), anno}), lastAiff, "ANNO", annoPayload},
        {"AIFC: before the audio",
            aiffForm("AIFC", {aifcComm8(21), chunk("NAME", text("abc"), true, std::nullopt, false),
                                 chunk("SSND", ssnd(audio), true), anno}),
            aiffForm("AIFC", {aifcComm8(21), chunk("NAME", text("abc"), true), chunk("SSND", ssnd(audio), true), anno}),
            lastAiff, "ANNO", annoPayload},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const AudioFileContents c = readOrFail(k.unpadded);
        ASSERT_EQ(c.buffer.frameCount(), 21);
        EXPECT_EQ(c.buffer.sample(20, 0), k.lastSample);
        const AudioFileChunk* next = findChunk(c, k.nextID);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->data, k.nextPayload);
        EXPECT_EQ(c.chunks.back().id, k.nextID);
        EXPECT_EQ(writtenBack(c), k.padded);
    }
}

} // namespace
} // namespace zorv
