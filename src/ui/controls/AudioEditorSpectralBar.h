#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/buttons/AudioEditorViewButtons.h"
#include "ui/kit/AudioEditorHelp.h"
#include "ui/kit/AudioEditorLayout.h"
#include "ui/kit/ObservedPaint.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

class AudioEditorChoiceGroup;
class AudioEditorStepperField;
class AudioEditorTextLabel;
class AudioEditorSlicerBarLayout;

// What the spectral bar asks of the editor model beyond its properties: the
// two enable tests (read inside observation, so the buttons follow every
// property they read) and the whole-mask operation (0 clears, 1 resets).
struct AudioEditorSpectralActions {
    std::function<bool()> canClearSpectrum;
    std::function<bool()> canResetSpectrum;
    std::function<void(float)> setSpectrum;

    // The model's own canClearSpectrum, canResetSpectrum and setSpectrum.
    static AudioEditorSpectralActions of(AudioEditorModel& model);
};

// The bar shown under the top bar while spectral mode is on: the brush
// choice, the brush size, the intensity with the level one pass applies, Clear
// and Reset for the whole mask, and a hint pinned to the right edge. Laid out
// by the slicer bar layout, so items that do not fit are dropped from the
// right. It keeps no state: everything is the model's.
class AudioEditorSpectralBar final : public QWidget {
public:
    AudioEditorSpectralBar(AudioEditorModel& model, AudioEditorSpectralActions actions, const AudioEditorTheme& theme,
                           const AudioEditorLayout& layout, AudioEditorHelp help,
                           const AudioEditorButtonFactory& buttons, QWidget* parent = nullptr);

    AudioEditorChoiceGroup* brushChoice() const { return brush_; }
    AudioEditorStepperField* sizeField() const { return size_; }
    AudioEditorStepperField* intensityField() const { return intensity_; }
    AudioEditorTextLabel* levelLabel() const { return level_; }
    QAbstractButton* clearButton() const { return clear_; }
    QAbstractButton* resetButton() const { return reset_; }
    AudioEditorTextLabel* hintLabel() const { return hint_; }
    AudioEditorSlicerBarLayout* barLayout() const { return layout_; }

    static constexpr int groupInset = 12;
    static constexpr int levelWidth = 54;
    static constexpr int trailingGap = 10;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* row(int inset, std::initializer_list<QWidget*> items);
    AudioEditorTextLabel* barLabel(const QString& text);
    void refresh();

    AudioEditorModel& model_;
    AudioEditorTheme theme_;
    AudioEditorLayout metrics_;
    AudioEditorSlicerBarLayout* layout_ = nullptr;
    AudioEditorChoiceGroup* brush_ = nullptr;
    AudioEditorStepperField* size_ = nullptr;
    AudioEditorStepperField* intensity_ = nullptr;
    AudioEditorTextLabel* level_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    QAbstractButton* reset_ = nullptr;
    AudioEditorTextLabel* hint_ = nullptr;
    ObservedRefresh texts_;
};

} // namespace zorv::ui
