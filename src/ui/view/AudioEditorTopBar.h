#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/buttons/AudioEditorViewButtons.h"
#include "ui/kit/AudioEditorHelp.h"
#include "ui/kit/AudioEditorLayout.h"
#include "ui/kit/ObservedPaint.h"
#include "ui/view/AudioEditorTopBarItems.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QAbstractButton;

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

class AudioEditorTopBarLayout;
class AudioEditorVerticalZoomGroup;

// The editor's main tool bar: the controls of AudioEditorTopBarItems in one
// row, the left-hand group from the left, the edit actions against the right
// edge (dropped from their left end when the bar is too narrow). Each control
// follows the model (enabled, switched on, the stereo or mono choice) and
// computes its tooltip when it is about to show, so tooltips follow the
// shortcuts and the vertical zoom. The row is inset by sideMargin and centred
// vertically in whatever height the bar is given.
class AudioEditorTopBar final : public QWidget {
public:
    // What the bar is built with.
    struct Setup {
        AudioEditorTheme theme;
        AudioEditorLayout layout;
        AudioEditorHelp help;
        AudioEditorButtonFactory makeButton;
        // Ends the editing of the slices name: run before a mode toggles.
        std::function<void()> clearNameFocus;
    };

    AudioEditorTopBar(AudioEditorModel& model, Setup setup, QWidget* parent = nullptr);

    // The button of an item; for stereo and mono the one button that shows
    // whichever of the two applies. The zoom items have none (segments).
    QAbstractButton* button(AudioEditorTopBarItem item) const;
    AudioEditorVerticalZoomGroup* zoomGroup() const { return zoom_; }
    AudioEditorTopBarLayout* barLayout() const { return layout_; }
    // The item the stereo-or-mono button stands for now.
    AudioEditorTopBarItem monoOrStereo() const { return monoOrStereo_; }

    static constexpr int groupGap = 16;

    QSize sizeHint() const override;

private:
    QAbstractButton* makeItemButton(AudioEditorTopBarItem item);
    void addDivider();
    void installToolTip(QWidget* widget, AudioEditorTopBarItem item);
    void click(AudioEditorTopBarItem item);
    void refresh();

    AudioEditorModel& model_;
    Setup setup_;
    AudioEditorTopBarLayout* layout_;
    AudioEditorVerticalZoomGroup* zoom_ = nullptr;
    std::map<AudioEditorTopBarItem, QAbstractButton*> buttons_;
    AudioEditorTopBarItem monoOrStereo_ = AudioEditorTopBarItem::mono;
    std::shared_ptr<QString> monoOrStereoText_ = std::make_shared<QString>(QStringLiteral("Mono"));
    ObservedRefresh refresh_;
};

} // namespace zorv::ui
