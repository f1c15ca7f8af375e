// verbatimFLAC: a FLAC stream that stores every sample as it is. Every frame's
// size is known before it is written (verbatim subframes do not depend on the
// samples), so the stream is sized once and its frames are encoded in
// parallel, each into its own slot.
#include "audio/flac/FlacStream.h"

#include "audio/flac/FlacChecksums.h"
#include "audio/codec/SampleQuantize.h"
#include "platform/threads/Dispatch.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zorv::AudioFileCodec {

namespace {

constexpr int64_t blockFrames = 4096;
constexpr int64_t maxChannels = 8;
constexpr int64_t headerBytes = 4 + 4 + 34; // marker, block header, STREAMINFO

// Appends bits most significant first into a byte array sized beforehand.
class BitWriter {
public:
    explicit BitWriter(uint8_t* out)
        : out_(out)
    {
    }

    // The low `bits` bits of value (at most 32 at a time; wider values are
    // written in two halves).
    void write(uint64_t value, int bits)
    {
        if (bits < 1)
            return;
        if (bits > 32) {
            write(value >> 32, bits - 32);
            bits = 32;
        }
        pending_ = (pending_ << bits) | (value & ((uint64_t(1) << bits) - 1));
        count_ += bits;
        while (count_ >= 8) {
            count_ -= 8;
            *out_++ = uint8_t(pending_ >> count_);
        }
    }
    // Zero bits up to the next byte boundary.
    void pad() { write(0, (8 - count_) & 7); }
    uint8_t* position() const { return out_; }

private:
    uint8_t* out_;
    uint64_t pending_ = 0;
    int count_ = 0;
};

struct StreamShape {
    int64_t sampleSize = 16; // S
    int64_t channels = 1; // encoded: at most 8
    int64_t frames = 0;
    int64_t rate = 44100;
};

// FLAC's own codes for the rates it names.
int rateCode(int64_t rate)
{
    constexpr std::array<std::pair<int64_t, int>, 11> codes{{{88200, 1}, {176400, 2}, {192000, 3}, {8000, 4},
        {16000, 5}, {22050, 6}, {24000, 7}, {32000, 8}, {44100, 9}, {48000, 10}, {96000, 11}}};
    for (const auto& [r, code] : codes) {
        if (r == rate)
            return code;
    }
    if (rate < 65536)
        return 13;
    if (rate % 10 == 0 && rate < 655360)
        return 14;
    return 0;
}

int sampleSizeCode(int64_t s)
{
    switch (s) {
    case 8: return 1;
    case 12: return 2;
    case 16: return 4;
    case 20: return 5;
    case 24: return 6;
    case 32: return 7;
    default: return 0;
    }
}

int frameNumberBytes(int64_t n)
{
    constexpr std::array<int64_t, 6> limits{0x80, 0x800, 0x10000, 0x200000, 0x4000000, 0x80000000};
    for (size_t i = 0; i < limits.size(); ++i) {
        if (n < limits[i])
            return int(i) + 1;
    }
    return 7;
}

// The frame number in FLAC's UTF-8-like coding.
void writeFrameNumber(BitWriter& w, int64_t n)
{
    const int count = frameNumberBytes(n);
    if (count == 1) {
        w.write(uint64_t(n), 8);
        return;
    }
    const uint64_t lead = (0xFF00u >> count) & 0xFF;
    w.write(lead | (uint64_t(n) >> (6 * (count - 1))), 8);
    for (int k = count - 2; k >= 0; --k)
        w.write(0x80 | ((uint64_t(n) >> (6 * k)) & 0x3F), 8);
}

int64_t frameHeaderSize(const StreamShape& shape, int64_t index)
{
    const int code = rateCode(shape.rate);
    return 4 + frameNumberBytes(index) + 2 + (code == 13 || code == 14 ? 2 : 0) + 1;
}

int64_t frameSize(const StreamShape& shape, int64_t index, int64_t frames)
{
    const int64_t subframeBits = shape.channels * (8 + frames * shape.sampleSize);
    return frameHeaderSize(shape, index) + (subframeBits + 7) / 8 + 2;
}

void writeStreamInfo(uint8_t* out, const StreamShape& shape, int64_t minFrame, int64_t maxFrame)
{
    BitWriter w(out);
    for (char c : std::string_view("fLaC"))
        w.write(uint8_t(c), 8);
    w.write(0x80, 8); // STREAMINFO, the last block
    w.write(34, 24);
    w.write(blockFrames, 16);
    w.write(blockFrames, 16);
    w.write(uint64_t(minFrame), 24);
    w.write(uint64_t(maxFrame), 24);
    w.write(uint64_t(shape.rate), 20);
    w.write(uint64_t(shape.channels - 1), 3);
    w.write(uint64_t(shape.sampleSize - 1), 5);
    w.write(uint64_t(shape.frames), 36);
    for (int k = 0; k < 16; ++k)
        w.write(0, 8); // MD5 signature left unset
}

void encodeFrame(uint8_t* out, const StreamShape& shape, const AudioEditorBuffer& buffer, int64_t index)
{
    const int64_t first = index * blockFrames;
    const int64_t frames = std::min(blockFrames, shape.frames - first);
    const int code = rateCode(shape.rate);
    BitWriter w(out);
    w.write(0xFFF8, 16);
    w.write(7, 4);
    w.write(uint64_t(code), 4);
    w.write(uint64_t(shape.channels - 1), 4);
    w.write(uint64_t(sampleSizeCode(shape.sampleSize)), 3);
    w.write(0, 1);
    writeFrameNumber(w, index);
    w.write(uint64_t(frames - 1), 16);
    if (code == 13)
        w.write(uint64_t(shape.rate), 16);
    else if (code == 14)
        w.write(uint64_t(shape.rate / 10), 16);
    w.write(detail::crc8({out, size_t(w.position() - out)}), 8);

    const int bits = int(shape.sampleSize);
    const double scale = std::ldexp(1.0, bits - 1);
    const int64_t stride = buffer.channels;
    const float* samples = buffer.samples().data();
    for (int64_t c = 0; c < shape.channels; ++c) {
        w.write(0x02, 8); // VERBATIM, no wasted bits
        const float* p = samples + first * stride + c;
        for (int64_t f = 0; f < frames; ++f)
            w.write(uint64_t(quantizedSample(p[f * stride], scale)), bits);
    }
    w.pad();
    const uint16_t crc = detail::crc16({out, size_t(w.position() - out)});
    w.write(crc, 16);
}

} // namespace

