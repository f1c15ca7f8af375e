#pragma once

#include <exception>
#include <string>

namespace zorv {

// The codec's own failures. what() is the message the user is shown; the first
// two kinds and the last wrap a detail text.
class AudioFileError : public std::exception {
public:
    enum class Kind { unreadable, unsupported, tooLarge, writeCheckFailed, metadataNotKept };

    // "The file could not be read: <detail>."
    static AudioFileError unreadable(std::string detail);
    // "This audio format is not supported (<detail>)."
    static AudioFileError unsupported(std::string detail);
    // "The audio is too large for this file format (4 GB limit)."
    static AudioFileError tooLarge();
    // "The audio could not be written in this file's format (the file was left untouched)."
    static AudioFileError writeCheckFailed();
    // "The file's metadata could not be kept: <detail> (the file was left untouched)."
    static AudioFileError metadataNotKept(std::string detail);

    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    bool operator==(const AudioFileError& other) const
    {
        return kind_ == other.kind_ && detail_ == other.detail_;
    }

private:
    AudioFileError(Kind kind, std::string detail);

    Kind kind_;
    std::string detail_;
    std::string message_;
};

} // namespace zorv
