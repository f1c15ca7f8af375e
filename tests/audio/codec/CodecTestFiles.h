/*
 * Builds test files from the inside out: payload builders return plain byte strings, chunk() puts
 * an id and a size in front of them, and riff() or aiffForm() wraps the finished chunks in the
 * outer header. Byte order is chosen at each level and is little-endian by default, so chunks
 * meant for an AIFF form must be built with `be` set to true. Sizes are taken from the bytes given
 * unless a caller overrides them, which is how malformed files are made. The helpers at the end go
 * the other way and take files apart through AudioFileCodec.
 */
#pragma once

// Small WAV and AIFF/AIFC files built byte by byte for the codec tests.

#include "audio/codec/AudioFileCodec.h"
#include "audio/codec/ByteOrder.h"
#include "audio/codec/Extended80.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::test {

inline ByteString bytes(std::initializer_list<uint8_t> list)
{
    return ByteString(list);
}

inline ByteString text(std::string_view s)
{
    return ByteString(s.begin(), s.end());
}

inline ByteString u16(uint16_t v, bool be = false)
{
    ByteString out;
    appendU16(out, v, be);
    return out;
}

inline ByteString u32(uint32_t v, bool be = false)
{
    ByteString out;
    appendU32(out, v, be);
    return out;
}

inline ByteString zeros(size_t n)
{
    return ByteString(n, 0);
}

