#include "app/shell/DocumentWindowController.h"

#include "app/document/AudioDocument.h"
#include "app/shell/DocumentHostingView.h"
#include "app/shell/DropWindowController.h"
#include "app/shell/EqWindow.h"
#include "app/shell/LoopWindow.h"
#include "app/shell/MainMenu.h"
#include "app/shell/NamedWindowFrame.h"
#include "app/shell/SettledPlaces.h"
#include "app/shell/ShellActions.h"
#include "app/shell/TextActions.h"
#include "app/shell/WindowTheme.h"
#include "platform/threads/Dispatch.h"
#include "settings/ThemeStore.h"
#include "ui/kit/ScreenFit.h"
#include "ui/kit/ScreenFitter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QMenuBar>
#include <QMoveEvent>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace zorv {
namespace {

// One side of a content rectangle: where it starts and how long it is.
struct CascadeSpan {
    int start;
    int length;
};

// One cascade step of a side that fits the area from `areaStart` with
// `areaLength`, `before` and `after` being the decorations at its two ends.
// On a small screen the saved frame may fill the area: moving the window
// back to the area's edge would put it exactly over the first one, so the
// side gives up the step instead, as long as its minimum allows.
CascadeSpan stepWithin(CascadeSpan side, int minimum, int before, int after, int areaStart, int areaLength)
{
    constexpr int offset = DocumentWindowController::cascadeOffset;
    const int areaEnd = areaStart + areaLength;
    const auto inside = [&](const CascadeSpan& span) { return span.start + span.length + after <= areaEnd; };
    CascadeSpan next{side.start + offset, side.length};
    if (inside(next))
        return next;
    next.length = std::max(side.length - offset, std::min(side.length, minimum));
    if (inside(next))
        return next;
    // No room left even at the minimum: this side starts again at the edge.
    next.start = areaStart + before;
    return next;
}

} // namespace

QString DocumentWindowController::displayName(const AudioDocument& document)
{
    // The file's name as the system spells it, which need not be UTF-8.
    if (const auto& file = document.fileURL())
        return QFile::decodeName(file->filename().string().c_str());
    return QString::fromStdString(document.displayName());
}

DocumentWindowController::DocumentWindowController(AudioDocument& document, Services services)
    : document_(document)
    , services_(std::move(services))
{
    setWindowTitle(displayName(document_) + QStringLiteral("[*]"));
    resize(initialSize);
    setMinimumSize(minimumSize);

    ShellActions& shell = services_.shell;
    MainMenu::build(*menuBar(), *this, shell, [this] { return &document_; });
    auto* root = new DocumentRootView(document_, services_.editorFactory);
    hosting_ = new DocumentHostingView(root, [&shell](const auto& files) { shell.openFiles(files); }, this);
    setCentralWidget(hosting_);

    // Fitting to the screen is no move of the user's: it saves no frame.
    frameAutosave_ = new WindowFrameAutosave(*this, frameName, services_.defaults);
    screenFitter_ = new ui::ScreenFitter(*this, [this](const QRect& frame) { frameAutosave_->placed(frame); });
    screenFitter_->setFramed([this] { placeAgainWithFrame(); });
    // Opening a document puts the empty state away.
    DropWindowController::closeCurrent();
    placeWindow();
    applyTheme();

    observers_.push_back(services_.notifications.observe(std::string(ThemeStore::didChange),
                                                         [this](const void*) { applyTheme(); }));
}

// The panels go first, while the window they belong to is still whole.
DocumentWindowController::~DocumentWindowController() = default;

void DocumentWindowController::placeWindow()
{
    NamedWindowFrame::restore(*this, frameName, services_.defaults);
    if (width() < minimumSize.width())
        resize(minimumSize.width(), height());
    const QMargins decorations = knownDecorations();
    screenFitter_->fit(decorations);
    const QRect fitted = geometry();
    cascade();
    frameAutosave_->placed(geometry());
    if (decorations.isNull())
        placedWithoutFrame_ = {fitted, geometry()};
}

void DocumentWindowController::placeAgainWithFrame()
{
    // Placed before any window had its frame, the window was fitted and
    // cascaded as if frames had no size; fitting it now would move it out
    // of step with the windows opened with it (a title bar behind the next
    // one's). Unless it has been moved since, it takes its place again, in
    // one move: the window manager answers each move of a shown window.
    const std::optional<UnframedPlace> placed = std::exchange(placedWithoutFrame_, std::nullopt);
    if (!placed)
        return;
    const QPoint moved = geometry().topLeft() - placed->cascaded.topLeft();
    if (std::abs(moved.x()) >= cascadeTolerance || std::abs(moved.y()) >= cascadeTolerance)
        return;
    const QMargins decorations = ui::ScreenFit::decorations(*this);
    QRect frame = placed->fitted;
    if (const std::optional<QRect> area = ui::ScreenFit::availableArea(frame, *this))
        frame = ui::ScreenFit::fit(frame, QWidget::minimumSize(), decorations, *area);
    frame = cascaded(frame, decorations);
    frameAutosave_->placed(frame);
    setGeometry(frame);
}

QMargins DocumentWindowController::knownDecorations() const
{
    const QMargins own = ui::ScreenFit::decorations(*this);
    // A window not shown yet has no frame, so only a framed one answers.
    return own.isNull() ? shownDecorations(otherPlacedWindows()) : own;
}

std::vector<QWidget*> DocumentWindowController::otherPlacedWindows() const
{
    std::vector<QWidget*> others;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        // A window hidden on purpose (closing, say) has left its place; one
        // made a moment ago and not shown yet is about to take it.
        const bool comingOrShown = other->isVisible() || !other->testAttribute(Qt::WA_WState_ExplicitShowHide);
        if (other != this && comingOrShown && dynamic_cast<DocumentWindowController*>(other))
            others.push_back(other);
    }
    return others;
}

