#pragma once

#include "audio/AudioFileFormat.h"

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
    // Exactly one of the three raw values; nothing for any other text.
    static std::optional<Container> containerFromRawValue(std::string_view raw);

    // Container, bits, and "f" when float: wav16, wav24, wav32f, aiff16, ...
    // Persisted under "save_as_format".
    std::string id() const;

    // True when a file in `format` already is in this target, so converting
    // to it changes nothing.
    bool matches(const AudioFileFormat& format) const;

    bool operator==(const AudioSaveFormat&) const = default;
};

} // namespace zorv
