#pragma once

#include "audio/codec/AudioFileFormat.h"
#include "platform/observation/Observation.h"

#include <optional>

namespace zorv {

// The file format of a document, for the status line: observers hear of it
// only when the format really changes (formats compare field by field).
class AudioDocumentInfo final {
public:
    platform::Observable<std::optional<AudioFileFormat>> format;
};

} // namespace zorv
