#pragma once

#include "ui/buttons/AudioEditorViewButtons.h"
#include "ui/kit/AudioEditorHelp.h"

#include <functional>

class QAbstractButton;
class QWidget;

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// What the slicer bar's Save Slices button asks of the editor model: whether
// saving is possible now (read inside observation, so the button follows
// every property it reads) and the save itself.
struct AudioEditorSlicerActions {
    std::function<bool()> canSaveSlices;
    std::function<void()> saveSlices;

    // The model's own canSaveSlices and saveSlices.
    static AudioEditorSlicerActions of(AudioEditorModel& model);
};

// The "Save Slices" button: enabled while canSaveSlices holds, a click saves,
// its tooltip follows the save-slices command's shortcut through `help`.
QAbstractButton* makeSaveSlicesButton(const AudioEditorButtonFactory& factory, AudioEditorSlicerActions actions,
                                      AudioEditorHelp help, QWidget* parent = nullptr);

} // namespace zorv::ui
