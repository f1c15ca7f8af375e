#pragma once

#include "ui/prefs/PreferencesModels.h"

#include "settings/PreferencesTab.h"

#include <QSize>
#include <QWidget>

#include <array>
#include <vector>

class QAction;
class QScreen;
class QShortcut;
class QToolBar;

namespace zorv::ui {

class ScreenFitter;

// The application's one preferences window: a tool bar of four tabs
// (General, Audio, Shortcuts, Theme) over the selected pane. The window takes
// the selected pane's size and label as its size and title; it cannot be
// resized. It opens centred on the screen the person works on and is kept
// inside its screen whenever it is shown or takes another pane's size: where
// the screen is too short for a pane's frame, the pane gives up what its
// list can spare. Ctrl+Tab and Ctrl+PageDown show the next pane,
// Ctrl+Shift+Tab and Ctrl+PageUp the previous one, wrapping around as a tab
// widget does, unless the person gave one of those keys to a command of the
// window; the tabs take focus from Tab. Closing the window only hides
// it, so the next request shows the same window on the pane selected last;
// it also ends any shortcut recording. Main thread only.
class PreferencesWindowController final : public QWidget {
public:
    // How a pane sits in the window: its frame (the content area while it is
    // selected) and the empty margin inside the frame around the pane.
    struct PaneFrame {
        PreferencesTab tab;
        QSize size;
        int margin;
        // Icon theme names, tried in order.
        std::array<const char*, 2> iconNames;
    };
    static const std::array<PaneFrame, PreferencesTab::count>& paneFrames();

    explicit PreferencesWindowController(PreferencesModels models, QWidget* parent = nullptr);
    ~PreferencesWindowController() override;

    // Shows the pane of `tab` and sizes and titles the window for it.
    void select(PreferencesTab tab);
    PreferencesTab selected() const { return selected_; }
    // Shows the window in front and active; the first time centred on
    // `screen` (the one the person works on), else on ScreenFit::mainScreen(),
    // later centred on `screen` again when it is on another one.
    void present(QScreen* screen = nullptr);

    // The pane of a tab (its widget inside the margin).
    QWidget& pane(PreferencesTab tab) const { return *panes_[tab.index()]; }
    // The frame around a pane, which fills the content area while selected.
    QWidget& frame(PreferencesTab tab) const { return *frames_[tab.index()]; }
    QAction& tabAction(PreferencesTab tab) const { return *actions_[tab.index()]; }
    QToolBar& tabBar() const { return *tabBar_; }

protected:
    void actionEvent(QActionEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makePane(PreferencesTab tab);
    void addTabButton(const PaneFrame& frame);
    void addPane(const PaneFrame& frame);
    void addPaneKeys();
    // Shows the pane `step` places after the selected one, around the ends.
    void selectNext(int step);
    // Sizes the selected pane's frame for a screen with `available` area and
    // the window manager's `decorations` around the window.
    void fitToArea(const QRect& available, const QMargins& decorations);
    // The height of a pane's frame where `room` is left for it.
    int frameHeight(PreferencesTab tab, int room) const;
    void showFrame(int height);
    // Centres the window on `screen`, whose platform window it is made on.
    void placeOn(QScreen* screen);

    PreferencesModels models_;
    QToolBar* tabBar_;
    QWidget* content_;
    std::array<QWidget*, PreferencesTab::count> panes_{};
    std::array<QWidget*, PreferencesTab::count> frames_{};
    std::array<QAction*, PreferencesTab::count> actions_{};
    std::vector<QShortcut*> paneKeys_;
    ScreenFitter* screenFitter_ = nullptr;
    PreferencesTab selected_ = PreferencesTab::general;
    // Centred the first time it shows (at its polished size); after that it
    // stays where the user puts it, unless it is asked for from a window on
    // another screen.
    bool placed_ = false;
};

} // namespace zorv::ui
