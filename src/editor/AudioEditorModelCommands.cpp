/*
 * Edits the audio buffer by building a new one from the old and handing it to commit, which pushes
 * a snapshot, installs the buffer and places cursor, selection, markers and loop. The edits share
 * one path: settle the range, compute on copies inside longWork, then commit with an
 * AudioEditorLengthChange that tells how old frame positions map to new ones. Cut, copy and paste
 * also share the clipboard. Cut and delete refuse to empty the file, and fades and silence need a
 * selection, while reverse and EQ fall back to the whole audio.
 */
#include "editor/AudioEditorModel.h"

#include "dsp/ops/AudioEditorOps.h"
#include "dsp/eq/EqProcessor.h"
#include "platform/threads/LongWork.h"

#include <new>
#include <stdexcept>

namespace zorv {

namespace {

// The buffer without the frames of `range` (inside it), in fresh storage.
AudioEditorBuffer removingFrames(const AudioEditorBuffer& audio, FrameRange range)
{
    const auto samples = audio.samples();
    // Samples are interleaved, so frame bounds are scaled by the channel count. In stereo,
    // removing frames 2 to 5 drops samples 4 up to, but not including, 10.
    const auto cutFrom = static_cast<std::size_t>(range.lower * audio.channels);
    const auto cutTo = static_cast<std::size_t>(range.upper * audio.channels);
    SampleVector kept;
    kept.reserve(samples.size() - (cutTo - cutFrom));
    kept.insert(kept.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(cutFrom));
    kept.insert(kept.end(), samples.begin() + static_cast<std::ptrdiff_t>(cutTo), samples.end());
    return AudioEditorBuffer(std::move(kept), audio.channels, audio.sampleRate);
}

} // namespace

bool AudioEditorModel::hasAudio() const
{
    return !buffer.get().isEmpty();
}

bool AudioEditorModel::hasSelection() const
{
    return selection.get().has_value();
}

// The selection wins and is returned as stored, unclamped; without one the whole buffer is the
// range. Only an empty buffer with no selection gives nothing, which callers treat as "do
// nothing".
std::optional<FrameRange> AudioEditorModel::activeRange() const
{
    if (const auto& current = selection.get())
        return current;
    if (buffer.get().isEmpty())
        return std::nullopt;
    return FrameRange{0, frameCount()};
}

// A selection covering the whole file is refused, so that at least one frame remains: of 1000
// frames, 999 may go but not all 1000.
bool AudioEditorModel::canCut() const
{
    const auto& current = selection.get();
    return current && current->count() < frameCount();
}

// canCut has to come first, as it is what guarantees that the selection can be dereferenced.
std::optional<FrameRange> AudioEditorModel::cutRange() const
{
    return canCut() ? buffer.get().clampedRange(*selection.get()) : std::nullopt;
}

void AudioEditorModel::removeFrames(FrameRange range)
{
    AudioEditorBuffer kept = platform::longWork([audio = buffer.get(), range] { return removingFrames(audio, range); });
    // The cursor lands where the removed frames began, and the selection is dropped because its
    // frames are gone.
    commit(std::move(kept), range.lower, std::nullopt, AudioEditorLengthChange::removed(range));
}

void AudioEditorModel::cut()
{
    const auto range = cutRange();
    if (!range)
        return;
    // The slice must be taken before removeFrames, whose commit replaces the buffer it reads from.
    clipboard.set(AudioEditorOps::slice(buffer.get(), *range));
    removeFrames(*range);
}

void AudioEditorModel::copy()
{
    if (const auto& current = selection.get())
        clipboard.set(AudioEditorOps::slice(buffer.get(), *current));
}

namespace {

struct Pasted {
    AudioEditorBuffer audio;
    int64_t at = 0;
    int64_t count = 0;
    AudioEditorLengthChange change;
};

// The copied audio at the base's rate put in at the cursor, or over the
// selection. Nothing when the clip could not be held at that rate.
std::optional<Pasted> pasting(const AudioEditorBuffer& copied, AudioEditorBuffer base, int64_t cursor,
                              std::optional<FrameRange> over)
{
    std::optional<AudioEditorBuffer> clip;
    try {
        // Only the rate conversion is guarded: a clip it cannot hold turns the paste into no edit
        // at all.
        clip = AudioEditorOps::withSampleRate(copied, base.sampleRate);
    } catch (const std::length_error&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const int64_t count = clip->frameCount();
    int64_t at = std::clamp<int64_t>(cursor, 0, base.frameCount());
    AudioEditorLengthChange change = AudioEditorLengthChange::inserted(at, count);
    if (over) {
        // A selection that clamps to nothing leaves the insertion at the cursor in force.
        if (const auto range = base.clampedRange(*over)) {
            base = removingFrames(base, *range);
            // The cursor no longer counts here. With 100 frames, 20 to 50 selected and a clip of
            // 10, the base shrinks to 70, the clip goes in at 20 and the result has 80 frames.
            at = std::min(range->lower, base.frameCount());
            change = AudioEditorLengthChange::replaced(*range, count);
        }
    }
    return Pasted{AudioEditorOps::inserting(base, *clip, at), at, count, change};
}

} // namespace

void AudioEditorModel::paste()
{
    if (clipboard.isEmpty())
        return;
    std::optional<Pasted> pasted =
        platform::longWork([copied = *clipboard.contents(), base = buffer.get(), cursor = cursorFrame.get(),
                            over = selection.get()] { return pasting(copied, base, cursor, over); });
    if (!pasted)
        return;
    const int64_t at = pasted->at;
    // The pasted frames become the selection, with the cursor at their end: 20 to 30 and 30 for a
    // clip of 10 put in at 20.
    commit(std::move(pasted->audio), at + pasted->count, FrameRange{at, at + pasted->count}, pasted->change);
}

bool AudioEditorModel::canPaste() const
{
    return hasAudio() && !clipboard.isEmpty();
}

// Follows the same rule as cut, but leaves the clipboard as it was.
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
    AudioEditorBuffer result =
        platform::longWork([operation, audio = model.buffer.get(), range = *range] { return operation(audio, range); });
    model.commit(std::move(result), model.cursorFrame.get(), current, AudioEditorLengthChange::none());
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
    AudioEditorBuffer result = platform::longWork(
        [audio = buffer.get(), range = *range] { return AudioEditorOps::reversed(audio, range); });
    commit(std::move(result), cursorFrame.get(), selection.get(), AudioEditorLengthChange::none());
}

void AudioEditorModel::trim()
{
    const auto& current = selection.get();
    if (!current)
        return;
    // Held as a copy, since commit clears the selection while the range is still needed to
    // describe the change.
    const FrameRange range = *current;
    AudioEditorBuffer kept =
        platform::longWork([audio = buffer.get(), range] { return AudioEditorOps::slice(audio, range); });
    commit(std::move(kept), 0, std::nullopt, AudioEditorLengthChange::kept(range));
    // Has to follow commit: installing a buffer only lowers a zoom above the new limit, and does
    // not otherwise fit the view to the shorter audio.
    zoomToFit();
}

void AudioEditorModel::convertToStereo()
{
    if (!canConvertToStereo())
        return;
    AudioEditorBuffer stereo =
        platform::longWork([audio = buffer.get()] { return AudioEditorOps::withChannels(audio, 2); });
    commit(std::move(stereo), cursorFrame.get(), selection.get(), AudioEditorLengthChange::none());
}

bool AudioEditorModel::canConvertToMono() const
{
    return buffer.get().channels >= 2;
}

bool AudioEditorModel::canConvertToStereo() const
{
    return hasAudio() && buffer.get().channels == 1;
}

void AudioEditorModel::applyEq(const EqSettings& settings)
{
    const auto range = activeRange();
    // Transparent settings stop here, so they push no snapshot and leave the content version
    // alone.
    if (!range || settings.isTransparent())
        return;
    AudioEditorBuffer equalised = platform::longWork(
        [audio = buffer.get(), range = *range, settings] { return EqProcessor::applied(audio, range, settings); });
    commit(std::move(equalised), cursorFrame.get(), selection.get(), AudioEditorLengthChange::none());
}

void AudioEditorModel::toggleEq()
{
    const bool enabled = !eqEnabled.get();
    // Set before the callback runs, so a listener that reads the model back sees the new state.
    // The buffer is not touched.
    eqEnabled.set(enabled);
    if (onEqChanged)
        onEqChanged(enabled);
}

} // namespace zorv
