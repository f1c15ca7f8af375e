/*
 * Reshapes decoded contents for another target while the samples stay as they are. converted()
 * returns a plain copy when the target already matches, builds FLAC contents without chunks,
 * copies the chunks within WAV or within AIFF/AIFC, and otherwise has rebuildChunks make new ones.
 * Chunk fields and the loop are indices into the position table, so they travel only together with
 * the table they index. bareContents drops all three, and exportEncoding picks the sample coding
 * for a WAV export.
 */
#include "audio/codec/AudioFileConversion.h"

#include "audio/codec/AudioFileLoopEditing.h"
#include "audio/codec/AudioFileSettings.h"
#include "audio/codec/Extended80.h"
#include "audio/codec/NativeWriter.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace zorv::AudioFileCodec {

namespace {

using Container = AudioSaveFormat::Container;

// FLAC leaves the encoding unset and records its depth only in the description, from which
// exportEncoding reads it back: "24-bit" gives 24. A float target is honoured for WAV alone; for
// AIFF the integer branch is taken with target.bits.
AudioFileFormat targetFormat(const AudioSaveFormat& target, const AudioEditorBuffer& buffer)
{
    AudioFileFormat format;
    format.sampleRate = double(buffer.sampleRate);
    if (target.container == Container::flac) {
        format.container = AudioContainer::coreAudio;
        format.typeName = "FLAC";
        format.bitsDescription = std::to_string(target.bits) + "-bit";
        format.fileExtension = "flac";
        return format;
    }
    const bool wav = target.container == Container::wav;
    AudioSampleEncoding e;
    if (wav && target.float_) {
        e = {AudioSampleEncoding::Kind::float_, 4, 32, false, false};
    } else {
        // Rounds up to whole bytes: 12 bits take (12 + 7) / 8 = 2, 24 bits take 3. The last two
        // flags follow from AIFF being big-endian and WAV holding 8-bit samples unsigned.
        const int64_t bytes = (target.bits + 7) / 8;
        e = {AudioSampleEncoding::Kind::int_, bytes, target.bits, !wav, wav && bytes == 1};
    }
    format.container = wav ? AudioContainer::wav : AudioContainer::aiff;
    format.encoding = e;
    format.typeName = wav ? "WAV" : "AIFF";
    format.bitsDescription = e.description();
    format.fileExtension = wav ? "wav" : "aiff";
    return format;
}

AudioFileContents convertedToFLAC(const AudioFileContents& contents, const AudioSaveFormat& target)
{
    AudioFileContents out;
    out.format = targetFormat(target, contents.buffer);
    out.buffer = contents.buffer;
    out.coreAudioSettings = AudioFileSettings{
        {AudioSettingsKey::formatID, AudioFormatID::flac},
        {AudioSettingsKey::sampleRate, double(contents.buffer.sampleRate)},
        {AudioSettingsKey::numberOfChannels, contents.buffer.channels},
    };
    // The container alone is not enough, since coreAudio stands for every platform-read format.
    const bool fromFLAC = contents.format.container == AudioContainer::coreAudio
        && contents.format.fileExtension == "flac";
    if (fromFLAC) {
        out.flacMetadata = contents.flacMetadata;
        out.flacLeadingTags = contents.flacLeadingTags;
        out.flacTrailingTags = contents.flacTrailingTags;
    }
    return out;
}

// Chunks of another container cannot be carried: the markers go into a fresh
// marker chunk and the loop is stored again the target's way.
void rebuildChunks(AudioFileContents& out, const AudioFileContents& source, AudioFileChunk formatChunk, bool wav)
{
    // The loop's ends are left out because addingLoop appends them again. With positions 100, 500,
    // 900 and loop indices 1 and 2, only 100 stays a marker; 500 and 900 return at indices 1 and
    // 2.
    std::vector<int64_t> markers;
    for (int64_t i = 0; i < int64_t(source.positions.size()); ++i) {
        if (!source.loop || (i != source.loop->start && i != source.loop->end))
            markers.push_back(source.positions[size_t(i)]);
    }
    if (!wav && markers.size() > 65535)
        markers.resize(65535); // "MARK" holds no more; the others would point nowhere
    out.chunks = {std::move(formatChunk)};
    if (!markers.empty())
        out.chunks.push_back(markerChunk(int64_t(markers.size()), wav));
    out.chunks.push_back({wav ? "data" : "SSND", {}, {}});
    // markerChunk numbered its fields from 0, so the table must be exactly these markers in this
    // order. It has to be in place, and the loop unset, before addingLoop runs: that appends to
    // the table and refuses contents that already have a loop.
    out.positions = std::move(markers);
    out.loop.reset();
    if (!source.loop)
        return;
    const FrameRange range{source.positions[size_t(source.loop->start)], source.positions[size_t(source.loop->end)]};
    // addingLoop gives nothing for an empty range or when "MARK" already holds more than 65533
    // entries; the result then keeps its markers and has no loop.
    if (auto withLoop = addingLoop(out, range))
        out = std::move(*withLoop);
}

} // namespace

