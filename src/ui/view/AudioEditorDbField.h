#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/view/AudioEditorDialogContent.h"

#include <QWidget>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

class AudioEditorNumberField;

// The gain and normalize dialogs' value box: the typed dB text bound to the
// model's dialog text (edits that would not stand are refused while typed),
// then the unit, in a 96 × 28 point box with an accent border.
class AudioEditorDbField final : public QWidget {
    Q_OBJECT

public:
    AudioEditorDbField(AudioEditorModel& model, AudioEditorDbRange range, const AudioEditorTheme& theme,
                       QWidget* parent = nullptr);

    AudioEditorNumberField* field() const { return field_; }

    static constexpr int width = 96;
    static constexpr int height = 28;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AudioEditorTheme theme_;
    AudioEditorNumberField* field_;
};

} // namespace zorv::ui
