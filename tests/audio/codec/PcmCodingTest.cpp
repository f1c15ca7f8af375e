/*
 * Checks how AudioFileCodec turns stored PCM bytes into floats and back, for integer and float
 * encodings in both byte orders. Small helpers describe an encoding and push one sample through
 * the codec, so tables of cases can compare exact results. Later tests take whole runs: a decode
 * and encode round trip, an interleaved buffer, and concurrent coding against the single call.
 * Random inputs use fixed seeds, so a failure repeats with the same data.
 */
#include "audio/codec/PcmCoding.h"

#include "CodecTestFiles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace zorv {
namespace {

using test::bytes;
using Kind = AudioSampleEncoding::Kind;

AudioSampleEncoding intEncoding(int64_t n, bool be = false, bool unsigned8 = false)
{
    return {Kind::int_, n, n * 8, be, unsigned8};
}

AudioSampleEncoding floatEncoding(int64_t n, bool be = false)
{
    return {Kind::float_, n, n * 8, be, false};
}

// The start value 123 equals no expected result, so a decode that writes nothing fails the
// comparison.
float decodeOne(const ByteString& stored, const AudioSampleEncoding& e)
{
    float out = 123.0f;
    AudioFileCodec::decode(stored.data(), 1, e, &out);
    return out;
}

// The filler 0xEE appears in no expected encoding, so a byte left unwritten shows up.
ByteString encodeOne(float x, const AudioSampleEncoding& e)
{
    ByteString out(size_t(e.bytes), 0xEE);
    AudioFileCodec::encode(&x, 1, e, out.data());
    return out;
}

// Integers are divided by 2^(bits - 1), so the lowest code gives exactly -1. The little-endian
// bytes 00 00 C0 are 0xC00000, or -4194304 in 24 bits, and -4194304 / 8388608 = -0.5. Unsigned
// 8-bit codes lose 128 first: 0x80 gives 0 and 0x00 gives -1.
TEST(PcmCoding, DecodesEachIntegerWidthAndByteOrder)
{
    struct Case {
        ByteString stored;
        AudioSampleEncoding encoding;
        float expected;
    };
    const Case cases[] = {
        {bytes({0x00, 0x80}), intEncoding(2), -1.0f},
        {bytes({0xFF, 0x7F}), intEncoding(2), 32767.0f / 32768.0f},
        {bytes({0x80, 0x00}), intEncoding(2, true), -1.0f},
        {bytes({0x80, 0x00, 0x00}), intEncoding(3, true), -1.0f},
        {bytes({0x7F, 0xFF, 0xFF}), intEncoding(3, true), 8388607.0f / 8388608.0f},
        {bytes({0xFF, 0xFF, 0x7F}), intEncoding(3), 8388607.0f / 8388608.0f},
        {bytes({0x00, 0x00, 0xC0}), intEncoding(3), -0.5f},
        {bytes({0x80}), intEncoding(1, false, true), 0.0f}, // WAV's unsigned 8-bit silence
        {bytes({0x00}), intEncoding(1, false, true), -1.0f},
        {bytes({0x00}), intEncoding(1), 0.0f}, // AIFF's signed 8-bit silence
        {bytes({0x80}), intEncoding(1), -1.0f},
        {bytes({0x00, 0x00, 0x00, 0x80}), intEncoding(4), -1.0f},
        {bytes({0x40, 0x00, 0x00, 0x00}), intEncoding(4, true), 0.5f},
        // 2^31 - 1 rounds to the float 1.0, as the double quotient does.
        {bytes({0xFF, 0xFF, 0xFF, 0x7F}), intEncoding(4), float(2147483647.0 / 2147483648.0)},
    };
    // Exact equality works because the divisor is a power of two and codes of up to 24 bits fit a
    // float unrounded.
    for (const Case& c : cases)
        EXPECT_EQ(decodeOne(c.stored, c.encoding), c.expected) << c.encoding.description();
}

TEST(PcmCoding, DecodesFloatsBitForBit)
{
    // NaN never equals itself, so bit patterns are compared; the payload 0x1234 shows whether the
    // bits were copied or a fresh NaN was made.
    const float nan = std::bit_cast<float>(0x7FC01234u);
    ByteString le(4), be(4);
    storeU32(le.data(), std::bit_cast<uint32_t>(nan), false);
    storeU32(be.data(), std::bit_cast<uint32_t>(nan), true);
    EXPECT_EQ(std::bit_cast<uint32_t>(decodeOne(le, floatEncoding(4))), 0x7FC01234u);
    EXPECT_EQ(std::bit_cast<uint32_t>(decodeOne(be, floatEncoding(4, true))), 0x7FC01234u);

    ByteString d(8);
    storeU64(d.data(), std::bit_cast<uint64_t>(0.1), true);
    EXPECT_EQ(decodeOne(d, floatEncoding(8, true)), 0.1f); // rounded to the nearest float
}

// Samples are scaled by 2^(bits - 1), rounded and clipped: 1.0 becomes 32768 in 16 bits and is
// held to 32767, stored as FF 7F. 2.5 steps must give 3, where rounding halves to even would give
// 2. NaN and infinities become silence, not full scale, and unsigned silence is 0x80.
TEST(PcmCoding, EncodesIntegersRoundingHalvesAwayAndClipping)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        AudioSampleEncoding encoding;
        ByteString expected;
    };
    const Case cases[] = {
        {1.0f, intEncoding(2), bytes({0xFF, 0x7F})},
        {-1.0f, intEncoding(2), bytes({0x00, 0x80})},
        {1.5f, intEncoding(2), bytes({0xFF, 0x7F})},
        {-7.0f, intEncoding(2), bytes({0x00, 0x80})},
        {0.5f, intEncoding(2), bytes({0x00, 0x40})},
        {nan, intEncoding(2), bytes({0x00, 0x00})},
        {inf, intEncoding(2), bytes({0x00, 0x00})},
        {-inf, intEncoding(2, true), bytes({0x00, 0x00})},
        {0.5f / 32768.0f, intEncoding(2), bytes({0x01, 0x00})}, // half a step rounds away from zero
        {-0.5f / 32768.0f, intEncoding(2), bytes({0xFF, 0xFF})},
        {2.5f / 32768.0f, intEncoding(2), bytes({0x03, 0x00})},
        {0.49f / 32768.0f, intEncoding(2), bytes({0x00, 0x00})},
        {0.0f, intEncoding(1, false, true), bytes({0x80})},
        {-1.0f, intEncoding(1, false, true), bytes({0x00})},
        {1.0f, intEncoding(1, false, true), bytes({0xFF})},
        {nan, intEncoding(1, false, true), bytes({0x80})},
        {-1.0f, intEncoding(1), bytes({0x80})},
        {-0.5f, intEncoding(3), bytes({0x00, 0x00, 0xC0})},
        {-0.5f, intEncoding(3, true), bytes({0xC0, 0x00, 0x00})},
        {1.0f, intEncoding(3), bytes({0xFF, 0xFF, 0x7F})},
        {1.0f, intEncoding(4), bytes({0xFF, 0xFF, 0xFF, 0x7F})},
        {-1.0f, intEncoding(4, true), bytes({0x80, 0x00, 0x00, 0x00})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encodeOne(c.x, c.encoding), c.expected) << c.x << " as " << c.encoding.description();
}

