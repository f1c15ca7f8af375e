#pragma once

#include <QString>

#include <optional>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// The texts of the status line's readout, from the model: the highest level
// heard, the cursor and the selection's start, end and length in the model's
// time unit.

// The level field: its value text and whether it shows the red badge (the
// level rounded to a tenth of a dB is at or above full scale).
struct AudioEditorLevelText {
    QString value;
    bool clipped = false;

    friend bool operator==(const AudioEditorLevelText&, const AudioEditorLevelText&) = default;
};

struct AudioEditorReadoutTexts {
    AudioEditorLevelText level;
    QString cursor;
    QString start;
    QString end;
    QString length;
};

// "–" without a level; else 20 log10 of it (in float precision) to a tenth:
// "0 dB", "+1.6 dB" or "-6.0 dB".
AudioEditorLevelText levelText(std::optional<float> maxLevel);

// Reads (through observation) cursorFrame, selection, timeUnit, buffer and
// maxLevel. Start, end and length are "–" without a selection.
AudioEditorReadoutTexts readoutTexts(const AudioEditorModel& model);

// The dash shown for a value that does not exist (U+2013).
QString noValueText();

} // namespace zorv::ui
