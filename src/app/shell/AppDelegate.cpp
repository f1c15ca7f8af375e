#include "app/shell/AppDelegate.h"

#include "app/saving/PanelIcons.h"
#include "app/saving/PanelModelRelease.h"
#include "app/saving/PanelStart.h"
#include "app/saving/SaveAlerts.h"
#include "app/saving/SavePanelFields.h"
#include "app/shell/AboutDialog.h"
#include "app/shell/DocumentWindowController.h"
#include "app/shell/DropWindowController.h"
#include "app/shell/KeyRouter.h"
#include "app/shell/MainMenu.h"
#include "app/shell/QuitSequence.h"
#include "app/startup/UnplannedEnd.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/FileSystemDeadline.h"
#include "platform/system/Beep.h"
#include "platform/system/Log.h"
#include "platform/threads/Dispatch.h"
#include "playback/AudioDevices.h"
#include "settings/Preferences.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutStore.h"
#include "settings/ThemeStore.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QWindow>

#include <utility>
#include <vector>

namespace zorv {
namespace {

const QString openPanelFilter = QStringLiteral(
    "Audio files (*.wav *.wave *.bwf *.aif *.aiff *.aifc *.caf *.flac *.mp3);;All files (*)");

// An alert over `over`: the window manager keeps it above that window.
QMessageBox* showAlert(QWidget* over, const QString& text, const QString& detail)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Zorv Audio Editor"), text, QMessageBox::Ok, over);
    box->setInformativeText(detail);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    box->raise();
    return box;
}

} // namespace

AppDelegate::AppDelegate(Options options)
    : options_(std::move(options))
    , recent_(platform::UserDefaults::standard())
{
    if (!options_.alert)
        options_.alert = [this](const QString& text, const QString& detail) {
            QMessageBox* box = showAlert(alertOver_ ? alertOver_.data() : QApplication::activeWindow(), text, detail);
            if (presentingOpenAlerts_)
                openAlerts_.emplace_back(box);
        };
    if (!options_.terminate)
        // Where a save waits for a disk that does not answer, the run ends
        // there without it.
        options_.terminate = [] { UnplannedEnd::endLoop(0); };
    if (!options_.stopTakingRequests)
        options_.stopTakingRequests = [] {};
    if (!options_.resumeTakingRequests)
        options_.resumeTakingRequests = [] {};
    controller_ = std::make_unique<DocumentController>(
        [this](AudioDocument& document) { return makeWindow(document); });
    quitSequence_ = std::make_unique<QuitSequence>(QuitSequence::Hooks{
        *controller_,
        options_.openSheet,
        [this] { return !beingOpened_.empty(); },
        [this] { passOverUnansweredOpens(); },
        [this] { return nothingOnScreen(); },
        options_.stopTakingRequests,
        options_.resumeTakingRequests,
        options_.terminate,
    });
    controller_->onOpenPanel = [this] { runOpenPanel(); };
    // A file written by Save As is the window's document now: it is recent
    // as an opened one is.
    controller_->onSavedAs = [this](const std::filesystem::path& file) { recent_.note(file); };
    router_ = std::make_unique<KeyRouter>(ShortcutStore::shared(), ShortcutRecorder::shared());
    router_->setQuit([this] { quitSequence_->quitUnderAQuestion(); });
    activationFollower_ = QObject::connect(qApp, &QGuiApplication::focusWindowChanged,
                                           [this](QWindow* window) { windowActivated(window); });
}

AppDelegate::~AppDelegate()
{
    QObject::disconnect(activationFollower_);
    qApp->removeEventFilter(router_.get());
    DropWindowController::closeCurrent();
    // The documents close (and their windows go) before the router does.
    controller_.reset();
}

void AppDelegate::finishLaunching(const std::vector<std::filesystem::path>& files)
{
    platform::setBeepSink([] { QApplication::beep(); });
    qApp->installEventFilter(router_.get());
    // The menu bars follow every change of the shortcuts; the store posts it after each save.
    shortcutsObserver_ = platform::NotificationCenter::shared().observe(
        std::string(ShortcutStore::didChange),
        [](const void*) { MainMenu::applyShortcutsEverywhere(ShortcutStore::shared()); });
    if (options_.startAudioDevices)
        (void)AudioDevices::shared();
    openFiles(files);
    std::weak_ptr<int> alive = alive_;
    platform::after(emptyWindowDelay, [this, alive] {
        if (alive.lock())
            checkEmptyWindow();
    });
}

void AppDelegate::checkEmptyWindow()
{
    if (!Preferences::emptyWindowAtLaunch()) {
        // Without a dock to re-activate it from, an application without a
        // window could only be killed: it ends instead.
        if (quitSequence_->endIfNothingOnScreen())
            platform::log("Zorv Audio Editor: no file to open and the empty window is switched off");
        return;
    }
    if (nothingOnScreen())
        showDropWindow();
}

