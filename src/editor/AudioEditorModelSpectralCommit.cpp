#include "editor/AudioEditorModel.h"

#include "platform/threads/LongWork.h"

namespace zorv {

// The only commit that hands on a spectral state: the new state is the
// current one (same id, same unedited audio) with the new mask, so the state
// survives its own commit and needs no new analysis.
void AudioEditorModel::applySpectral(std::shared_ptr<AudioEditorSpectral::Mask> mask,
                                     std::optional<AudioEditorSpectral::ColumnRange> columns,
                                     std::optional<AudioEditorBuffer> base)
{
    if (!spectral.get() || !mask)
        return;
    AudioEditorSpectral::State next = *spectral.get();
    AudioEditorBuffer audio = base ? std::move(*base) : buffer.get();
    // The work reads the state and the mask as they are; nothing changes them meanwhile.
    if (columns)
        audio = platform::longWork([&next, &mask, columns = *columns, base = std::move(audio)] {
            return AudioEditorSpectral::render(next, *mask, columns, base);
        });
    next.mask = std::move(mask);
    commit(std::move(audio), cursorFrame.get(), selection.get(), AudioEditorLengthChange::none(), std::move(next));
}

} // namespace zorv
