#pragma once

#include "audio/codec/AudioContainer.h"
#include "audio/codec/AudioSampleEncoding.h"

#include <optional>
#include <string>

namespace zorv {

// The format of a decoded file: how it is written back, and what the status
// line shows.
struct AudioFileFormat {
    AudioContainer container = AudioContainer::wav;
    // The stored sample coding of a natively read file; nothing for coreAudio.
    std::optional<AudioSampleEncoding> encoding;
    // As stored: AIFF's extended-precision rate keeps its fraction.
    double sampleRate = 44100;
    // "WAV", "AIFF", "AIFC", or the platform reader's name.
    std::string typeName;
    // The encoding's description, or the platform reader's text.
    std::string bitsDescription;
    // Lower case, without the dot: "wav", "aiff", ...
    std::string fileExtension;

    // Every field equal; the rates compared as floating-point numbers.
    bool operator==(const AudioFileFormat&) const = default;
};

} // namespace zorv