inline ByteString cat(std::initializer_list<ByteString> parts)
{
    ByteString out;
    for (const ByteString& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline ByteString cat(const std::vector<ByteString>& parts)
{
    ByteString out;
    for (const ByteString& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A chunk record: id, size (the payload's, or `declared`), payload, pad byte.
inline ByteString chunk(std::string_view id, const ByteString& payload, bool be = false,
    std::optional<uint32_t> declared = std::nullopt, bool pad = true)
{
    // `declared` changes the size field alone: the payload is still written whole, and the pad
    // byte follows its real length. A 3-byte payload declared as 0 gives 8 header bytes, 3 payload
    // bytes and a pad byte. The id is written as given, so it must have four characters.
    ByteString out = cat({text(id), u32(declared.value_or(uint32_t(payload.size())), be), payload});
    if (pad && payload.size() % 2)
        out.push_back(0);
    return out;
}

inline ByteString riff(const std::vector<ByteString>& chunks)
{
    // The outer size counts the form type and the chunks with their pad bytes, but not the 8 bytes
    // before them; with no chunks it is 4.
    const ByteString body = cat({text("WAVE"), cat(chunks)});
    return cat({text("RIFF"), u32(uint32_t(body.size())), body});
}

inline ByteString aiffForm(std::string_view type, const std::vector<ByteString>& chunks)
{
    // Big-endian order is applied to the form size here, not to the chunks, which arrive already
    // encoded.
    const ByteString body = cat({text(type), cat(chunks)});
    return cat({text("FORM"), u32(uint32_t(body.size()), true), body});
}

// A 16-byte "fmt " payload; block align = bytes * channels.
inline ByteString fmt(uint16_t code, uint16_t channels, uint32_t rate, uint16_t bytesPerSample,
    std::optional<uint16_t> bits = std::nullopt)
{
    // For 44100 Hz, 2 channels and 2 bytes per sample the byte rate is 176400 and the block align
    // 4.
    return cat({u16(code), u16(channels), u32(rate), u32(rate * bytesPerSample * channels),
        u16(uint16_t(bytesPerSample * channels)), u16(bits.value_or(uint16_t(bytesPerSample * 8)))});
}

// A 40-byte extensible "fmt " payload.
inline ByteString fmtExtensible(uint16_t channels, uint32_t rate, uint16_t bytesPerSample, uint16_t validBits,
    uint32_t mask, uint16_t subFormat = 1)
{
    // The 22 counts the bytes after it: 2 for the valid bits, 4 for the mask and 16 for the
    // subformat, whose first two bytes are `subFormat`. With the 16 plain bytes and the count
    // itself that makes 40, and puts the mask at offset 20.
    return cat({fmt(0xFFFE, channels, rate, bytesPerSample), u16(22), u16(validBits), u32(mask), u16(subFormat),
        bytes({0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71})});
}

struct CuePoint {
    uint32_t id, position, sampleOffset;
};

inline ByteString cue(const std::vector<CuePoint>& points, std::optional<uint32_t> count = std::nullopt)
{
    // A given `count` may disagree with the records that follow. Each record takes 24 bytes, so
    // two points make a 52-byte payload.
    ByteString out = u32(count.value_or(uint32_t(points.size())));
    for (const CuePoint& p : points)
        out = cat({out, u32(p.id), u32(p.position), text("data"), u32(0), u32(0), u32(p.sampleOffset)});
    return out;
}

// The end is inclusive, as the "smpl" chunk stores it: frames 100 to 199 are a loop of 100 frames.
struct LoopRecord {
    uint32_t start, end;
};

inline ByteString smpl(const std::vector<LoopRecord>& loops, const ByteString& samplerData = {})
{
    // Nine 32-bit fields make a 36-byte header. In the first 24-byte loop record the start is
    // therefore at offset 44 and the end at 48.
    ByteString out = cat({u32(0), u32(0), u32(22676), u32(60), u32(0), u32(0), u32(0), u32(uint32_t(loops.size())),
        u32(uint32_t(samplerData.size()))});
    for (const LoopRecord& l : loops)
        out = cat({out, u32(0), u32(0), u32(l.start), u32(l.end), u32(0), u32(0)});
    return cat({out, samplerData});
}

// A "LIST" payload of type "adtl" with one "ltxt" label.
inline ByteString labelList(uint32_t cueID, uint32_t length)
{
    return cat({text("adtl"), chunk("ltxt", cat({u32(cueID), u32(length), text("rgn "), zeros(8)}))});
}

inline ByteString comm(uint16_t channels, uint32_t frames, int16_t bits, Extended80 rate,
    std::optional<std::string_view> compression = std::nullopt)
{
    ByteString rateBytes(10, 0);
    rate.store(rateBytes.data());
    // These fields take 2 + 4 + 2 + 10 = 18 bytes, so a compression type starts at offset 18.
    ByteString out = cat({u16(channels, true), u32(frames, true), u16(uint16_t(bits), true), rateBytes});
    if (compression)
        out = cat({out, text(*compression), bytes({0, 0})}); // empty compression name, padded
    return out;
}

inline Extended80 rate(uint64_t hz)
{
    return Extended80::fromInteger(hz);
}

inline ByteString ssnd(const ByteString& sound, uint32_t offset = 0)
{
    // The sound starts 8 + `offset` bytes into the payload, after zeros that a reader has to skip.
    return cat({u32(offset, true), u32(0, true), zeros(offset), sound});
}

struct Marker {
    uint16_t id;
    uint32_t position;
    std::string name;
};

inline ByteString mark(const std::vector<Marker>& markers)
{
    ByteString out = u16(uint16_t(markers.size()), true);
    for (const Marker& m : markers) {
        out = cat({out, u16(m.id, true), u32(m.position, true), bytes({uint8_t(m.name.size())}), text(m.name)});
        // The length byte and the name together must be even: "a" takes 2 bytes and needs no pad,
        // "ab" takes 3 and gets one.
        if (m.name.size() % 2 == 0)
            out.push_back(0);
    }
    return out;
}

// `begin` and `end` are marker ids from the "MARK" chunk, not frame positions.
inline ByteString inst(uint16_t begin, uint16_t end, uint16_t playMode = 1)
{
    return cat({bytes({60, 0, 0, 127, 1, 127}), u16(0, true), u16(playMode, true), u16(begin, true), u16(end, true),
        zeros(6)});
}

// n frames * channels little- or big-endian 16-bit samples counting up from 1.
inline ByteString pcm16(int64_t samples, bool be = false)
{
    ByteString out;
    for (int64_t i = 0; i < samples; ++i)
        appendU16(out, uint16_t(i + 1), be);
    return out;
}

// The native reader's contents; fails the test when it answers nothing.
inline AudioFileContents readOrFail(const ByteString& file)
{
    // An EXPECT is used because gtest's fatal ASSERT macros need a function returning void. After
    // a failure the caller goes on with empty contents.
    std::optional<AudioFileContents> contents = AudioFileCodec::readNative(file);
    EXPECT_TRUE(contents.has_value());
    return contents ? std::move(*contents) : AudioFileContents{};
}

// The first match wins. The pointer refers into `c.chunks`, so it is valid only while that vector
// lives unchanged.
inline const AudioFileChunk* findChunk(const AudioFileContents& c, std::string_view id)
{
    for (const AudioFileChunk& chunk : c.chunks) {
        if (chunk.id == id)
            return &chunk;
    }
    return nullptr;
}

// The chunk ids of a written file, walked with the reader's own chunk walk.
inline std::vector<std::string> chunkIDs(const ByteString& file, bool be)
{
    std::vector<std::string> ids;
    for (const AudioFileCodec::RawChunk& c : AudioFileCodec::scanChunks(AudioFileCodec::Bytes(file), be, ""))
        ids.push_back(c.id);
    return ids;
}

// The payload of the first chunk of that id in a written file, walked with
// the reader's own chunk walk; nothing when there is none.
inline std::optional<ByteString> chunkPayload(const ByteString& file, std::string_view id, bool be)
{
    for (const AudioFileCodec::RawChunk& c : AudioFileCodec::scanChunks(AudioFileCodec::Bytes(file), be, "")) {
        if (c.id == id)
            return ByteString(file.begin() + c.start, file.begin() + c.start + c.size);
    }
    return std::nullopt;
}

} // namespace zorv::test
