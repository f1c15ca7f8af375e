#pragma once

#include "editor/AudioEditorModel.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zorv::ui {

// What the value dialog panel shows for each dialog, as data.

// The allowed values of a dB field, in dB.
struct AudioEditorDbRange {
    double lower = 0.0;
    double upper = 0.0;
};

// "Gain", "Normalize", "Convert to Mono", "Pitch / Time"; empty for none.
QString dialogTitle(std::optional<AudioEditorModel::Dialog> dialog);

// The row labels top to bottom ("GAIN"; "MAX LEVEL"; "SOURCE"; "MODE",
// "TIME", "PITCH", "CYCLE"); none for no dialog.
QStringList dialogRowLabels(std::optional<AudioEditorModel::Dialog> dialog);

// The dB field's range for gain (−24 … 24) and normalize (−24 … 0).
std::optional<AudioEditorDbRange> dbRangeOf(AudioEditorModel::Dialog dialog);

// "-24 to +24 dB · ↑ ↓ ±1, ⇧ ±10": each bound rounded to hundredths, "0"
// when that is zero, else signed.
QString dbFieldToolTip(AudioEditorDbRange range);

// The mono dialog's choices in order, with their titles.
struct AudioEditorMonoChoice {
    AudioEditorMonoSource source;
    const char* title;
};
inline constexpr AudioEditorMonoChoice monoChoices[] = {
    {AudioEditorMonoSource::left, "Left Channel"},
    {AudioEditorMonoSource::right, "Right Channel"},
    {AudioEditorMonoSource::mix, "Mix"},
};

} // namespace zorv::ui
