/*
 * Works out what the loop panel shows from the model, and what its joint button does. of() reads
 * the model once and passes plain values to the static functions, which hold the wording and the
 * enabling rules and, apart from the crossfade step table, need no model. Nothing is stored
 * between calls. pressJointButton() goes the other way, from a click to the document's callbacks.
 */
#include "ui/loop/AudioEditorLoopPanelState.h"

#include "editor/AudioEditorModel.h"

#include <algorithm>
#include <cmath>

namespace zorv::ui {

namespace {

// Reads the time unit and the buffer through get(), so a change of either makes the panel format
// its texts again.
QString formatted(const AudioEditorModel& model, int64_t frames)
{
    const AudioEditorTimeUnit unit = model.timeUnit.get();
    return QString::fromStdString(unit.format(static_cast<double>(frames), model.buffer.get().sampleRate));
}

} // namespace

AudioEditorLoopPanelState AudioEditorLoopPanelState::of(const AudioEditorModel& model)
{
    AudioEditorLoopPanelState state;
    // With no loop to show, start, end and length all appear as zero.
    const FrameRange loop = model.shownLoop().value_or(FrameRange{0, 0});
    state.start = formatted(model, loop.lower);
    state.end = formatted(model, loop.upper);
    // The upper end is not part of the loop: 1000 to 5000 is 4000 frames long.
    state.length = formatted(model, loop.upper - loop.lower);
    state.pointsNote = pointsNoteText(model.canStoreLoop.get(), model.loopPoints.get().has_value());
    state.zeroCrossing = model.loopZeroCrossing.get();

    const int64_t fadeFrames = model.loopCrossfadeFrames();
    const bool limited = model.loopCrossfadeLimited();
    state.crossfadeNote = crossfadeNoteText(limited, limited ? formatted(model, fadeFrames) : QString());
    state.equalPower = model.loopCrossfadeEqualPower.get();
    // A crossfade of no frames leaves nothing to write.
    state.canApplyCrossfade = fadeFrames > 0;

    const bool analyzing = model.loopAnalyzing.get();
    const auto candidates = model.loopCandidates();
    const auto index = model.loopCandidateIndex();
    state.canFind = !analyzing;
    state.canStepCandidates = candidateStepsEnabled(candidates.size(), index);
    state.status = statusText(analyzing, index, candidates, model.loopFindNotice.get());
    state.playing = model.previewPlaying.get();
    return state;
}

// The format comes first: if it cannot store a loop, that note appears even when loop points
// exist.
QString AudioEditorLoopPanelState::pointsNoteText(bool canStoreLoop, bool hasLoopPoints)
{
    if (!canStoreLoop)
        return QStringLiteral("Not saved in this format (WAV / AIFF only)");
    if (!hasLoopPoints)
        return QStringLiteral("No loop yet: whole file shown");
    return {};
}

QString AudioEditorLoopPanelState::crossfadeNoteText(bool limited, const QString& framesText)
{
    if (!limited)
        return {};
    return QStringLiteral("limited to ") + framesText + QStringLiteral(" (audio before the start)");
}

// The order decides: a running search hides everything else, then comes the chosen candidate, then
// the notice, which needs an empty list. Index 1 of 3 with match 0.876 gives "Candidate 2 of 3 ·
// match 88 %". An index beyond the list falls through to the plain count.
QString AudioEditorLoopPanelState::statusText(bool analyzing, std::optional<std::size_t> candidateIndex,
                                          const std::vector<AudioEditorLoopFinder::Proposal>& candidates,
                                          const std::optional<std::string>& notice)
{
    const auto n = static_cast<qlonglong>(candidates.size());
    if (analyzing)
        return QStringLiteral("Analyzing the sound, please wait…");
    if (candidateIndex && *candidateIndex < candidates.size())
        return QStringLiteral("Candidate %1 of %2 · match %3 %")
            .arg(static_cast<qlonglong>(*candidateIndex) + 1)
            .arg(n)
            .arg(static_cast<qlonglong>(matchPercent(candidates[*candidateIndex].match)));
    if (n == 0)
        return notice ? QString::fromStdString(*notice) : QString();
    if (n == 1)
        return QStringLiteral("1 loop candidate");
    return QStringLiteral("%1 loop candidates").arg(n);
}

// A single candidate can still be stepped to while none is chosen; once it is chosen there is no
// other.
bool AudioEditorLoopPanelState::candidateStepsEnabled(std::size_t count, std::optional<std::size_t> candidateIndex)
{
    return count >= 2 || (count == 1 && !candidateIndex);
}

int64_t AudioEditorLoopPanelState::matchPercent(double match)
{
    // 0.996 becomes 99.6 and shows as 100, so 100 % need not mean an exact match.
    return std::llround(match * 100.0);
}

QString AudioEditorLoopPanelState::crossfadeStepText(int64_t step)
{
    const auto& steps = AudioEditorModel::loopCrossfadeSteps;
    // Clamped while still signed: -1 becomes 0, where a direct cast to size_t would give a huge
    // index.
    const auto index = std::clamp<int64_t>(step, 0, static_cast<int64_t>(steps.size()) - 1);
    return QStringLiteral("%1 ms").arg(static_cast<qlonglong>(steps[static_cast<std::size_t>(index)]));
}

QString AudioEditorLoopPanelState::nudgeToolTip(bool zeroCrossing, bool earlier)
{
    if (zeroCrossing)
        return earlier ? QStringLiteral("To the previous zero crossing (Shift: ten)")
                       : QStringLiteral("To the next zero crossing (Shift: ten)");
    return earlier ? QStringLiteral("Earlier by one sample (Shift: ten)") : QStringLiteral("Later by one sample (Shift: ten)");
}

void pressJointButton(AudioEditorModel& model)
{
    // While playing, the press ends here even without a callback; it does not go on to play the
    // joint.
    if (model.previewPlaying.peek()) {
        if (model.onPreviewChanged)
            model.onPreviewChanged(false);
    } else if (model.editLoopEnabled.peek()) {
        if (model.onPlayJoint)
            model.onPlayJoint();
    }
}

} // namespace zorv::ui
