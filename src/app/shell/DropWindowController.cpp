/*
 * Builds the window shown while there is no document and keeps the one open instance in current_.
 * show() makes it or reuses it, the constructor connects its views to the shell's actions, and
 * closeEvent() gives up the instance before it tells the owner. Qt deletes the window after an
 * accepted close, so nothing here deletes it.
 */
#include "app/shell/DropWindowController.h"

#include "app/shell/DocumentHostingView.h"
#include "app/shell/DocumentWindowController.h"
#include "app/shell/DropRootView.h"
#include "app/shell/MainMenu.h"
#include "app/shell/NamedWindowFrame.h"
#include "app/shell/ShellActions.h"
#include "app/shell/WindowTheme.h"
#include "settings/ThemeStore.h"
#include "ui/kit/ScreenFitter.h"

#include <QCloseEvent>
#include <QMenuBar>

namespace zorv {

QPointer<DropWindowController> DropWindowController::current_;

DropWindowController& DropWindowController::show(Services services)
{
    // An open window keeps the services it was made with; those passed now are then dropped.
    if (!current_)
        current_ = new DropWindowController(std::move(services));
    DropWindowController& window = *current_;
    window.QMainWindow::show();
    window.raise();
    window.activateWindow();
    return window;
}

DropWindowController* DropWindowController::current()
{
    return current_.data();
}

void DropWindowController::closeCurrent()
{
    if (current_)
        current_->close();
}

DropWindowController::DropWindowController(Services services)
    : services_(std::move(services))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Zorv Audio Editor"));
    resize(DocumentWindowController::initialSize);
    setMinimumSize(DocumentWindowController::minimumSize);

    ShellActions& shell = services_.shell;
    MainMenu::build(*menuBar(), *this, shell, [] { return nullptr; });
    root_ = new DropRootView(state_, [&shell] { shell.runOpenPanel(); });
    hosting_ = new DocumentHostingView(root_, [&shell](const auto& files) { shell.openFiles(files); }, this);
    hosting_->onTargeted = [this](bool targeted) { state_.targeted.set(targeted); };
    setCentralWidget(hosting_);

    frameAutosave_ = new WindowFrameAutosave(*this, DocumentWindowController::frameName, services_.defaults);
    // The callback uses frameAutosave_, so that is made first. Fitting follows the restore because
    // it has to work on the restored frame.
    screenFitter_ = new ui::ScreenFitter(*this, [this](const QRect& frame) { frameAutosave_->placed(frame); });
    NamedWindowFrame::restore(*this, DocumentWindowController::frameName, services_.defaults);
    screenFitter_->fit();
    frameAutosave_->placed(geometry());
    applyTheme();
    observers_.push_back(services_.notifications.observe(std::string(ThemeStore::didChange),
                                                         [this](const void*) { applyTheme(); }));
}

DropWindowController::~DropWindowController() = default;

void DropWindowController::applyTheme()
{
    WindowTheme::apply(*this, services_.themes);
}

void DropWindowController::closeEvent(QCloseEvent* event)
{
    frameAutosave_->flush();
    event->accept();
    // Deletion on close happens later, from the event loop, so until then the pointer would still
    // name this window. Cleared before closed() is called, it lets a show() from there make a new
    // window.
    if (current_ == this)
        current_ = nullptr;
    if (services_.closed)
        services_.closed();
}




} // namespace zorv
