// Loop and marker surgery on WAV and AIFF chunks, and the round trip through
// the writer and reader: the loop the editor stores is the loop read back.

#include "audio/codec/AudioFileLoopEditing.h"

#include "CodecTestFiles.h"
#include "support/Fixtures.h"

#include "audio/codec/MappedFile.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

using namespace test;
using AudioFileCodec::addingLoop;
using AudioFileCodec::editorPositions;
using AudioFileCodec::removingLoop;
using Field = AudioFilePositionField;

ByteString wavWith(const std::vector<ByteString>& chunks)
{
    std::vector<ByteString> all{chunk("fmt ", fmt(1, 1, 44100, 2))};
    all.insert(all.end(), chunks.begin(), chunks.end());
    all.push_back(chunk("data", pcm16(100)));
    return riff(all);
}

ByteString aiffWith(const std::vector<ByteString>& chunks)
{
    std::vector<ByteString> all{chunk("COMM", comm(1, 100, 16, rate(44100)), true)};
    all.insert(all.end(), chunks.begin(), chunks.end());
    all.push_back(chunk("SSND", ssnd(pcm16(100, true)), true));
    return aiffForm("AIFF", all);
}

// The contents written by the native writer and read again.
AudioFileContents reread(const AudioFileContents& c)
{
    const ByteString bytes = c.format.container == AudioContainer::wav ? AudioFileCodec::writeWAVData(c)
                                                                       : AudioFileCodec::writeAIFFData(c);
    return readOrFail(bytes);
}

std::optional<FrameRange> loopOf(const AudioFileContents& c)
{
    return editorPositions(c).loop;
}

TEST(AudioFileLoopEditing, EditorPositionsSplitMarkersFromTheLoop)
{
    AudioFileContents c;
    c.positions = {10, 20, 30, 40};
    EXPECT_EQ(editorPositions(c), (AudioFileCodec::EditorPositions{{10, 20, 30, 40}, std::nullopt}));
    c.loop = AudioFileLoop{1, 3};
    EXPECT_EQ(editorPositions(c), (AudioFileCodec::EditorPositions{{10, 30}, FrameRange{20, 40}}));
    c.loop = AudioFileLoop{1, 9}; // broken: treated as no loop rather than read out of range
    EXPECT_EQ(editorPositions(c).markers.size(), 4u);
    EXPECT_FALSE(editorPositions(c).loop);
}

TEST(AudioFileLoopEditing, RemovingTheOnlySamplerLoopKeepsCuesAndRenumbers)
{
    const AudioFileContents c = readOrFail(
        wavWith({chunk("cue ", cue({{1, 5, 5}, {2, 50, 50}})), chunk("smpl", smpl({{10, 19}})),
            chunk("LIST", labelList(2, 7))}));
    ASSERT_EQ(c.positions, (std::vector<int64_t>{5, 50, 10, 20, 57}));
    ASSERT_EQ(c.loop, (AudioFileLoop{2, 3}));
    const AudioFileContents r = removingLoop(c);
    EXPECT_FALSE(r.loop);
    EXPECT_EQ(r.positions, (std::vector<int64_t>{5, 50, 57}));
    const AudioFileChunk* s = findChunk(r, "smpl");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->data.size(), 36u);
    EXPECT_EQ(AudioFileCodec::readU32(s->data, 28, false), 0u);
    EXPECT_TRUE(s->fields.empty());
    // The label's end moved from index 4 to 2 and still measures from cue 2.
    const AudioFileChunk* list = findChunk(r, "LIST");
    ASSERT_EQ(list->fields.size(), 1u);
    EXPECT_EQ(list->fields[0].index, 2);
    EXPECT_EQ(list->fields[0].kind, Field::Kind::length(1));
    EXPECT_EQ(editorPositions(r).markers, (std::vector<int64_t>{5, 50, 57}));
    EXPECT_FALSE(reread(r).loop);
    EXPECT_EQ(removingLoop(r), r);
}

TEST(AudioFileLoopEditing, RemovingTheFirstOfTwoRecordsMovesTheSecondDown)
{
    const AudioFileContents c = readOrFail(wavWith({chunk("smpl", smpl({{10, 19}, {30, 39}}))}));
    const AudioFileContents r = removingLoop(c);
    const AudioFileChunk* s = findChunk(r, "smpl");
    EXPECT_EQ(AudioFileCodec::readU32(s->data, 28, false), 1u);
    EXPECT_EQ(s->fields, (std::vector<Field>{{44, 0, Field::Kind::frame(), false}, {48, 1, Field::Kind::inclusiveEnd(), false}}));
    EXPECT_EQ(r.positions, (std::vector<int64_t>{30, 40}));
    // The remaining record is the file's loop once it is read again.
    EXPECT_EQ(loopOf(reread(r)), (FrameRange{30, 40}));
}

