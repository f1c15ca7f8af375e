#pragma once

#include "app/shell/DropWindowState.h"
#include "app/shell/WindowFrameAutosave.h"
#include "platform/observation/NotificationCenter.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <vector>

namespace zorv {

namespace ui {
class ScreenFitter;
} // namespace ui

namespace platform {
class UserDefaults;
} // namespace platform

class DocumentHostingView;
class DropRootView;
class ShellActions;
class ThemeStore;

// The application's empty state: a document-sized window without a document,
// titled "Zorv Audio Editor", that opens audio files dropped on it or chosen
// with its Open… button. There is at most one; the first document window
// closes it. It shares its saved frame with the document windows, so a
// document opened from it appears where it was; like them it is fitted to
// its screen.
class DropWindowController final : public QMainWindow {
public:
    struct Services {
        ShellActions& shell;
        platform::UserDefaults& defaults;
        ThemeStore& themes;
        platform::NotificationCenter& notifications;
        // Told when the window has closed, for whatever reason.
        std::function<void()> closed;
    };

    // Shows the drop window, making it first when there is none, in front and active.
    static DropWindowController& show(Services services);
    // The open drop window, or nullptr.
    static DropWindowController* current();
    // Closes the open drop window, if any.
    static void closeCurrent();

    ~DropWindowController() override;

    DropWindowState& state() { return state_; }
    DocumentHostingView& hostingView() const { return *hosting_; }
    DropRootView& rootView() const { return *root_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit DropWindowController(Services services);
    void applyTheme();

    static QPointer<DropWindowController> current_;

    Services services_;
    DropWindowState state_;
    DocumentHostingView* hosting_ = nullptr;
    DropRootView* root_ = nullptr;
    WindowFrameAutosave* frameAutosave_ = nullptr;
    ui::ScreenFitter* screenFitter_ = nullptr;
    std::vector<platform::NotificationCenter::Observation> observers_;
};

} // namespace zorv
