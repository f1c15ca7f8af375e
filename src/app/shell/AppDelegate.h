#pragma once

#include "ui/kit/DialogRunner.h"
#include "app/document/DocumentController.h"
#include "app/shell/BusyPointer.h"
#include "app/shell/DocumentPanel.h"
#include "app/shell/KeptCloseRule.h"
#include "app/shell/DocumentRootView.h"
#include "app/shell/RecentDocuments.h"
#include "app/shell/ShellActions.h"
#include "platform/observation/NotificationCenter.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class QMessageBox;
class QScreen;
class QWindow;

namespace zorv {

class AboutDialog;
class DocumentWindowController;
class KeyRouter;
class QuitSequence;

// The preferences window as the application drives it: made once, on the
// first request, and kept for the run, so it keeps its pane between openings.
class PreferencesWindow {
public:
    virtual ~PreferencesWindow() = default;
    // Selects the pane of a tab (its index in PreferencesTab::allCases()).
    virtual void select(PreferencesTab tab) = 0;
    // Shows the window in front, active; the first time on `screen`, the
    // one the person works on (none: the window picks it).
    virtual void present(QScreen* screen) = 0;
    // The window itself, which takes the application's shortcuts.
    virtual QWidget& widget() = 0;
};

// The application's delegate, kept for the whole run by main: it owns the
// document controller, puts the key router in front of every key press,
// keeps the menu bars' shortcuts in step with the shortcut store, opens files
// as documents (never an untitled one), shows the drop window shortly after
// launch when the preference asks for it and nothing else is on screen, and
// again whenever the last document window closes, and runs the About and
// preferences windows. How the application ends is its QuitSequence's. Main
// thread only.
class AppDelegate final : public ShellActions {
public:
    // The delay of the empty-window check after launching.
    static constexpr double emptyWindowDelay = 0.6;

    struct Options {
        // Makes the editor view of a document window (a placeholder without it).
        DocumentRootView::EditorFactory editorFactory;
        // Make the contents of a document's loop panel and equaliser panel
        // (empty placeholders without them).
        DocumentPanel::ContentFactory loopPanelFactory;
        DocumentPanel::ContentFactory eqPanelFactory;
        // Makes the preferences window (nothing opens without it).
        std::function<std::unique_ptr<PreferencesWindow>()> preferencesFactory;
        // Shows an alert: its text and its detail. Without it, a message box
        // over the active window, or over the last window opened for the
        // alerts of files opened with it.
        std::function<void(const QString& text, const QString& detail)> alert;
        // Runs the dialogs a document's commands wait for (its alerts and panels).
        DialogRunner runDialog = runDialogModally;
        // Shows the sheets answered through their completion (the
        // unsaved-changes question).
        SheetOpener openSheet = showAsSheet;
        // Ends the application (QCoreApplication::quit without it).
        std::function<void()> terminate;
        // Stop taking later starts' requests as the application begins to
        // end, handing those taken before to openLaterStart, and take them
        // again when one of those gave it something to show after all.
        // Nothing without them.
        std::function<void()> stopTakingRequests;
        std::function<void()> resumeTakingRequests;
        // Creates the output-device list at launch (off in tests without a sound server).
        bool startAudioDevices = true;
    };

    explicit AppDelegate(Options options);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The launch sequence: key routing, shortcut following, the output
    // devices, the files given on the command line, and the empty-window
    // check emptyWindowDelay seconds later.
    void finishLaunching(const std::vector<std::filesystem::path>& files);
    // The empty-window check (run once by finishLaunching).
    void checkEmptyWindow();
    // The reopen event (the editor started again without files): with no
    // window shown, the drop window shows; otherwise the window in front
    // comes forward, active.
    void reopen();
    // A later start's request: its files open as File ▸ Open opens them;
    // without files it is the reopen event.
    void openLaterStart(const std::vector<std::filesystem::path>& files);

    DocumentController& documents() { return *controller_; }
    // Opens still waiting for their file to be read.
    int pendingOpens() const { return int(beingOpened_.size()); }
    // The files still being read to open. Any thread: the run's end keeps
    // them in Open Recent (RunEnd), the main thread held or not.
    std::vector<std::filesystem::path> filesBeingOpened() const;

    // ShellActions
    void openFiles(const std::vector<std::filesystem::path>& files) override;
    void runOpenPanel() override;
    void showAbout() override;
    void showPreferences(std::optional<PreferencesTab> tab) override;
    void quit() override;
    RecentDocuments& recentDocuments() override { return recent_; }

private:
    std::unique_ptr<DocumentWindow> makeWindow(AudioDocument& document);
    void documentWindowClosed(AudioDocument& document);
    void dropWindowClosed();
    void showDropWindow();
    // No document, none being read and no window of the application shown.
    bool nothingOnScreen() const;
    // The files being read whose disk does not answer within a file
    // system's patience go into Open Recent, no longer counted as opening.
    void passOverUnansweredOpens();
    // The shown (and not minimised) window that was active last, else any
    // shown window, else nullptr.
    QWidget* frontWindow() const;
    // The screen of the front window, else none.
    QScreen* frontScreen() const;
    void windowActivated(QWindow* window);
    void presentOpenError(const std::filesystem::path& file, const std::string& message);
    // Holds, beside the open errors, the alert of a file opened that was not
    // all audio (the reader's notice).
    void holdReadNotice(const std::filesystem::path& file, const std::string& notice);
    // The alerts of files that could not be opened (or not read whole),
    // once no open is pending.
    void presentHeldOpenErrors();
    struct HeldAlert {
        QString text;
        QString detail;
    };
    // Shows alerts about opening files over `over` (none: no window is
    // shown yet), each kept over the document windows opened after it.
    void presentOpenAlerts(const std::vector<HeldAlert>& alerts, QWidget* over);
    // Moves the alerts about opening still unanswered over `window`, opened
    // after them, so it does not hide them.
    void keepOpenAlertsOver(QWidget& window);

    Options options_;
    BusyPointer busyPointer_;
    KeptCloseRule keptCloseRule_;
    RecentDocuments recent_;
    std::unique_ptr<DocumentController> controller_;
    std::unique_ptr<KeyRouter> router_;
    std::unique_ptr<PreferencesWindow> preferences_;
    QPointer<AboutDialog> about_;
    // Windows in the order they were last active, most recent first.
    std::vector<QPointer<QWidget>> activated_;
    QMetaObject::Connection activationFollower_;
    platform::NotificationCenter::Observation shortcutsObserver_;
    // The files being read to open, once each time they were asked for.
    // Changed on the main thread only, under the mutex, so that another
    // thread may read them (filesBeingOpened); the main thread reads them
    // without it.
    std::multiset<std::filesystem::path> beingOpened_;
    mutable std::mutex beingOpenedMutex_;
    std::vector<HeldAlert> heldOpenErrors_;
    // The document window made last, which the alerts of files opened with
    // it go over, and the window the default alert goes over while they show
    // (the active one otherwise).
    QPointer<QWidget> newestWindow_;
    QPointer<QWidget> alertOver_;
    // The default alerts about opening files (a file that could not be
    // opened, a disk that does not answer), while they show.
    std::vector<QPointer<QMessageBox>> openAlerts_;
    bool presentingOpenAlerts_ = false;
    std::unique_ptr<QuitSequence> quitSequence_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace zorv