AudioFileContents converted(const AudioFileContents& contents, const AudioSaveFormat& target)
{
    // The whole contents are kept here, including flacIntegers, which no branch below copies.
    if (target.matches(contents.format))
        return contents;
    if (target.container == Container::flac)
        return convertedToFLAC(contents, target);

    const bool wav = target.container == Container::wav;
    AudioFileContents out;
    out.format = targetFormat(target, contents.buffer);
    out.buffer = contents.buffer;
    const AudioEditorBuffer& b = contents.buffer;
    const AudioFileChunk formatChunk = wav
        ? AudioFileChunk{"fmt ", makeFmtPayload(*out.format.encoding, b.channels, b.sampleRate), {}}
        : AudioFileChunk{"COMM", makeCommPayload(target.bits, b.channels, b.frameCount(), b.sampleRate), {}};
    const AudioContainer from = contents.format.container;
    const bool sameFamily = wav ? from == AudioContainer::wav
                                : (from == AudioContainer::aiff || from == AudioContainer::aifc);
    if (!sameFamily) {
        rebuildChunks(out, contents, formatChunk, wav);
        return out;
    }
    const std::string_view formatID = wav ? "fmt " : "COMM";
    for (const AudioFileChunk& chunk : contents.chunks) {
        // "FVER" belongs to AIFC, and targetFormat always makes plain AIFF.
        if (!wav && chunk.id == "FVER")
            continue;
        // The new format chunk takes the old one's place. The other chunks keep their fields,
        // which stay right because the position table is copied unchanged below.
        out.chunks.push_back(chunk.id == formatID ? formatChunk : chunk);
    }
    out.positions = contents.positions;
    out.loop = contents.loop;
    return out;
}

AudioFileContents bareContents(const AudioFileContents& contents, const AudioEditorBuffer& buffer)
{
    AudioFileContents out;
    out.format = contents.format;
    out.coreAudioSettings = contents.coreAudioSettings;
    out.buffer = buffer;
    for (const AudioFileChunk& chunk : contents.chunks) {
        // The fields are emptied because the positions are not copied and an index would point
        // nowhere. A copied "COMM" still has the source's frame count until patchedComm replaces
        // it on writing.
        if (std::find(bareChunkIDs.begin(), bareChunkIDs.end(), chunk.id) != bareChunkIDs.end())
            out.chunks.push_back({chunk.id, chunk.data, {}});
    }
    return out;
}

AudioSampleEncoding exportEncoding(const AudioFileContents& contents)
{
    if (contents.format.encoding)
        return *contents.format.encoding;
    const AudioSampleEncoding float32{AudioSampleEncoding::Kind::float_, 4, 32, false, false};
    const std::string& text = contents.format.bitsDescription;
    if (text.find("float") != std::string::npos)
        return float32;
    int64_t bits = 0;
    // Only digits at the very start count. Text without them, or a number too large for int64_t,
    // leaves 0 and so falls back to 32-bit float.
    const auto digits = std::find_if_not(text.begin(), text.end(), [](char c) { return std::isdigit((unsigned char)c); });
    if (std::from_chars(text.data(), text.data() + (digits - text.begin()), bits).ec != std::errc())
        bits = 0;
    if (bits == 0)
        return float32;
    // Depths outside 8 to 32 are pulled in, so 64 becomes 32; 20 stays 20 and takes 3 bytes.
    const int64_t v = std::clamp<int64_t>(bits, 8, 32);
    const int64_t bytes = (v + 7) / 8;
    return {AudioSampleEncoding::Kind::int_, bytes, v, false, bytes == 1};
}

// Channels lie at offset 0, frames at 2, bits at 6 and the extended-precision rate at 8, all
// big-endian. patchedComm relies on the first two offsets.
ByteString makeCommPayload(int64_t bits, int64_t channels, int64_t frames, int64_t sampleRate)
{
    ByteString out;
    appendU16(out, uint16_t(channels), true);
    appendU32(out, uint32_t(std::clamp<int64_t>(frames, 0, 0xFFFFFFFF)), true);
    appendU16(out, uint16_t(bits), true);
    const size_t at = out.size();
    // The room must exist before store() writes through the raw pointer.
    out.resize(at + Extended80::byteCount);
    Extended80::fromInteger(uint64_t(std::max<int64_t>(1, sampleRate))).store(out.data() + at);
    return out;
}

} // namespace zorv::AudioFileCodec
