/*
 * Holds the table that describes the slicer's number fields and the lists that say which of them a
 * mode shows. The table is built on first use and then shared, and a single field's entry is found
 * by its enum value. To add a field, give it an enumerator and a table entry, then name it in a
 * mode's rows or place it in the bar itself.
 */
#include "ui/view/AudioEditorSlicerFields.h"

#include "editor/AudioEditorModel.h"
#include "ui/controls/ValueWithUnit.h"

#include <algorithm>

namespace zorv::ui {

namespace {

using F = AudioEditorSlicerField;
using M = AudioEditorModel;

// Reading the Min. silence entry: values run from 10 to 5000 and reset to 50; a step is 10, or 1
// with Shift, and takes 2 points of dragging, so 100 points change it by 500. Entries with nullopt
// define no separate Shift step. Threshold is the one field that does not scroll. The two
// "Length:" fields edit different properties with different upper bounds, 500 and 100, and are
// shown in different modes. Steps and resets are also spelled out in the tips, so change both
// together.
std::vector<AudioEditorSlicerFieldInfo> makeInfos()
{
    auto unit = [](const char* suffix) { return valueWithUnitFormat(QString::fromUtf8(suffix)); };
    // {lower, upper, reset, step, Shift step, points per step}
    return {
        {F::threshold, "Threshold:", &M::sliceThresholdDb, {-60, 0, -30, 1, std::nullopt, 4}, false, unit(" dB"),
         "Level a slice must reach: drag up / down, double-click = default. Resets the slices."},
        {F::minSilence, "Min. silence:", &M::sliceMinSilenceMs, {10, 5000, 50, 10, 1, 2}, true, unit(" ms"),
         "Minimum time to accept as silence: shorter dips below the threshold do not split a slice. Scroll or drag "
         "up / down = 10 ms, with Shift = 1 ms; double-click = default. Resets the slices."},
        {F::sensitivity, "Sensitivity:", &M::sliceSensitivity, {0, 100, 50, 5, 1, 3}, true, unit(" %"),
         "Higher = softer hits split too (too high: noise splits). Scroll or drag up / down = 5 %, with Shift = 1 %; "
         "double-click = default. Resets the slices."},
        {F::preRoll, "Pre-roll:", &M::sliceTransientPreRollMs, {0, 100, 5, 1, std::nullopt, 3}, true, unit(" ms"),
         "Audio kept before each attack. Scroll or drag up / down = 1 ms; double-click = default. Resets the slices."},
        {F::tail, "Tail:", &M::sliceTailDb, {-120, -6, -50, 1, std::nullopt, 3}, true, unit(" dB"),
         "A slice ends once its sound fell this far under the hit (or into the background noise), at the latest on "
         "the next hit. Lower = longer tails. Scroll or drag up / down = 1 dB; double-click = default. Resets the "
         "slices."},
        {F::transientLength, "Length:", &M::sliceTransientLengthPercent, {0, 500, 100, 5, 1, 3}, true, unit(" %"),
         "Each slice's detected length scaled by this (100 % = as detected), at the latest up to the next slice. "
         "Scroll or drag up / down = 5 %, with Shift = 1 %; double-click = 100 %. Resets the slices."},
        {F::offset, "Offset:", &M::sliceGridOffset, {-10000, 10000, 0, 10, 1, 2}, true, offsetText,
         "Moves every slice start, in samples. Scroll or drag up / down = 10, with Shift = 1; double-click = 0. "
         "Resets the slices."},
        {F::gridLength, "Length:", &M::sliceGridLengthPercent, {0, 100, 100, 5, 1, 3}, true, unit(" %"),
         "Shortens each slice to this share of its length. Scroll or drag up / down = 5 %, with Shift = 1 %; "
         "double-click = 100 %. Resets the slices."},
        {F::fadeIn, "Fade:", &M::sliceFadeInSamples, {0, 500, 0, 1, std::nullopt, 1}, true, unit(" smp"),
         "Fade in at the start of each slice, in samples (removes clicks): heard by Play Slice, applied to the saved "
         "slices. Scroll or drag up / down = 1; double-click = 0."},
        {F::fadeOut, "", &M::sliceFadeOutSamples, {0, 500, 0, 1, std::nullopt, 1}, true, unit(" smp"),
         "Fade out at the end of each slice, in samples (removes clicks): heard by Play Slice, applied to the saved "
         "slices. Scroll or drag up / down = 1; double-click = 0."},
    };
}

} // namespace

const std::vector<AudioEditorSlicerFieldInfo>& slicerFieldInfos()
{
    // Built once, on the first call, and never changed afterwards, so references to its entries
    // stay valid while the program runs.
    static const std::vector<AudioEditorSlicerFieldInfo> infos = makeInfos();
    return infos;
}

const AudioEditorSlicerFieldInfo& slicerFieldInfo(AudioEditorSlicerField field)
{
    const auto& infos = slicerFieldInfos();
    // The result is dereferenced without a test for end(), so every enumerator must have an entry
    // in makeInfos.
    return *std::find_if(infos.begin(), infos.end(), [field](const auto& info) { return info.field == field; });
}

// Each inner list becomes one labelled row, which shows just its first field's label. Here every
// row holds a single field, so each gets its own label. The fades are left out because the bar
// keeps them in all modes.
std::vector<std::vector<AudioEditorSlicerField>> slicerModeRows(AudioEditorSlicer::Mode mode)
{
    switch (mode) {
    case AudioEditorSlicer::Mode::transients:
        return {{F::sensitivity}, {F::preRoll}, {F::tail}, {F::transientLength}};
    case AudioEditorSlicer::Mode::stripSilence:
        return {{F::threshold}, {F::minSilence}};
    case AudioEditorSlicer::Mode::grid:
        return {{F::offset}, {F::gridLength}};
    }
    // Reached only by a value outside the three modes, which then gets no rows.
    return {};
}

} // namespace zorv::ui