QMargins DocumentWindowController::shownDecorations(const std::vector<QWidget*>& shown)
{
    for (const QWidget* window : shown)
        if (const QMargins own = ui::ScreenFit::decorations(*window); !own.isNull())
            return own;
    return {};
}

void DocumentWindowController::cascade()
{
    const QRect frame = cascaded(geometry(), knownDecorations());
    if (frame != geometry())
        setGeometry(frame);
}

QRect DocumentWindowController::cascaded(QRect frame, const QMargins& decorations) const
{
    const std::vector<QRect> taken = SettledPlaces::of(otherPlacedWindows(), decorations);
    for (int step = 0; step < maxCascadeSteps; ++step) {
        const bool covered = std::any_of(taken.begin(), taken.end(), [&](const QRect& otherFrame) {
            return std::abs(otherFrame.left() - frame.left()) < cascadeTolerance &&
                   std::abs(otherFrame.top() - frame.top()) < cascadeTolerance;
        });
        if (!covered)
            break;
        // Content rectangles throughout: move() would place the outer frame
        // and add the title bar to the offset.
        frame = cascadeStep(frame, QWidget::minimumSize(), decorations, ui::ScreenFit::availableArea(frame, *this));
    }
    return frame;
}

QRect DocumentWindowController::cascadeStep(const QRect& frame, const QSize& minimum, const QMargins& decorations,
                                            std::optional<QRect> available)
{
    const QRect next = frame.translated(cascadeOffset, cascadeOffset);
    if (!available)
        return next;
    const QRect outer = frame.marginsAdded(decorations);
    if (outer.width() > available->width() || outer.height() > available->height())
        return next;
    const CascadeSpan x = stepWithin({frame.x(), frame.width()}, minimum.width(), decorations.left(),
                                     decorations.right(), available->x(), available->width());
    const CascadeSpan y = stepWithin({frame.y(), frame.height()}, minimum.height(), decorations.top(),
                                     decorations.bottom(), available->y(), available->height());
    return QRect(x.start, y.start, x.length, y.length);
}

void DocumentWindowController::applyTheme()
{
    WindowTheme::apply(*this, services_.themes);
    for (DocumentPanel* panel : panels())
        if (panel)
            WindowTheme::apply(*panel, services_.themes);
}

void DocumentWindowController::showLoopWindow(bool shown)
{
    if (shown && !loopWindow_)
        loopWindow_ = std::make_unique<LoopWindow>(document_, services_.loopPanelFactory, services_.defaults, *this);
    present(loopWindow_.get(), shown);
}

void DocumentWindowController::showEqWindow(bool shown)
{
    if (shown && !eqWindow_)
        eqWindow_ = std::make_unique<EqWindow>(document_, services_.eqPanelFactory, services_.defaults, *this);
    present(eqWindow_.get(), shown);
}

void DocumentWindowController::present(DocumentPanel* panel, bool shown)
{
    if (!panel)
        return;
    if (!shown) {
        panel->hide();
        return;
    }
    // A panel made just now takes the current theme before it is seen.
    applyTheme();
    panel->place(*this);
    panel->show();
    panel->raise();
}

std::array<DocumentPanel*, 2> DocumentWindowController::panels() const
{
    return {loopWindow_.get(), eqWindow_.get()};
}

void DocumentWindowController::closePanels()
{
    for (DocumentPanel* panel : panels())
        if (panel)
            panel->hide();
    loopWindow_.reset();
    eqWindow_.reset();
}

void DocumentWindowController::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The panels are attached to the window: they go where it goes.
    const QPoint delta = event->pos() - event->oldPos();
    for (DocumentPanel* panel : panels())
        if (panel && panel->isVisible() && !delta.isNull())
            panel->follow(delta);
}

QDialog* DocumentWindowController::shownDialog() const
{
    for (QDialog* dialog : findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

bool DocumentWindowController::hasAttachedSheet() const
{
    return shownDialog() != nullptr;
}

void DocumentWindowController::endTextEditing()
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == this && TextActions::focusedTextWidget(focus))
        hosting_->setFocus(Qt::OtherFocusReason);
}

void DocumentWindowController::performClose()
{
    close();
}

void DocumentWindowController::bringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void DocumentWindowController::editedChanged(bool edited)
{
    setWindowModified(edited);
}

void DocumentWindowController::fileChanged()
{
    setWindowTitle(displayName(document_) + QStringLiteral("[*]"));
}

bool DocumentWindowController::handleDialogKey(const Shortcut& pressed, std::string_view characters,
                                               bool fieldFocused)
{
    return document_.handleDialogKey(pressed, characters, fieldFocused);
}

bool DocumentWindowController::hasOpenDialog() const
{
    return document_.model().dialog.peek().has_value();
}

void DocumentWindowController::perform(EditorCommand command)
{
    document_.perform(command);
}

void DocumentWindowController::closeEvent(QCloseEvent* event)
{
    if (!closed_ && services_.shouldClose && !services_.shouldClose(*this)) {
        event->ignore();
        return;
    }
    frameAutosave_->flush();
    event->accept();
    closePanels();
    if (std::exchange(closed_, true))
        return;
    // The document owns this window: it is closed (and the window deleted)
    // once this event has been handled.
    std::weak_ptr<AudioDocument> document = document_.weak_from_this();
    auto closed = services_.closed;
    platform::onMain([document, closed] {
        if (const auto open = document.lock(); open && closed)
            closed(*open);
    });
}




} // namespace zorv
