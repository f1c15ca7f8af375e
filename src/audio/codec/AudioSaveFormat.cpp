/*
 * Turns save targets into identifiers and back, and tells whether a file already has a target's
 * format. The fixed list in all() is the sole source for withID(), which builds each entry's id
 * and compares it, so an identifier outside the list finds nothing even if it is well formed.
 */
#include "audio/codec/AudioSaveFormat.h"

namespace zorv {

std::string_view AudioSaveFormat::rawValue(Container container)
{
    switch (container) {
    case Container::wav:
        return "wav";
    case Container::aiff:
        return "aiff";
    case Container::flac:
        return "flac";
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::string AudioSaveFormat::id() const
{
    return std::string(rawValue(container)) + std::to_string(bits) + (float_ ? "f" : "");
}

const std::array<AudioSaveFormat, 7>& AudioSaveFormat::all()
{
    static const std::array<AudioSaveFormat, 7> formats{{
        {Container::wav, 16, false},
        {Container::wav, 24, false},
        {Container::wav, 32, true},
        {Container::aiff, 16, false},
        {Container::aiff, 24, false},
        {Container::flac, 16, false},
        {Container::flac, 24, false},
    }};
    return formats;
}

std::optional<AudioSaveFormat> AudioSaveFormat::withID(std::string_view id)
{
    for (const AudioSaveFormat& format : all()) {
        if (format.id() == id)
            return format;
    }
    return std::nullopt;
}

bool AudioSaveFormat::matches(const AudioFileFormat& format) const
{
    const auto& e = format.encoding;
    // Rounds up to whole bytes: 24 bits give 3. A 24-bit file stored in 4-byte samples therefore
    // doesn't match the 24-bit target.
    const int64_t intBytes = (bits + 7) / 8;
    using Kind = AudioSampleEncoding::Kind;
    switch (container) {
    case Container::wav:
        // The test for a missing encoding must come before e is dereferenced.
        if (format.container != AudioContainer::wav || !e || e->bigEndian)
            return false;
        if (float_)
            return e->kind == Kind::float_ && e->bytes == 4 && e->validBits == 32;
        return e->kind == Kind::int_ && e->bytes == intBytes && e->validBits == bits;
    case Container::aiff:
        return format.container == AudioContainer::aiff && e && e->bigEndian && e->kind == Kind::int_
            && e->bytes == intBytes && e->validBits == bits;
    case Container::flac:
        // The depth is compared through its description, as text such as "24-bit", and the
        // encoding is not consulted.
        return format.container == AudioContainer::coreAudio && format.fileExtension == "flac"
            && format.bitsDescription == std::to_string(bits) + "-bit";
    }
    return false;
}

} // namespace zorv
