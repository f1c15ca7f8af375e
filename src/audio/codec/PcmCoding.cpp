/*
 * Converts runs of samples between stored PCM and float by picking one loop for the encoding and
 * running it over the whole run. Byte order and signedness are template arguments, so they are
 * settled once per run and not per sample. The concurrent versions cut the run into blocks and
 * pass each one to the plain decode or encode with shifted pointers. This works because a sample's
 * conversion depends on no other sample, so a block may even end in the middle of a frame.
 */
#include "audio/codec/PcmCoding.h"

#include "audio/codec/ByteOrder.h"
#include "audio/codec/SampleQuantize.h"
#include "platform/threads/Dispatch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace zorv::AudioFileCodec {

namespace {

using Kind = AudioSampleEncoding::Kind;
using DecodeKernel = void (*)(const uint8_t*, int64_t, float*);
using EncodeKernel = void (*)(const float*, int64_t, uint8_t*);

// Runs shorter than this are coded on the calling thread.
constexpr int64_t concurrentBlock = int64_t(1) << 18;

// ---- decoding: each loop reads raw memory once and is simple enough for the
// compiler to vectorise (the byte swaps included).

template <bool Unsigned>
void decodeInt8(const uint8_t* s, int64_t n, float* d)
{
    for (int64_t i = 0; i < n; ++i) {
        // Unsigned samples are centred on 128: 0 becomes -1.0, 128 becomes 0.0 and 255 becomes
        // 127/128.
        const int v = Unsigned ? int(s[i]) - 128 : int(int8_t(s[i]));
        d[i] = float(v) * (1.0f / 128.0f);
    }
}

// The cast to int16_t restores the sign before scaling: 0x4000 gives 0.5 and 0x8000 gives -1.0.
template <bool BE>
void decodeInt16(const uint8_t* s, int64_t n, float* d)
{
    for (int64_t i = 0; i < n; ++i)
        d[i] = float(int16_t(loadU16(s + 2 * i, BE))) * (1.0f / 32768.0f);
}

template <bool BE>
void decodeInt24(const uint8_t* s, int64_t n, float* d)
{
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t* p = s + 3 * i;
        const uint32_t hi = BE ? p[0] : p[2];
        const uint32_t lo = BE ? p[2] : p[0];
        // The three bytes fill the top of the word so that their sign bit lands in bit 31;
        // shifting right by 8 as a signed number then extends the sign. FF FF FF becomes
        // 0xFFFFFF00 and then -1. A 24-bit integer fits a float exactly, so nothing is rounded.
        const uint32_t u = hi << 24 | uint32_t(p[1]) << 16 | lo << 8;
        d[i] = float(int32_t(u) >> 8) * (1.0f / 8388608.0f);
    }
}

template <bool BE>
void decodeInt32(const uint8_t* s, int64_t n, float* d)
{
    // Rounding the integer to float and then scaling by the power of two 2^-31
    // gives exactly the float nearest to v / 2^31 computed in double.
    for (int64_t i = 0; i < n; ++i)
        d[i] = float(int32_t(loadU32(s + 4 * i, BE))) * 0x1p-31f;
}

template <bool BE>
void decodeFloat32(const uint8_t* s, int64_t n, float* d)
{
    // The plain copy relies on the host keeping floats in little-endian order. It takes values
    // outside -1 ... 1 and NaN bit patterns over unchanged.
    if (!BE) {
        std::memcpy(d, s, size_t(n) * 4);
        return;
    }
    for (int64_t i = 0; i < n; ++i)
        d[i] = std::bit_cast<float>(loadU32(s + 4 * i, true));
}

template <bool BE>
void decodeFloat64(const uint8_t* s, int64_t n, float* d)
{
    for (int64_t i = 0; i < n; ++i)
        d[i] = float(std::bit_cast<double>(loadU64(s + 8 * i, BE)));
}

// Null means not codable, for example a 2-byte float. `unsigned8` matters only for one-byte
// integers, where the byte order is ignored.
DecodeKernel decodeKernel(const AudioSampleEncoding& e)
{
    const bool be = e.bigEndian;
    if (e.kind == Kind::int_) {
        switch (e.bytes) {
        case 1:
            return e.unsigned8 ? decodeInt8<true> : decodeInt8<false>;
        case 2:
            return be ? decodeInt16<true> : decodeInt16<false>;
        case 3:
            return be ? decodeInt24<true> : decodeInt24<false>;
        case 4:
            return be ? decodeInt32<true> : decodeInt32<false>;
        }
        return nullptr;
    }
    switch (e.bytes) {
    case 4:
        return be ? decodeFloat32<true> : decodeFloat32<false>;
    case 8:
        return be ? decodeFloat64<true> : decodeFloat64<false>;
    }
    return nullptr;
}

// ---- encoding

// x * 2^(Bits-1) rounded and clipped to the integer range (quantizedSample).
template <int Bits>
inline int32_t quantize(float x)
{
    // The shift is done in 64 bits so that 32-bit depth gives 2^31 without overflow. At 16 bits
    // the scale is 32768: 0.5 becomes 16384, and 1.0 is clipped to 32767.
    return quantizedSample(x, double(int64_t(1) << (Bits - 1)));
}

template <bool Unsigned>
void encodeInt8(const float* s, int64_t n, uint8_t* d)
{
    // The quantized range -128 ... 127 moves to 0 ... 255 for unsigned storage, so silence is
    // stored as 128.
    for (int64_t i = 0; i < n; ++i)
        d[i] = uint8_t(quantize<8>(s[i]) + (Unsigned ? 128 : 0));
}