TEST(AudioFileLoopEditing, RemovingAnAiffLoopCutsItsMarkersAndClearsTheirLinks)
{
    const ByteString comt = cat({u16(2, true), u32(0, true), u16(2, true), u16(3, true), text("abc"), bytes({0}),
        u32(0, true), u16(3, true), u16(0, true)});
    const AudioFileContents c = readOrFail(aiffWith({chunk("MARK", mark({{1, 10, "a"}, {2, 20, "bc"}, {3, 30, "d"}}), true),
        chunk("INST", inst(1, 2), true), chunk("COMT", comt, true)}));
    ASSERT_EQ(c.loop, (AudioFileLoop{0, 1}));
    const AudioFileContents r = removingLoop(c);
    const AudioFileChunk* m = findChunk(r, "MARK");
    EXPECT_EQ(AudioFileCodec::readU16(m->data, 0, true), 1);
    EXPECT_EQ(m->data.size(), 2u + 8u);
    EXPECT_EQ(m->fields, (std::vector<Field>{{4, 0, Field::Kind::frame(), true}}));
    EXPECT_EQ(r.positions, (std::vector<int64_t>{30}));
    const AudioFileChunk* i = findChunk(r, "INST");
    for (int64_t at : {8, 10, 12})
        EXPECT_EQ(AudioFileCodec::readU16(i->data, at, true), 0) << at;
    const AudioFileChunk* t = findChunk(r, "COMT");
    EXPECT_EQ(AudioFileCodec::readU16(t->data, 2 + 4, true), 0); // linked to marker 2: cleared
    EXPECT_EQ(AudioFileCodec::readU16(t->data, 2 + 12 + 4, true), 3); // marker 3 stays linked
    const AudioFileContents back = reread(r);
    EXPECT_FALSE(back.loop);
    EXPECT_EQ(back.positions, (std::vector<int64_t>{30}));
}

