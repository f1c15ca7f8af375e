#pragma once

#include "ui/prefs/PreferencesModels.h"

#include "settings/PreferencesTab.h"

#include <QSize>
#include <QWidget>

#include <array>

class QAction;
class QToolBar;

namespace zorv::ui {

class ScreenFitter;

// The application's one preferences window: a tool bar of four tabs
// (General, Audio, Shortcuts, Theme) over the selected pane. The window takes
// the selected pane's size and label as its size and title; it cannot be
// resized. It is kept inside its screen whenever it is shown or takes
// another pane's size. Closing it only hides it, so the next request shows
// the same window on the pane selected last; it also ends any shortcut
// recording. Main thread only.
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
    // Shows the window in front and active.
    void present();

    // The pane of a tab (its widget inside the margin).
    QWidget& pane(PreferencesTab tab) const { return *panes_[tab.index()]; }
    // The frame around a pane, which fills the content area while selected.
    QWidget& frame(PreferencesTab tab) const { return *frames_[tab.index()]; }
    QAction& tabAction(PreferencesTab tab) const { return *actions_[tab.index()]; }
    QToolBar& tabBar() const { return *tabBar_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makePane(PreferencesTab tab);
    void addTab(const PaneFrame& frame);
    void centreOnScreen();

    PreferencesModels models_;
    QToolBar* tabBar_;
    QWidget* content_;
    std::array<QWidget*, PreferencesTab::count> panes_{};
    std::array<QWidget*, PreferencesTab::count> frames_{};
    std::array<QAction*, PreferencesTab::count> actions_{};
    ScreenFitter* screenFitter_ = nullptr;
    PreferencesTab selected_ = PreferencesTab::general;
    // Centred the first time it shows (at its polished size); after that it
    // stays where the user puts it.
    bool placed_ = false;
};

} // namespace zorv::ui
