#include "editor/AudioEditorModel.h"

#include "dsp/ops/AudioEditorOps.h"
#include "dsp/eq/EqProcessor.h"

#include <new>
#include <stdexcept>

namespace zorv {

namespace {

// The buffer without the frames of `range` (inside it), in fresh storage.
AudioEditorBuffer removingFrames(const AudioEditorBuffer& audio, FrameRange range)
{
    const auto samples = audio.samples();
    const auto cutFrom = static_cast<std::size_t>(range.lower * audio.channels);
    const auto cutTo = static_cast<std::size_t>(range.upper * audio.channels);
    SampleVector kept;
    kept.reserve(samples.size() - (cutTo - cutFrom));
    kept.insert(kept.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(cutFrom));
    kept.insert(kept.end(), samples.begin() + static_cast<std::ptrdiff_t>(cutTo), samples.end());
    return AudioEditorBuffer(std::move(kept), audio.channels, audio.sampleRate);
}

} // namespace

std::optional<FrameRange> AudioEditorModel::activeRange() const
{
    if (const auto& current = selection.get())
        return current;
    if (buffer.get().isEmpty())
        return std::nullopt;
    return FrameRange{0, frameCount()};
}

bool AudioEditorModel::canCut() const
{
    const auto& current = selection.get();
    return current && current->count() < frameCount();
}

std::optional<FrameRange> AudioEditorModel::cutRange() const
{
    return canCut() ? buffer.get().clampedRange(*selection.get()) : std::nullopt;
}

void AudioEditorModel::removeFrames(FrameRange range)
{
    commit(removingFrames(buffer.get(), range), range.lower, std::nullopt, AudioEditorLengthChange::removed(range));
}

void AudioEditorModel::cut()
{
    const auto range = cutRange();
    if (!range)
        return;
    clipboard.set(AudioEditorOps::slice(buffer.get(), *range));
    removeFrames(*range);
}

void AudioEditorModel::copy()
{
    if (const auto& current = selection.get())
        clipboard.set(AudioEditorOps::slice(buffer.get(), *current));
}

void AudioEditorModel::paste()
{
    std::optional<AudioEditorBuffer> clip;
    try {
        clip = clipboard.at(buffer.get().sampleRate);
    } catch (const std::length_error&) {
        return; // a clip that could not be held at this rate is not pasted
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!clip)
        return;
    const int64_t count = clip->frameCount();
    AudioEditorBuffer base = buffer.get();
    int64_t at = std::clamp<int64_t>(cursorFrame.get(), 0, base.frameCount());
    AudioEditorLengthChange change = AudioEditorLengthChange::inserted(at, count);
    if (const auto& current = selection.get()) {
        if (const auto range = base.clampedRange(*current)) {
            base = removingFrames(base, *range);
            at = std::min(range->lower, base.frameCount());
            change = AudioEditorLengthChange::replaced(*range, count);
        }
    }
    AudioEditorBuffer pasted = AudioEditorOps::inserting(base, *clip, at);
    commit(std::move(pasted), at + count, FrameRange{at, at + count}, change);
}

void AudioEditorModel::delete_()
{
    if (const auto range = cutRange())
        removeFrames(*range);
}

namespace {

// A level or fade operation over the selection only (never the whole file).
void applyToSelection(AudioEditorModel& model, AudioEditorOps::RangeOperation operation)
{
    const auto& current = model.selection.get();
    if (!current)
        return;
    const auto range = model.buffer.get().clampedRange(*current);
    if (!range)
        return;
    model.commit(operation(model.buffer.get(), *range), model.cursorFrame.get(), current,
                 AudioEditorLengthChange::none());
}

} // namespace

void AudioEditorModel::fadeIn()
{
    applyToSelection(*this, AudioEditorOps::fadeIn);
}

void AudioEditorModel::fadeOut()
{
    applyToSelection(*this, AudioEditorOps::fadeOut);
}

void AudioEditorModel::silence()
{
    applyToSelection(*this, AudioEditorOps::silenced);
}

void AudioEditorModel::reverse()
{
    const auto range = activeRange();
    if (!range)
        return;
    commit(AudioEditorOps::reversed(buffer.get(), *range), cursorFrame.get(), selection.get(),
           AudioEditorLengthChange::none());
}

void AudioEditorModel::trim()
{
    const auto& current = selection.get();
    if (!current)
        return;
    const FrameRange range = *current;
    commit(AudioEditorOps::slice(buffer.get(), range), 0, std::nullopt, AudioEditorLengthChange::kept(range));
    zoomToFit();
}

void AudioEditorModel::convertToStereo()
{
    const AudioEditorBuffer& audio = buffer.get();
    if (audio.channels != 1 || audio.isEmpty())
        return;
    commit(AudioEditorOps::withChannels(audio, 2), cursorFrame.get(), selection.get(),
           AudioEditorLengthChange::none());
}

void AudioEditorModel::applyEq(const EqSettings& settings)
{
    const auto range = activeRange();
    if (!range || settings.isTransparent())
        return;
    commit(EqProcessor::applied(buffer.get(), *range, settings), cursorFrame.get(), selection.get(),
           AudioEditorLengthChange::none());
}

void AudioEditorModel::toggleEq()
{
    const bool enabled = !eqEnabled.get();
    eqEnabled.set(enabled);
    if (onEqChanged)
        onEqChanged(enabled);
}

} // namespace zorv