bool AppDelegate::nothingOnScreen() const
{
    if (!controller_->documents().empty() || !beingOpened_.empty())
        return false;
    // Dialogs, tool windows and popups are not windows of their own here.
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowType() == Qt::Window)
            return false;
    return true;
}

void AppDelegate::reopen()
{
    if (QWidget* front = frontWindow()) {
        front->raise();
        front->activateWindow();
        return;
    }
    showDropWindow();
}

void AppDelegate::openLaterStart(const std::vector<std::filesystem::path>& files)
{
    if (files.empty())
        reopen();
    else
        openFiles(files);
}

QWidget* AppDelegate::frontWindow() const
{
    const auto shown = [](const QWidget* window) {
        return window && window->isVisible() && !window->isMinimized() && window->windowType() == Qt::Window;
    };
    for (const QPointer<QWidget>& window : activated_)
        if (shown(window))
            return window;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (shown(window))
            return window;
    return nullptr;
}

QScreen* AppDelegate::frontScreen() const
{
    // The window the delegate saw active last: while the desktop moves the
    // focus (a menu closing, a window manager slow to answer), the active
    // window is none for a moment and the pointer may be on another screen.
    const QWidget* front = frontWindow();
    return front ? front->screen() : nullptr;
}

void AppDelegate::windowActivated(QWindow* window)
{
    if (!window)
        return;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() != window || widget->windowType() != Qt::Window)
            continue;
        std::erase_if(activated_, [widget](const QPointer<QWidget>& seen) { return !seen || seen == widget; });
        activated_.insert(activated_.begin(), widget);
        return;
    }
}

void AppDelegate::openFiles(const std::vector<std::filesystem::path>& files)
{
    std::weak_ptr<int> alive = alive_;
    // The folders whose disk was told not to answer: once each for the files
    // opened together.
    const auto toldNotAnswering = std::make_shared<std::set<std::filesystem::path>>();
    for (const std::filesystem::path& file : files) {
        {
            const std::lock_guard lock(beingOpenedMutex_);
            beingOpened_.insert(file);
        }
        // Told once the file system's patience is over, over the active
        // window; where there is none (a first start), kept over the first
        // window opened after it. The file opens once its disk answers.
        const auto diskNotAnswering = [this, alive, toldNotAnswering](const std::filesystem::path& absolute) {
            const std::filesystem::path folder = absolute.parent_path();
            if (!alive.lock() || !toldNotAnswering->insert(folder).second)
                return;
            const HeldAlert alert{SaveAlerts::diskNotAnsweringText(folder), SaveAlerts::diskNotAnsweringDetail()};
            if (QApplication::activeWindow())
                options_.alert(alert.text, alert.detail);
            else
                presentOpenAlerts({alert}, nullptr);
        };
        controller_->openDocument(file, [this, alive, file](std::shared_ptr<AudioDocument> document,
                                                           std::optional<std::string> error) {
            if (!alive.lock())
                return;
            if (const auto at = beingOpened_.find(file); at != beingOpened_.end()) {
                const std::lock_guard lock(beingOpenedMutex_);
                beingOpened_.erase(at);
            }
            if (document) {
                recent_.note(document->fileURL().value_or(file));
                if (document->contents() && !document->contents()->readNotice.empty())
                    holdReadNotice(file, document->contents()->readNotice);
                presentHeldOpenErrors();
            } else {
                // With nothing open the empty state comes back, under the alert.
                if (!quitSequence_->isEnding() && nothingOnScreen())
                    showDropWindow();
                presentOpenError(file, error.value_or("The file could not be read."));
            }
            quitSequence_->openEnded();
        }, diskNotAnswering);
    }
}

std::vector<std::filesystem::path> AppDelegate::filesBeingOpened() const
{
    const std::lock_guard lock(beingOpenedMutex_);
    return {beingOpened_.begin(), beingOpened_.end()};
}

void AppDelegate::passOverUnansweredOpens()
{
    const std::vector<std::filesystem::path> files = filesBeingOpened();
    const std::vector<platform::TimelyStamp> stamps = platform::stampsWithin(files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (stamps[i].answered)
            continue;
        recent_.note(files[i]);
        const std::lock_guard lock(beingOpenedMutex_);
        if (const auto at = beingOpened_.find(files[i]); at != beingOpened_.end())
            beingOpened_.erase(at);
    }
}

void AppDelegate::presentOpenError(const std::filesystem::path& file, const std::string& message)
{
    const QString name = QFile::decodeName(file.filename().string().c_str());
    heldOpenErrors_.push_back({QStringLiteral("The document “%1” could not be opened.").arg(name),
                               QString::fromStdString(message)});
    presentHeldOpenErrors();
}

void AppDelegate::holdReadNotice(const std::filesystem::path& file, const std::string& notice)
{
    const QString name = QFile::decodeName(file.filename().string().c_str());
    heldOpenErrors_.push_back({QStringLiteral("The document “%1” was opened, but not all of it is audio.").arg(name),
                               QString::fromStdString(notice)});
}

