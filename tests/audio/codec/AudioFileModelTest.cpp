/*
 * Checks the small value types the codecs share: sample encodings, file formats, save targets,
 * error messages and the 80-bit float that AIFF uses for its sample rate. An encoding supplies the
 * bits text of a format, and a save target is matched against that format to decide whether
 * samples need converting. The contents add a second decision, whether a file can be saved in
 * place, which depends on its container and platform settings. No audio files are read here, so
 * each case builds its values directly.
 */
#include "audio/codec/AudioFileContents.h"
#include "audio/codec/AudioFileError.h"
#include "audio/codec/AudioSaveFormat.h"
#include "audio/codec/Extended80.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorv {
namespace {

using Kind = AudioSampleEncoding::Kind;

TEST(AudioSampleEncoding, DescribesIntegersByValidBitsAndFloatsByWidth)
{
    // Four bytes per sample with 24 valid bits reads as "24-bit": for integers the valid bits
    // count, not the storage width.
    EXPECT_EQ((AudioSampleEncoding{Kind::int_, 4, 24, false, false}.description()), "24-bit");
    EXPECT_EQ((AudioSampleEncoding{Kind::int_, 1, 8, false, true}.description()), "8-bit");
    EXPECT_EQ((AudioSampleEncoding{Kind::float_, 4, 32, true, false}.description()), "32-bit float");
    EXPECT_EQ((AudioSampleEncoding{Kind::float_, 8, 64, false, false}.description()), "64-bit float");
}

TEST(AudioFileError, MessagesWrapTheirDetail)
{
    // The text around the detail supplies the punctuation, so a detail passed in should not end
    // with a full stop of its own.
    EXPECT_STREQ(AudioFileError::unreadable("no audio data").what(), "The file could not be read: no audio data.");
    EXPECT_STREQ(AudioFileError::unsupported("playback format").what(),
        "This audio format is not supported (playback format).");
    EXPECT_STREQ(AudioFileError::tooLarge().what(), "The audio is too large for this file format (4 GB limit).");
    EXPECT_STREQ(AudioFileError::writeCheckFailed().what(),
        "The audio could not be written in this file's format (the file was left untouched).");
    // The kind stays available apart from the text, so a caller can tell errors apart without
    // parsing the message.
    EXPECT_EQ(AudioFileError::unsupported("x").kind(), AudioFileError::Kind::unsupported);
}

TEST(AudioSaveFormat, IdentifierAndRawValues)
{
    using C = AudioSaveFormat::Container;
    // The "f" keeps 32-bit float and 32-bit integer apart; without it both targets would share one
    // identifier.
    EXPECT_EQ((AudioSaveFormat{C::wav, 32, true}.id()), "wav32f");
    EXPECT_EQ((AudioSaveFormat{C::wav, 32, false}.id()), "wav32");
    EXPECT_EQ((AudioSaveFormat{C::aiff, 24, false}.id()), "aiff24");
    EXPECT_EQ((AudioSaveFormat{C::flac, 16, false}.id()), "flac16");
}

// The type name and the "wav" extension are fixed even for AIFF containers. That is harmless to
// the matching cases, because a native format is matched by its container and encoding.
AudioFileFormat nativeFormat(AudioContainer container, AudioSampleEncoding e)
{
    return {container, e, 44100, "X", e.description(), "wav"};
}

TEST(AudioSaveFormat, MatchesOnlyAFormatThatNeedsNoConversion)
{
    using C = AudioSaveFormat::Container;
    const AudioSampleEncoding le24{Kind::int_, 3, 24, false, false};
    const AudioSampleEncoding be24{Kind::int_, 3, 24, true, false};
    const AudioSampleEncoding le16{Kind::int_, 2, 16, false, false};
    const AudioSampleEncoding f32{Kind::float_, 4, 32, false, false};
    const AudioSampleEncoding u8{Kind::int_, 1, 8, false, true};
    // FLAC comes through the platform container without a native encoding, so the bits text is
    // what separates 24-bit from 16-bit here.
    AudioFileFormat flac24{AudioContainer::coreAudio, std::nullopt, 48000, "FLAC", "24-bit", "flac"};
    struct Case {
        AudioSaveFormat target;
        AudioFileFormat format;
        bool matches;
    };
    // A match needs the container's own byte order as well as the depth: little-endian for WAV,
    // big-endian for AIFF. AIFC does not count as AIFF even when the samples are stored alike.
    const Case cases[] = {
        {{C::wav, 24, false}, nativeFormat(AudioContainer::wav, le24), true},
        {{C::wav, 16, false}, nativeFormat(AudioContainer::wav, le24), false},
        {{C::wav, 24, false}, nativeFormat(AudioContainer::wav, be24), false},
        {{C::wav, 32, true}, nativeFormat(AudioContainer::wav, f32), true},
        {{C::wav, 32, false}, nativeFormat(AudioContainer::wav, f32), false},
        {{C::wav, 8, false}, nativeFormat(AudioContainer::wav, u8), true}, // unsigned8 is not compared
        {{C::wav, 16, false}, nativeFormat(AudioContainer::aiff, le16), false},
        {{C::aiff, 24, false}, nativeFormat(AudioContainer::aiff, be24), true},
        {{C::aiff, 24, true}, nativeFormat(AudioContainer::aiff, be24), true}, // the float flag is not consulted
        {{C::aiff, 24, false}, nativeFormat(AudioContainer::aifc, be24), false},
        {{C::aiff, 24, false}, nativeFormat(AudioContainer::aiff, le24), false},
        {{C::flac, 24, false}, flac24, true},
        {{C::flac, 16, false}, flac24, false},
        {{C::wav, 24, false}, flac24, false},
    };
    // The target and bits text are printed on failure, since the rows share this one check.
    for (const Case& c : cases)
        EXPECT_EQ(c.target.matches(c.format), c.matches) << c.target.id() << " vs " << c.format.bitsDescription;
}

TEST(AudioFileFormat, EqualityComparesEveryField)
{
    const AudioSampleEncoding e{Kind::int_, 2, 16, false, false};
    const AudioFileFormat a = nativeFormat(AudioContainer::wav, e);
    AudioFileFormat b = a;
    EXPECT_EQ(a, b);
    b.encoding = std::nullopt;
    EXPECT_NE(a, b);
    // Starting again from a copy of the original leaves a single difference for each check, so one
    // unequal field cannot hide another that is ignored.
    b = a;
    b.encoding->unsigned8 = true;
    EXPECT_NE(a, b);
    b = a;
    // The rate is compared as a fraction, so half a hertz is enough to make two formats differ.
    b.sampleRate = 44100.5;
    EXPECT_NE(a, b);
}

TEST(AudioFileContents, OnlyPlatformMpegFilesCannotBeSavedInPlace)
{
    AudioFileContents c;
    // Saving in place is refused when two things hold together: the container is the platform's,
    // and the format identifier setting names an MPEG layer. The steps below vary one of them at a
    // time.
    c.format.container = AudioContainer::coreAudio;
    EXPECT_TRUE(c.canSaveInPlace()); // no settings
    c.coreAudioSettings = AudioFileSettings{{AudioSettingsKey::formatID, AudioFormatID::flac}};
    EXPECT_TRUE(c.canSaveInPlace());
    for (uint32_t mpeg : {AudioFormatID::mpegLayer1, AudioFormatID::mpegLayer2, AudioFormatID::mpegLayer3}) {
        c.coreAudioSettings = AudioFileSettings{{AudioSettingsKey::formatID, mpeg}};
        EXPECT_FALSE(c.canSaveInPlace());
    }
    // The identifier under another type does not count.
    c.coreAudioSettings = AudioFileSettings{{AudioSettingsKey::formatID, int64_t(AudioFormatID::mpegLayer3)}};
    // The lookup expects the identifier as uint32_t; the same number held as int64_t is not
    // recognised as MPEG.
    EXPECT_TRUE(c.canSaveInPlace());
    c.format.container = AudioContainer::wav;
    c.coreAudioSettings = AudioFileSettings{{AudioSettingsKey::formatID, AudioFormatID::mpegLayer3}};
    // The MPEG setting is present in its proper type here, but a WAV container makes it
    // irrelevant.
    EXPECT_TRUE(c.canSaveInPlace());
}

TEST(Extended80, WholeRatesHaveTheirExactForm)
{
    struct Case {
        uint64_t rate;
        std::array<uint8_t, 10> bytes;
    };
    // The first two bytes hold the exponent plus 16383, and the next eight the mantissa with its
    // leading 1 stored. For 44100 the exponent is 15, giving 16383 + 15 = 0x400E, and 0xAC44 is
    // 44100 itself, whose top bit already stands at 2^15.
    const Case cases[] = {
        {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {48000, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {1, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}}, // taken as at least 1
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 10> stored{};
        Extended80::fromInteger(c.rate).store(stored.data());
        EXPECT_EQ(stored, c.bytes) << c.rate;
        // Reading back must return the exact rate; the maximum mirrors the rule that 0 is stored
        // as 1.
        EXPECT_EQ(Extended80::load(c.bytes.data()).toDouble(), double(std::max<uint64_t>(c.rate, 1)));
    }
}

TEST(Extended80, ReadsFractionsSignsAndExtremes)
{
    // 22050.5 = 0x5622.8 = 1.0101100010001 * 2^14
    const Extended80 fraction{16383 + 14, 0xAC45000000000000ull};
    // 0xAC45 is 44101. With an exponent of 14 instead of 15 the value is half of that, 22050.5.
    EXPECT_EQ(fraction.toDouble(), 22050.5);
    // The sign is the top bit of the 16-bit exponent word, so adding 0x8000 negates the value and
    // leaves its size alone.
    EXPECT_EQ((Extended80{0x8000 | (16383 + 14), 0xAC45000000000000ull}.toDouble()), -22050.5);
    // An exponent of all ones with only the leading mantissa bit set is infinity; it must not be
    // scaled like an ordinary number.
    EXPECT_TRUE(std::isinf((Extended80{0x7FFF, 0x8000000000000000ull}.toDouble())));
    EXPECT_EQ((Extended80{0, 0}.toDouble()), 0.0);
}

} // namespace
} // namespace zorv