ByteString verbatimFLAC(const AudioEditorBuffer& buffer, int64_t bits)
{
    StreamShape shape;
    shape.sampleSize = std::clamp<int64_t>(bits, 8, 32);
    shape.channels = std::min(buffer.channels, maxChannels);
    shape.frames = buffer.sampleCount() / std::max<int64_t>(1, buffer.channels);
    shape.rate = buffer.sampleRate;

    const int64_t frameCount = (shape.frames + blockFrames - 1) / blockFrames;
    std::vector<int64_t> offsets(size_t(frameCount) + 1, headerBytes);
    int64_t minFrame = 0, maxFrame = 0;
    for (int64_t i = 0; i < frameCount; ++i) {
        const int64_t size = frameSize(shape, i, std::min(blockFrames, shape.frames - i * blockFrames));
        offsets[size_t(i) + 1] = offsets[size_t(i)] + size;
        minFrame = i == 0 ? size : std::min(minFrame, size);
        maxFrame = std::max(maxFrame, size);
    }
    ByteString out;
    out.resize(size_t(offsets.back()));
    writeStreamInfo(out.data(), shape, minFrame, maxFrame);
    // Runs of frames per task keep the scheduling cost small against the work.
    constexpr int64_t framesPerTask = 16;
    const int64_t tasks = (frameCount + framesPerTask - 1) / framesPerTask;
    platform::concurrentPerform(size_t(tasks), [&](size_t task) {
        const int64_t end = std::min(frameCount, int64_t(task + 1) * framesPerTask);
        for (int64_t i = int64_t(task) * framesPerTask; i < end; ++i)
            encodeFrame(out.data() + offsets[size_t(i)], shape, buffer, i);
    });
    return out;
}

} // namespace zorv::AudioFileCodec