// Float storage keeps values beyond full scale and infinities. 1.5f is 0x3FC00000 and infinity is
// 0x7F800000, so the expected bytes are these patterns in the requested order.
TEST(PcmCoding, EncodesFloatsWithoutClippingOrReplacing)
{
    EXPECT_EQ(encodeOne(1.5f, floatEncoding(4, true)), bytes({0x3F, 0xC0, 0x00, 0x00}));
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(encodeOne(inf, floatEncoding(4)), bytes({0x00, 0x00, 0x80, 0x7F}));
    ByteString d = encodeOne(-2.0f, floatEncoding(8, true));
    EXPECT_EQ(std::bit_cast<double>(loadU64(d.data(), true)), -2.0);
}

TEST(PcmCoding, EncodingsItDoesNotHandleGiveSilenceAndWriteNothing)
{
    for (const AudioSampleEncoding& e : {intEncoding(5), floatEncoding(2), intEncoding(0)}) {
        EXPECT_FALSE(AudioFileCodec::isCodable(e));
        // Nonzero outputs and nonzero input bytes make sure that the zeros checked below were
        // written by decode.
        float out[2] = {7, 7};
        const uint8_t stored[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        AudioFileCodec::decode(stored, 2, e, out);
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[1], 0.0f);
        ByteString dest(8, 0xEE);
        AudioFileCodec::encode(out, 1, e, dest.data());
        EXPECT_EQ(dest, ByteString(8, 0xEE));
    }
    AudioEditorBuffer buffer(SampleVector{0.5f, 0.25f}, 1, 44100);
    // The size still follows the encoding, 2 samples * 5 bytes = 10, and the bytes are zero.
    EXPECT_EQ(AudioFileCodec::encodedSamples(buffer, intEncoding(5)), ByteString(10, 0));
}

