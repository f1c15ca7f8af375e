#pragma once

#include "dsp/loop/AudioEditorLoopFinder.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// Everything the loop panel shows, derived from the model in one go: the
// panel keeps none of it, it computes this afresh whenever a property read
// here changes. The static functions are the rules behind each field.
struct AudioEditorLoopPanelState {
    QString start;  // the shown loop's start, end and length in the time unit
    QString end;
    QString length;
    QString pointsNote;
    bool zeroCrossing = false;
    QString crossfadeNote;
    bool equalPower = false;
    bool canApplyCrossfade = false;
    bool canFind = false;
    bool canStepCandidates = false;
    QString status;
    bool playing = false;

    // Reads the model's members through observation.
    static AudioEditorLoopPanelState of(const AudioEditorModel& model);

    // Why the file shows no stored loop, if it does not.
    static QString pointsNoteText(bool canStoreLoop, bool hasLoopPoints);
    // "limited to <frames> (audio before the start)" while the crossfade is cut short.
    static QString crossfadeNoteText(bool limited, const QString& framesText);
    // The search status: analysing, the candidate shown, the search's notice,
    // or how many candidates there are.
    static QString statusText(bool analyzing, std::optional<std::size_t> candidateIndex,
                          const std::vector<AudioEditorLoopFinder::Proposal>& candidates,
                          const std::optional<std::string>& notice);
    // Whether there is another candidate to step to.
    static bool candidateStepsEnabled(std::size_t count, std::optional<std::size_t> candidateIndex);
    // A match of 0 ... 1 as a whole percentage, halves away from zero.
    static int64_t matchPercent(double match);
    // The crossfade stepper's text of a table index ("0 ms" ... "3000 ms").
    static QString crossfadeStepText(int64_t step);
    // The tooltip of a nudge button.
    static QString nudgeToolTip(bool zeroCrossing, bool earlier);
};

// The joint button: stops this document's playback while it plays, else
// plays the loop's joint while loop editing is on, else nothing. Callbacks
// the document has not installed are skipped.
void pressJointButton(AudioEditorModel& model);

} // namespace zorv::ui
