#pragma once

#include "platform/observation/Observation.h"
#include "settings/AudioEditorTheme.h"
#include "ui/buttons/AudioEditorViewButtons.h"
#include "ui/kit/AudioEditorHelp.h"
#include "ui/kit/AudioEditorLayout.h"
#include "ui/kit/ObservedPaint.h"
#include "ui/view/AudioEditorShellGeometry.h"

#include <QWidget>

#include <functional>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

class AudioEditorBody;
class AudioEditorDialogOverlay;
class AudioEditorOverview;
class AudioEditorStatusBar;

// The whole content of a document window: top bar, mode bar (slicer or
// spectral, while that mode is on), overview strip, editor body and status
// line, stacked top to bottom, with the dimmed value-dialog layer over all of
// it while a dialog is open. It keeps no editing state: every child reads the
// model, and the stack is laid out again when the modes change or the window
// is resized.
class AudioEditorView final : public QWidget {
    Q_OBJECT

public:
    // The mode bars and the top bar are made by builders that get the view
    // (their parent, and the source of the model, theme, layout, help, buttons
    // and the name focus); one not given leaves its slot empty (the bar's
    // fill shows).
    using BarFactory = std::function<QWidget*(AudioEditorView& view)>;
    struct Bars {
        BarFactory topBar;
        BarFactory slicerBar;
        BarFactory spectralBar;
    };
    // The editor's own top, slicer and spectral bars.
    static Bars standardBars();

    AudioEditorView(AudioEditorModel& model, const AudioEditorTheme& theme, const AudioEditorLayout& layout,
                    const QString& statusText, AudioEditorHelp help, Bars bars = standardBars(),
                    AudioEditorButtonFactory makeButton = {}, QWidget* parent = nullptr);

    AudioEditorModel& model() const { return model_; }
    const AudioEditorTheme& theme() const { return theme_; }
    const AudioEditorLayout& layout() const { return layout_; }
    const AudioEditorHelp& help() const { return help_; }
    // Makes every text button of the view's bars and dialogs.
    const AudioEditorButtonFactory& buttonFactory() const { return makeButton_; }

    void setStatusText(const QString& text);
    // Draws with another theme from now on: the bars, overview, body, status
    // line and dialog layer are made again with it (the buttons too, when the
    // view makes its own). The same theme again changes nothing.
    void setTheme(const AudioEditorTheme& theme);

    AudioEditorModeBar modeBar() const { return modeBar_; }
    QWidget* topBar() const { return topBar_; }
    QWidget* modeBarWidget() const { return modeBarWidget_; }
    AudioEditorOverview* overview() const { return overview_; }
    AudioEditorBody* body() const { return body_; }
    AudioEditorStatusBar* statusBar() const { return statusBar_; }
    AudioEditorDialogOverlay* dialogOverlay() const { return overlay_; }

    // Whether the slices name field has the keyboard focus (the slicer
    // bar's); the mode buttons clear it. Observable: the field follows it.
    bool slicesNameFocused() const { return slicesNameFocused_.get(); }
    void setSlicesNameFocused(bool focused) { slicesNameFocused_.set(focused); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeChildren(const QString& statusText);
    void followModes();
    void placeChildren();

    AudioEditorModel& model_;
    AudioEditorTheme theme_;
    AudioEditorLayout layout_;
    AudioEditorHelp help_;
    Bars bars_;
    AudioEditorModeBar modeBar_ = AudioEditorModeBar::none;
    QWidget* topBar_ = nullptr;
    QWidget* modeBarWidget_ = nullptr;
    AudioEditorOverview* overview_ = nullptr;
    AudioEditorBody* body_ = nullptr;
    AudioEditorStatusBar* statusBar_ = nullptr;
    AudioEditorDialogOverlay* overlay_ = nullptr;
    // The buttons are the view's themed ones (no factory was given).
    bool ownButtons_ = false;
    AudioEditorButtonFactory makeButton_;
    platform::Observable<bool> slicesNameFocused_{false};
    ObservedRefresh modes_;
};

} // namespace zorv::ui