// Every stored integer code decodes to a float that encodes back to the same
// code, so reading and writing an unedited file changes no sample.
TEST(PcmCoding, StoredIntegersSurviveDecodeAndEncode)
{
    std::mt19937 random(7);
    for (int64_t width : {1, 2, 3, 4}) {
        for (bool be : {false, true}) {
            for (bool unsigned8 : {false, true}) {
                if (unsigned8 && width != 1)
                    continue;
                const AudioSampleEncoding e = intEncoding(width, be, unsigned8);
                const int64_t count = width <= 2 ? (int64_t(1) << (8 * width)) : 100000;
                ByteString stored(size_t(count * width));
                for (int64_t i = 0; i < count; ++i) {
                    // For i = 0x0102 in two bytes, big-endian applies the shift by 8 first and
                    // stores 01 02; little-endian stores 02 01.
                    for (int64_t b = 0; b < width; ++b) // every code for 8 and 16 bits, random wider ones
                        stored[size_t(i * width + b)] = width <= 2 ? uint8_t((i >> (8 * (be ? width - 1 - b : b))) & 0xFF)
                                                                   : uint8_t(random());
                }
                SampleVector floats(static_cast<size_t>(count));
                AudioFileCodec::decode(stored.data(), count, e, floats.data());
                ByteString again(stored.size());
                AudioFileCodec::encode(floats.data(), count, e, again.data());
                if (width < 4) {
                    EXPECT_EQ(again, stored) << e.description() << (be ? " BE" : " LE");
                } else {
                    // 32-bit codes keep only 24 significant bits through a float.
                    SampleVector twice(static_cast<size_t>(count));
                    // The low bits of a code may change, so the floats are compared after a second
                    // decode. Code 16777217 (2^24 + 1) rounds to 16777216 over 2^31, is stored as
                    // 16777216 and then decodes to the same float.
                    AudioFileCodec::decode(again.data(), count, e, twice.data());
                    EXPECT_EQ(twice, floats);
                }
            }
        }
    }
}

TEST(PcmCoding, EncodedSamplesHoldEveryInterleavedSample)
{
    const AudioEditorBuffer stereo(SampleVector{0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f}, 2, 48000);
    const ByteString out = AudioFileCodec::encodedSamples(stereo, intEncoding(3));
    // Six samples of 3 bytes take 18. Bytes 3 to 5 hold the second channel of frame 0, 0.5 *
    // 8388608 = 0x400000, and the last three hold 0.25 as 0x200000.
    ASSERT_EQ(out.size(), 18u);
    EXPECT_EQ(ByteString(out.begin() + 3, out.begin() + 6), bytes({0x00, 0x00, 0x40}));
    EXPECT_EQ(ByteString(out.begin() + 15, out.end()), bytes({0x00, 0x00, 0x20}));
}

// Long runs are coded in blocks over the cores; the result must not depend
// on where the blocks fall.
TEST(PcmCoding, ConcurrentCodingMatchesOneCall)
{
    // The count, 536633, is odd, so blocks of an even length leave a shorter piece at the end.
    const int64_t count = (int64_t(1) << 19) + 12345;
    std::mt19937 random(3);
    // Going past full scale makes some samples clip in the integer encodings, on both paths.
    std::uniform_real_distribution<float> uniform(-1.2f, 1.2f);
    SampleVector samples(static_cast<size_t>(count));
    for (float& s : samples)
        s = uniform(random);
    for (const AudioSampleEncoding& e : {intEncoding(3), intEncoding(2, true), floatEncoding(8)}) {
        ByteString whole(size_t(count * e.bytes)), blocks(whole.size());
        AudioFileCodec::encode(samples.data(), count, e, whole.data());
        AudioFileCodec::encodeConcurrently(samples.data(), count, e, blocks.data());
        EXPECT_EQ(whole, blocks);
        SampleVector one(static_cast<size_t>(count)), many(static_cast<size_t>(count));
        AudioFileCodec::decode(whole.data(), count, e, one.data());
        AudioFileCodec::decodeConcurrently(whole.data(), count, e, many.data());
        EXPECT_EQ(one, many);
    }
}

} // namespace
} // namespace zorv
