#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/kit/AudioEditorHelp.h"
#include "ui/kit/AudioEditorLayout.h"
#include "ui/kit/ObservedPaint.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

class AudioEditorJointView;
class AudioEditorStepperField;
class EditorButton;
struct EditorButtonLook;
class LoopPanelCheckbox;
class LoopPanelText;

// The workbench for the loop being edited, the whole content of a
// document's loop panel. Top to bottom: the joint view (taking all the height
// the rows leave), the loop's start, end and length with nudge buttons and
// the zero-crossing switch, the crossfade length and shape with the button
// that writes it, and the loop search with its candidate steps, status and
// the button that plays the joint.
//
// It keeps no state: every text, highlight and enabled state is derived from
// the model again whenever a model property it read changes, and every
// control calls a model method, writes a model property or calls one of the
// model's callbacks to the document.
class AudioEditorLoopPanel final : public QWidget {
public:
    AudioEditorLoopPanel(AudioEditorModel& model, const AudioEditorTheme& theme, const AudioEditorLayout& layout,
                         AudioEditorHelp help, QWidget* parent = nullptr);
    ~AudioEditorLoopPanel() override;

    // Draws with another theme from now on (the controls are made again);
    // the same theme again changes nothing.
    void setTheme(const AudioEditorTheme& theme);
    const AudioEditorTheme& theme() const { return theme_; }

    // Whether Shift is held at a nudge's click; the keyboard state by default.
    void setShiftSource(std::function<bool()> shiftDown);

    // The controls, for the window that hosts the panel and for tests.
    struct Controls {
        AudioEditorJointView* jointView = nullptr;
        EditorButton* startEarlier = nullptr;
        LoopPanelText* start = nullptr;
        EditorButton* startLater = nullptr;
        EditorButton* endEarlier = nullptr;
        LoopPanelText* end = nullptr;
        EditorButton* endLater = nullptr;
        LoopPanelText* length = nullptr;
        LoopPanelCheckbox* zeroCrossing = nullptr;
        LoopPanelText* pointsNote = nullptr;
        AudioEditorStepperField* crossfade = nullptr;
        EditorButton* linear = nullptr;
        EditorButton* equalPower = nullptr;
        EditorButton* apply = nullptr;
        LoopPanelText* crossfadeNote = nullptr;
        EditorButton* find = nullptr;
        EditorButton* previousCandidate = nullptr;
        EditorButton* nextCandidate = nullptr;
        LoopPanelText* status = nullptr;
        EditorButton* joint = nullptr;
    };
    const Controls& controls() const { return controls_; }

    static constexpr int inset = 10;
    static constexpr int rowGap = 8;
    static constexpr int itemGap = 5;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void refresh();
    QWidget* pointsRow();
    QWidget* crossfadeRow();
    QWidget* findRow();

    EditorButtonLook panelButtonLook() const;
    EditorButton* textButton(const QString& title, std::function<void()> action);
    EditorButton* nudge(bool start, int64_t by);
    EditorButton* candidateStep(int64_t step);
    LoopPanelText* label(const QString& text);
    LoopPanelText* value();
    LoopPanelText* note(Qt::Alignment alignment);

    AudioEditorModel& model_;
    AudioEditorTheme theme_;
    AudioEditorLayout layout_;
    AudioEditorHelp help_;
    std::function<bool()> shiftDown_;
    QWidget* content_ = nullptr;
    Controls controls_;
    ObservedRefresh refresh_;
};

} // namespace zorv::ui
