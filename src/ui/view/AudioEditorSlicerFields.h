#pragma once

#include "dsp/slicer/AudioEditorSlicerMode.h"
#include "platform/observation/Observation.h"
#include "ui/controls/StepperGesture.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// The slicer bar's number fields, as data: which model property each one
// edits, its bounds and steps, whether the wheel moves it, its text and tip.
enum class AudioEditorSlicerField : std::uint8_t {
    threshold, minSilence, sensitivity, preRoll, tail, transientLength, offset, gridLength, fadeIn, fadeOut,
};

struct AudioEditorSlicerFieldInfo {
    AudioEditorSlicerField field;
    // The row's label; empty for the second field of a shared row.
    const char* label;
    platform::Observable<int64_t> AudioEditorModel::*property;
    StepperRule rule;
    bool scrolls;
    std::function<QString(int64_t)> format;
    const char* tip;
};

// The fields in bar order.
const std::vector<AudioEditorSlicerFieldInfo>& slicerFieldInfos();
const AudioEditorSlicerFieldInfo& slicerFieldInfo(AudioEditorSlicerField field);

// The rows of a slicing mode's own settings, each a list of fields (left to
// right); grid mode shows its division choice before them.
std::vector<std::vector<AudioEditorSlicerField>> slicerModeRows(AudioEditorSlicer::Mode mode);

} // namespace zorv::ui
