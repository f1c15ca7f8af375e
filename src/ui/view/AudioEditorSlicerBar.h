#pragma once

#include "dsp/slicer/AudioEditorSlicerMode.h"
#include "settings/AudioEditorTheme.h"
#include "ui/buttons/AudioEditorViewButtons.h"
#include "ui/controls/ValueBinding.h"
#include "ui/kit/AudioEditorHelp.h"
#include "ui/kit/AudioEditorLayout.h"
#include "ui/kit/ObservedPaint.h"
#include "ui/view/AudioEditorSlicerFields.h"

#include <QWidget>

#include <map>
#include <vector>

class QAbstractButton;

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

class AudioEditorChoiceGroup;
class AudioEditorSlicerBarLayout;
class AudioEditorSlicerStatus;
class AudioEditorSlicesNameField;
class AudioEditorStepperField;

// The bar under the top bar while slice mode is on: the slicing mode, that
// mode's settings (swapped at once when the mode changes), the fades, the
// slice files' name, Save Slices and, pinned to the right, the slice count or
// the last save's notice. Laid out by the slicer bar layout, so items that do
// not fit are dropped from the right end. Every control edits the model.
class AudioEditorSlicerBar final : public QWidget {
public:
    // What the bar is built with.
    struct Setup {
        AudioEditorTheme theme;
        AudioEditorLayout layout;
        AudioEditorHelp help;
        AudioEditorButtonFactory makeButton;
        // The view's "slices name focused" state, which the name field's
        // focus follows and reports to.
        ValueBinding<bool> nameFocused;
    };

    AudioEditorSlicerBar(AudioEditorModel& model, Setup setup, QWidget* parent = nullptr);

    AudioEditorChoiceGroup* modeChoice() const { return modeChoice_; }
    // Grid mode's division choice; none in the other modes.
    AudioEditorChoiceGroup* divisionChoice() const { return divisionChoice_; }
    // The field when its mode shows it (the fades always), else none.
    AudioEditorStepperField* field(AudioEditorSlicerField field) const;
    AudioEditorSlicesNameField* nameField() const { return nameField_; }
    QAbstractButton* saveButton() const { return save_; }
    AudioEditorSlicerStatus* status() const { return status_; }
    AudioEditorSlicerBarLayout* barLayout() const { return layout_; }
    // The layout's items in order (rows, choices, the button, the status).
    std::vector<QWidget*> items() const;

    static constexpr int trailingGap = 10;
    static constexpr int rowInset = 10;
    static constexpr double fieldPadding = 8;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followMode();
    void relayItems();
    QWidget* row(std::initializer_list<QWidget*> items, bool shrinks = false);
    QWidget* fieldRow(const std::vector<AudioEditorSlicerField>& fields);
    AudioEditorStepperField* makeField(AudioEditorSlicerField field);
    QWidget* barLabel(const QString& text);

    AudioEditorModel& model_;
    Setup setup_;
    AudioEditorSlicerBarLayout* layout_;
    AudioEditorChoiceGroup* modeChoice_ = nullptr;
    AudioEditorChoiceGroup* divisionChoice_ = nullptr;
    std::optional<AudioEditorSlicer::Mode> shownMode_;
    std::vector<QWidget*> modeItems_;
    std::map<AudioEditorSlicerField, AudioEditorStepperField*> fields_;
    QWidget* fadeRow_ = nullptr;
    QWidget* nameRow_ = nullptr;
    AudioEditorSlicesNameField* nameField_ = nullptr;
    QAbstractButton* save_ = nullptr;
    AudioEditorSlicerStatus* status_ = nullptr;
    ObservedRefresh mode_;
    ObservedRefresh focus_;
};

} // namespace zorv::ui