// The instrument's release loop goes with the markers it names, as the
// sustain loop does; one on other markers stays. Checked in the bytes the
// editor saves after removing the loop.
TEST(AudioFileLoopEditing, RemovingAnAiffLoopClearsAReleaseLoopOnItsMarkersOnly)
{
    // "INST" as AIFF lays it out: base note, detune, low and high note, low
    // and high velocity (a byte each), gain (2 bytes), then the sustain loop
    // and the release loop, each a play mode and its begin and end marker ids
    // (2 bytes each, big-endian).
    const auto instrument = [](uint16_t releaseBegin, uint16_t releaseEnd) {
        return cat({bytes({60, 0, 0, 127, 1, 127}), u16(0, true), u16(1, true), u16(1, true), u16(2, true),
            u16(1, true), u16(releaseBegin, true), u16(releaseEnd, true)});
    };
    struct Case {
        const char* name;
        uint16_t begin, end;
        ByteString releaseAfter;
    };
    const Case cases[] = {
        {"on the loop's markers", 1, 2, zeros(6)},
        {"ending on one of them", 3, 2, zeros(6)},
        {"on other markers", 3, 4, cat({u16(1, true), u16(3, true), u16(4, true)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioFileContents a = readOrFail(aiffWith({chunk("MARK", mark({{1, 10, ""}, {2, 20, ""}, {3, 30, ""},
            {4, 40, ""}}), true), chunk("INST", instrument(c.begin, c.end), true)}));
        ASSERT_EQ(a.loop, (AudioFileLoop{0, 1}));
        const auto written = chunkPayload(AudioFileCodec::writeAIFFData(removingLoop(a)), "INST", true);
        ASSERT_TRUE(written);
        ASSERT_EQ(written->size(), 20u);
        EXPECT_EQ(ByteString(written->begin() + 8, written->begin() + 14), zeros(6)); // the sustain loop
        EXPECT_EQ(ByteString(written->begin() + 14, written->end()), c.releaseAfter);
    }
}

TEST(AudioFileLoopEditing, AddingRefusesWhatItCannotStore)
{
    AudioFileContents c = readOrFail(wavWith({}));
    EXPECT_FALSE(addingLoop(c, {10, 10}));
    const auto once = addingLoop(c, {10, 20});
    ASSERT_TRUE(once);
    EXPECT_FALSE(addingLoop(*once, {30, 40}));
    c.format.container = AudioContainer::coreAudio;
    EXPECT_FALSE(addingLoop(c, {10, 20}));
}

TEST(AudioFileLoopEditing, AddingToAWavWithoutSamplerChunkAppendsOne)
{
    struct Case {
        int64_t rate;
        uint32_t period;
    };
    for (const Case k : {Case{44100, 22676}, Case{48000, 20833}, Case{96000, 10417}, Case{1, 1000000000}}) {
        AudioFileContents c = readOrFail(wavWith({}));
        c.buffer.sampleRate = k.rate;
        const auto a = addingLoop(c, {10, 20});
        ASSERT_TRUE(a);
        const AudioFileChunk& s = a->chunks.back();
        EXPECT_EQ(s.id, "smpl");
        ASSERT_EQ(s.data.size(), 60u);
        EXPECT_EQ(AudioFileCodec::readU32(s.data, 8, false), k.period) << k.rate;
        EXPECT_EQ(AudioFileCodec::readU32(s.data, 12, false), 60u);
        EXPECT_EQ(AudioFileCodec::readU32(s.data, 28, false), 1u);
        EXPECT_EQ(s.fields, (std::vector<Field>{{44, 0, Field::Kind::frame(), false}, {48, 1, Field::Kind::inclusiveEnd(), false}}));
    }
}

// A "smpl" chunk that keeps a record of its own (which the reader would take
// as the loop) gets the new record in front, and keeps the old one and its
// sampler data after it.
TEST(AudioFileLoopEditing, AddedSamplerLoopIsTheLoopReadBack)
{
    const ByteString extra = bytes({1, 2, 3, 4, 5, 6, 7, 8});
    // An empty first record is no loop, so the file has none, but the record stays.
    AudioFileContents c = readOrFail(wavWith({chunk("smpl", smpl({{5, 4}, {30, 39}}, extra))}));
    ASSERT_FALSE(c.loop);
    const auto a = addingLoop(c, {60, 80});
    ASSERT_TRUE(a);
    const AudioFileChunk* s = findChunk(*a, "smpl");
    EXPECT_EQ(AudioFileCodec::readU32(s->data, 28, false), 3u);
    EXPECT_EQ(s->data.size(), 36u + 3 * 24 + 8);
    EXPECT_EQ(ByteString(s->data.end() - 8, s->data.end()), extra);
    const AudioFileContents back = reread(*a);
    EXPECT_EQ(loopOf(back), (FrameRange{60, 80}));
    EXPECT_EQ(back.positions.size(), 6u); // all three records kept

    // Removing and adding again on a file with two loops: the new loop wins.
    const AudioFileContents two = readOrFail(wavWith({chunk("smpl", smpl({{10, 19}, {30, 39}}))}));
    const auto again = addingLoop(removingLoop(two), {50, 70});
    ASSERT_TRUE(again);
    EXPECT_EQ(loopOf(reread(*again)), (FrameRange{50, 70}));
}

TEST(AudioFileLoopEditing, AddingToAnAiffWithoutMarkersBuildsMarkAndInst)
{
    const AudioFileContents c = readOrFail(aiffWith({}));
    const auto a = addingLoop(c, {10, 20});
    ASSERT_TRUE(a);
    std::vector<std::string> ids;
    for (const auto& ch : a->chunks)
        ids.push_back(ch.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"COMM", "MARK", "INST", "SSND"}));
    const AudioFileChunk* m = findChunk(*a, "MARK");
    EXPECT_EQ(m->data.size(), 36u);
    EXPECT_EQ(m->fields, (std::vector<Field>{{4, 0, Field::Kind::frame(), true}, {22, 1, Field::Kind::frame(), true}}));
    EXPECT_EQ(findChunk(*a, "INST")->data, inst(1, 2));
    EXPECT_EQ(loopOf(reread(*a)), (FrameRange{10, 20}));
}

TEST(AudioFileLoopEditing, AddingToAnAiffWithMarkersKeepsThemAndTheInstrument)
{
    ByteString instrument = inst(0, 0, 0);
    instrument[6] = 0x12; // gain
    instrument[15] = 1; // release loop play mode
    const AudioFileContents c = readOrFail(
        aiffWith({chunk("MARK", mark({{7, 10, "x"}, {3, 40, "yz"}}), true), chunk("INST", instrument, true)}));
    const auto a = addingLoop(c, {50, 90});
    ASSERT_TRUE(a);
    const AudioFileChunk* m = findChunk(*a, "MARK");
    EXPECT_EQ(AudioFileCodec::readU16(m->data, 0, true), 4);
    const AudioFileChunk* i = findChunk(*a, "INST");
    EXPECT_EQ(AudioFileCodec::readU16(i->data, 8, true), 1);
    EXPECT_EQ(AudioFileCodec::readU16(i->data, 10, true), 8);
    EXPECT_EQ(AudioFileCodec::readU16(i->data, 12, true), 9);
    EXPECT_EQ(i->data[6], 0x12);
    EXPECT_EQ(i->data[15], 1);
    const AudioFileContents back = reread(*a);
    EXPECT_EQ(loopOf(back), (FrameRange{50, 90}));
    EXPECT_EQ(editorPositions(back).markers, (std::vector<int64_t>{10, 40}));
}

TEST(AudioFileLoopEditing, NewMarkerIdsStayWithin16BitsAndUnique)
{
    const AudioFileContents c = readOrFail(aiffWith({chunk("MARK", mark({{65535, 10, ""}, {1, 20, ""}}), true)}));
    const auto a = addingLoop(c, {30, 40});
    ASSERT_TRUE(a);
    const AudioFileChunk* i = findChunk(*a, "INST");
    EXPECT_EQ(AudioFileCodec::readU16(i->data, 10, true), 2);
    EXPECT_EQ(AudioFileCodec::readU16(i->data, 12, true), 3);
    EXPECT_EQ(loopOf(reread(*a)), (FrameRange{30, 40}));
}

TEST(AudioFileLoopEditing, MarkerChunks)
{
    const AudioFileChunk none = AudioFileCodec::markerChunk(0, true);
    EXPECT_EQ(none.id, "cue ");
    EXPECT_EQ(none.data, u32(0));
    EXPECT_TRUE(none.fields.empty());
    const AudioFileChunk wav = AudioFileCodec::markerChunk(2, true);
    EXPECT_EQ(wav.data.size(), 4u + 48);
    ASSERT_EQ(wav.fields.size(), 4u);
    EXPECT_EQ(wav.fields[2], (Field{28 + 4, 1, Field::Kind::frame(), false}));
    const AudioFileChunk aiff = AudioFileCodec::markerChunk(3, false);
    EXPECT_EQ(aiff.id, "MARK");
    EXPECT_EQ(aiff.data.size(), 26u);
    EXPECT_EQ(aiff.fields, (std::vector<Field>{{4, 0, Field::Kind::frame(), true}, {12, 1, Field::Kind::frame(), true},
                               {20, 2, Field::Kind::frame(), true}}));
}

// Every native fixture: a loop added, written and read back is the same loop;
// removed again, it is gone and the markers stay.
TEST(AudioFileLoopEditing, FixturesKeepTheLoopTheyWereGiven)
{
    for (const char* name : {"libsndfile-loop-cue-16bit-stereo.wav", "sox-16bit-6ch.wav", "sox-float32-stereo.wav",
             "sox-noise-24bit-stereo.wav", "sox-sine-16bit-mono.wav", "sox-u8-mono.wav", "sox-16bit-stereo.aiff",
             "sox-24bit-mono-96k.aif", "sox-float32-stereo.aifc"}) {
        SCOPED_TRACE(name);
        const MappedFile file(fixturePath(name));
        const AudioFileContents c = readOrFail(ByteString(file.bytes().begin(), file.bytes().end()));
        const std::vector<int64_t> markers = editorPositions(c).markers;
        const AudioFileContents bare = removingLoop(c);
        const FrameRange range{101, 1234};
        const auto added = addingLoop(bare, range);
        ASSERT_TRUE(added);
        const AudioFileContents back = reread(*added);
        EXPECT_EQ(loopOf(back), range);
        EXPECT_EQ(editorPositions(back).markers, markers);
        const AudioFileContents removed = reread(removingLoop(back));
        EXPECT_FALSE(removed.loop);
        EXPECT_EQ(editorPositions(removed).markers, markers);
    }
}

} // namespace
} // namespace zorv
