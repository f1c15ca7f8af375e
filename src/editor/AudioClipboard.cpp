#include "editor/AudioClipboard.h"

#include "dsp/ops/AudioEditorOps.h"

namespace zorv {

std::optional<AudioEditorBuffer> AudioClipboard::at(int64_t sampleRate) const
{
    if (isEmpty())
        return std::nullopt;
    return AudioEditorOps::withSampleRate(*contents_, sampleRate);
}

} // namespace zorv
