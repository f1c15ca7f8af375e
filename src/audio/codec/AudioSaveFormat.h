#pragma once

#include "audio/codec/AudioFileFormat.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// A Save As target.
struct AudioSaveFormat {
    enum class Container { wav, aiff, flac };

    Container container = Container::wav;
    // Bit depth: 16, 24 or 32.
    int64_t bits = 16;
    // 32-bit float samples (WAV only).
    bool float_ = false;

    // "wav", "aiff", "flac".
    static std::string_view rawValue(Container container);

    // Container, bits, and "f" when float: wav16, wav24, wav32f, aiff16, ...
    // Persisted under "save_as_format".
    std::string id() const;

    // The seven targets a Save As offers, in the order they are listed:
    // WAV 16-bit, WAV 24-bit, WAV 32-bit float, AIFF 16-bit, AIFF 24-bit,
    // FLAC 16-bit, FLAC 24-bit.
    static const std::array<AudioSaveFormat, 7>& all();
    // The entry of all() with this identifier, if any.
    static std::optional<AudioSaveFormat> withID(std::string_view id);

    // True when a file in `format` already is in this target, so converting
    // to it changes nothing.
    bool matches(const AudioFileFormat& format) const;

    bool operator==(const AudioSaveFormat&) const = default;
};

} // namespace zorv