void AppDelegate::presentHeldOpenErrors()
{
    // Files opened together have their alerts once the last of them is
    // read, over the last window opened: a window opened after an alert
    // would come up in front of it and hide it.
    if (!beingOpened_.empty())
        return;
    const std::vector<HeldAlert> held = std::exchange(heldOpenErrors_, {});
    presentOpenAlerts(held, newestWindow_ && newestWindow_->isVisible() ? newestWindow_.data() : nullptr);
}

void AppDelegate::presentOpenAlerts(const std::vector<HeldAlert>& alerts, QWidget* over)
{
    alertOver_ = over;
    presentingOpenAlerts_ = true;
    for (const HeldAlert& alert : alerts)
        options_.alert(alert.text, alert.detail);
    presentingOpenAlerts_ = false;
    alertOver_ = nullptr;
}

void AppDelegate::keepOpenAlertsOver(QWidget& window)
{
    // The window manager keeps an alert above the window it is over only:
    // one a later start opens afterwards would come up in front of it. The
    // alert goes over the new window (shown again, as a window manager takes
    // the window an alert is over when it is shown).
    std::erase_if(openAlerts_, [](const QPointer<QMessageBox>& box) { return !box || !box->isVisible(); });
    for (const QPointer<QMessageBox>& box : openAlerts_) {
        if (box->parentWidget() == &window)
            continue;
        box->setParent(&window, box->windowFlags());
        box->open();
        box->raise();
        box->activateWindow();
    }
}

std::unique_ptr<DocumentWindow> AppDelegate::makeWindow(AudioDocument& document)
{
    DocumentWindowController::Services services{
        *this,
        platform::UserDefaults::standard(),
        ThemeStore::shared(),
        platform::NotificationCenter::shared(),
        options_.editorFactory,
        [this](DocumentWindowController& window) { return quitSequence_->mayClose(window); },
        [this](AudioDocument& closed) { documentWindowClosed(closed); },
        options_.loopPanelFactory,
        options_.eqPanelFactory,
    };
    auto window = std::make_unique<DocumentWindowController>(document, std::move(services));
    document.onPresentError = [this](const std::string& message) {
        options_.alert(QString::fromStdString(message), {});
    };
    document.runDialog = options_.runDialog;
    window->show();
    window->raise();
    window->activateWindow();
    newestWindow_ = window.get();
    keepOpenAlertsOver(*window);
    return window;
}

void AppDelegate::documentWindowClosed(AudioDocument& document)
{
    quitSequence_->closeEnded(document);
    controller_->closeDocument(document);
    // The last window closed: the empty state comes back, as re-activating
    // the application with no window shown does.
    if (!quitSequence_->isEnding() && nothingOnScreen())
        showDropWindow();
}

void AppDelegate::showDropWindow()
{
    DropWindowController::show({*this, platform::UserDefaults::standard(), ThemeStore::shared(),
                                platform::NotificationCenter::shared(), [this] { dropWindowClosed(); }});
}

void AppDelegate::dropWindowClosed()
{
    std::weak_ptr<int> alive = alive_;
    // Closing the drop window with nothing else open ends the application;
    // a document window that replaces it is counted by then.
    platform::onMain([this, alive] {
        if (alive.lock())
            quitSequence_->endIfNothingOnScreen();
    });
}

void AppDelegate::runOpenPanel()
{
    // Where the panels were last, unless its disk does not answer.
    const PanelStart start = PanelStart::in(PanelStart::lastShown());
    QFileDialog panel(QApplication::activeWindow(), QStringLiteral("Open"), start.folder, openPanelFilter);
    const PanelModelRelease modelRelease(panel);
    panel.setFileMode(QFileDialog::ExistingFiles);
    PanelIcons::install(panel);
    if (!start.message.isEmpty())
        SavePanelFields::setMessage(panel, start.message);
    if (runDialogModally(panel) != QDialog::Accepted)
        return;
    const QStringList chosen = panel.selectedFiles();
    std::vector<std::filesystem::path> files;
    for (const QString& name : chosen)
        files.emplace_back(QFile::encodeName(name).toStdString());
    openFiles(files);
}

void AppDelegate::showAbout()
{
    if (about_ && about_->isVisible()) {
        about_->raise();
        about_->activateWindow();
        return;
    }
    if (!about_) {
        about_ = new AboutDialog;
        about_->setAttribute(Qt::WA_DeleteOnClose);
    }
    about_->present();
}

void AppDelegate::showPreferences(std::optional<PreferencesTab> tab)
{
    if (!preferences_) {
        if (!options_.preferencesFactory) {
            platform::log("Zorv Audio Editor: the preferences window is not available");
            return;
        }
        preferences_ = options_.preferencesFactory();
        // Without a menu bar of its own, the window still quits, opens,
        // closes and shows the settings on their keys.
        MainMenu::addApplicationShortcuts(preferences_->widget(), *this);
    }
    if (tab)
        preferences_->select(*tab);
    preferences_->present(frontScreen());
}

void AppDelegate::quit()
{
    quitSequence_->quit();
}

} // namespace zorv
