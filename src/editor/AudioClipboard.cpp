#include "editor/AudioClipboard.h"

#include "dsp/ops/AudioEditorOps.h"

namespace zorv {

bool AudioClipboard::isEmpty() const
{
    const auto& audio = contents_.get();
    return !audio || audio->frameCount() == 0;
}

std::optional<AudioEditorBuffer> AudioClipboard::at(int64_t sampleRate) const
{
    if (isEmpty())
        return std::nullopt;
    return AudioEditorOps::withSampleRate(*contents_.peek(), sampleRate);
}

} // namespace zorv
