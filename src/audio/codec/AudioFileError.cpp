/*
 * Builds the codec's exceptions. Each named constructor hands a kind and a detail to the private
 * constructor, which words the message once and stores it, so what() only returns a pointer and
 * has nothing to allocate.
 */
#include "audio/codec/AudioFileError.h"

#include <utility>

namespace zorv {

namespace {

std::string messageFor(AudioFileError::Kind kind, const std::string& detail)
{
    // Without a default label a compiler can warn about a new kind that has no text.
    switch (kind) {
    case AudioFileError::Kind::unreadable:
        return "The file could not be read: " + detail + ".";
    case AudioFileError::Kind::unsupported:
        return "This audio format is not supported (" + detail + ").";
    case AudioFileError::Kind::tooLarge:
        return "The audio is too large for this file format (4 GB limit).";
    case AudioFileError::Kind::writeCheckFailed:
        return "The audio could not be written in this file's format (the file was left untouched).";
    case AudioFileError::Kind::metadataNotKept:
        return "The file's metadata could not be kept: " + detail + " (the file was left untouched).";
    }
    return {};
}

} // namespace

// message_ is built from the members, which are declared and so initialised before it; the
// parameter has already been moved from by then.
AudioFileError::AudioFileError(Kind kind, std::string detail)
    : kind_(kind)
    , detail_(std::move(detail))
    , message_(messageFor(kind_, detail_))
{
}

AudioFileError AudioFileError::unreadable(std::string detail)
{
    return {Kind::unreadable, std::move(detail)};
}

AudioFileError AudioFileError::unsupported(std::string detail)
{
    return {Kind::unsupported, std::move(detail)};
}

AudioFileError AudioFileError::tooLarge()
{
    return {Kind::tooLarge, {}};
}

AudioFileError AudioFileError::writeCheckFailed()
{
    return {Kind::writeCheckFailed, {}};
}

AudioFileError AudioFileError::metadataNotKept(std::string detail)
{
    return {Kind::metadataNotKept, std::move(detail)};
}

} // namespace zorv