template <bool BE>
void encodeInt16(const float* s, int64_t n, uint8_t* d)
{
    for (int64_t i = 0; i < n; ++i)
        storeU16(d + 2 * i, uint16_t(quantize<16>(s[i])), BE);
}

template <bool BE>
void encodeInt24(const float* s, int64_t n, uint8_t* d)
{
    for (int64_t i = 0; i < n; ++i) {
        // As an unsigned word the value keeps its two's complement bits. The top byte only repeats
        // the sign and is dropped: -8388608 is 0xFF800000 and is stored as 00 00 80 in
        // little-endian order.
        const uint32_t v = uint32_t(quantize<24>(s[i]));
        uint8_t* p = d + 3 * i;
        p[BE ? 2 : 0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[BE ? 0 : 2] = uint8_t(v >> 16);
    }
}

template <bool BE>
void encodeInt32(const float* s, int64_t n, uint8_t* d)
{
    for (int64_t i = 0; i < n; ++i)
        storeU32(d + 4 * i, uint32_t(quantize<32>(s[i])), BE);
}

template <bool BE>
void encodeFloat32(const float* s, int64_t n, uint8_t* d)
{
    if (!BE) {
        std::memcpy(d, s, size_t(n) * 4);
        return;
    }
    for (int64_t i = 0; i < n; ++i)
        storeU32(d + 4 * i, std::bit_cast<uint32_t>(s[i]), true);
}

// Widening a float to double is exact, so decodeFloat64 brings finite samples back unchanged.
template <bool BE>
void encodeFloat64(const float* s, int64_t n, uint8_t* d)
{
    for (int64_t i = 0; i < n; ++i)
        storeU64(d + 8 * i, std::bit_cast<uint64_t>(double(s[i])), BE);
}

// Has to accept the same encodings as decodeKernel, because isCodable asks only that one and
// callers rely on its answer for encoding too.
EncodeKernel encodeKernel(const AudioSampleEncoding& e)
{
    const bool be = e.bigEndian;
    if (e.kind == Kind::int_) {
        switch (e.bytes) {
        case 1:
            return e.unsigned8 ? encodeInt8<true> : encodeInt8<false>;
        case 2:
            return be ? encodeInt16<true> : encodeInt16<false>;
        case 3:
            return be ? encodeInt24<true> : encodeInt24<false>;
        case 4:
            return be ? encodeInt32<true> : encodeInt32<false>;
        }
        return nullptr;
    }
    switch (e.bytes) {
    case 4:
        return be ? encodeFloat32<true> : encodeFloat32<false>;
    case 8:
        return be ? encodeFloat64<true> : encodeFloat64<false>;
    }
    return nullptr;
}

// Calls run(first, count) over blocks of the range 0 ..< total, concurrently
// when there is more than one block.
template <typename Run>
void inBlocks(int64_t total, Run run)
{
    // A run of exactly one block also stays on the calling thread. An empty run arrives as run(0,
    // 0), where decode and encode return at once.
    if (total <= concurrentBlock) {
        run(0, total);
        return;
    }
    // Rounded up so that the remainder gets its own block: 600000 samples make 3 blocks, the last
    // starting at 524288 with 75712 samples.
    const int64_t blocks = (total + concurrentBlock - 1) / concurrentBlock;
    // The lambda borrows `run` and `total` by reference, so this call must not return before the
    // last block is done. `run` is entered from several threads and may write only to its own
    // range.
    platform::concurrentPerform(size_t(blocks), [&](size_t b) {
        const int64_t first = int64_t(b) * concurrentBlock;
        run(first, std::min(concurrentBlock, total - first));
    });
}

} // namespace

bool isCodable(const AudioSampleEncoding& encoding)
{
    return decodeKernel(encoding) != nullptr;
}

void decode(const uint8_t* stored, int64_t count, const AudioSampleEncoding& encoding, float* out)
{
    if (count <= 0)
        return;
    // The fallback fills the output because callers may pass memory that was never set, as
    // decodeAudio does.
    if (DecodeKernel kernel = decodeKernel(encoding))
        kernel(stored, count, out);
    else
        std::fill(out, out + count, 0.0f);
}

void encode(const float* samples, int64_t count, const AudioSampleEncoding& encoding, uint8_t* out)
{
    if (count <= 0)
        return;
    // Without a kernel the output stays untouched, so a caller with unset memory must check
    // isCodable first.
    if (EncodeKernel kernel = encodeKernel(encoding))
        kernel(samples, count, out);
}

void decodeConcurrently(const uint8_t* stored, int64_t count, const AudioSampleEncoding& encoding, float* out)
{
    // Stored data advances in bytes and floats advance in samples: with 3-byte samples the second
    // block reads from byte 786432 and writes from float 262144.
    inBlocks(count, [&](int64_t first, int64_t n) { decode(stored + first * encoding.bytes, n, encoding, out + first); });
}

void encodeConcurrently(const float* samples, int64_t count, const AudioSampleEncoding& encoding, uint8_t* out)
{
    inBlocks(count, [&](int64_t first, int64_t n) { encode(samples + first, n, encoding, out + first * encoding.bytes); });
}

ByteString encodedSamples(const AudioEditorBuffer& buffer, const AudioSampleEncoding& encoding)
{
    const int64_t count = buffer.sampleCount();
    ByteString out;
    // Handled apart because encode would leave these bytes unset. A negative sample width counts
    // as 0 and gives an empty result.
    if (!isCodable(encoding)) {
        out.assign(size_t(count * std::max<int64_t>(encoding.bytes, 0)), 0);
        return out;
    }
    out.resize(size_t(count * encoding.bytes)); // every byte is written below
    encodeConcurrently(buffer.samples().data(), count, encoding, out.data());
    return out;
}

} // namespace zorv::AudioFileCodec
