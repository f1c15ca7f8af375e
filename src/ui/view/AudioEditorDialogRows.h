#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/buttons/AudioEditorViewButtons.h"
#include "ui/kit/AudioEditorHelp.h"
#include "ui/kit/AudioEditorLayout.h"

class QWidget;

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

class AudioEditorDialogPanel;

// What the dialog rows are built with.
struct AudioEditorDialogSetup {
    AudioEditorTheme theme;
    AudioEditorLayout layout;
    AudioEditorHelp help;
    AudioEditorButtonFactory makeButton;
};

// The panel of the model's open dialog: its title, its rows and the Cancel
// and OK buttons (Cancel closes without applying, OK confirms: applies as one
// undo step, or beeps and stays open on a value that does not stand). Every
// control follows the model while the panel lives.
AudioEditorDialogPanel* buildDialogPanel(AudioEditorModel& model, const AudioEditorDialogSetup& setup,
                                         QWidget* parent);

} // namespace zorv::ui
