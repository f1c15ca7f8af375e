/*
 * Keeps a tool window over its document window and remembers where the user left it. place() turns
 * the saved text into a frame and notes the result in placed_; moves and resizes of the visible
 * panel restart a timer, and when it runs out saveFrame() writes the frame, unless it still equals
 * placed_. Hiding the panel writes a waiting frame at once.
 */
#include "app/shell/DocumentPanel.h"

#include "app/document/AudioDocument.h"
#include "app/shell/DocumentWindowController.h"
#include "platform/defaults/UserDefaults.h"
#include "ui/kit/ScreenFit.h"
#include "ui/kit/ScreenFitter.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace zorv {
namespace {

constexpr int frameRestMs = 250;

// Qt::CustomizeWindowHint turns off the default title bar hints, so the title and close button
// have to be asked for by name.
constexpr Qt::WindowFlags panelFlags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                       | Qt::WindowCloseButtonHint | Qt::WindowDoesNotAcceptFocus;

} // namespace

// The document must already be owned by a shared_ptr: otherwise weak_from_this() is empty and the
// close button does nothing.
DocumentPanel::DocumentPanel(AudioDocument& document, Config config, const ContentFactory& content,
                             platform::UserDefaults& defaults, QWidget& window)
    : QWidget(&window, panelFlags)
    , document_(document.weak_from_this())
    , config_(std::move(config))
    , defaults_(defaults)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(config_.title);
    setMinimumSize(config_.minimumSize);
    resize(config_.defaultSize);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content imposes no size on the panel: the panel's own minimum holds.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    content_ = content ? content(document, this) : nullptr;
    if (!content_)
        content_ = new QWidget(this);
    // A factory may ignore the parent it was given; this makes the panel own the content in any
    // case.
    content_->setParent(this);
    layout->addWidget(content_);

    rest_.setSingleShot(true);
    rest_.setInterval(frameRestMs);
    connect(&rest_, &QTimer::timeout, this, [this] { saveFrame(); });
    screenFitter_ = new ui::ScreenFitter(*this, [this](const QRect& frame) { placed_ = frame; });
}

DocumentPanel::~DocumentPanel() = default;

QString DocumentPanel::titled(const char* name, const AudioDocument& document)
{
    return QString::fromUtf8(name) + QStringLiteral(" — ") + DocumentWindowController::displayName(document);
}

void DocumentPanel::place(const QWidget& parent)
{
    const QScreen* screen = parent.screen() ? parent.screen() : QGuiApplication::primaryScreen();
    const std::optional<std::string> saved = defaults_.string(config_.defaultsKey);
    std::optional<QRect> available;
    if (screen)
        available = screen->availableGeometry();
    setGeometry(PanelFrame::place(parent.geometry(), {config_.defaultSize, config_.minimumSize},
                                  saved ? std::optional<std::string_view>(*saved) : std::nullopt, available));
    // Until the panel has been shown, its window's decorations stand for its own.
    screenFitter_->fit(ui::ScreenFit::decorations(parent));
    // Read back after the fitting, so that the comparison in saveFrame() is with the frame the
    // panel really got.
    placed_ = geometry();
}

void DocumentPanel::follow(const QPoint& delta)
{
    // Shifted together with the panel: from (100, 50) a delta of (10, 0) takes both to (110, 50),
    // they stay equal and nothing is saved.
    if (placed_)
        placed_->translate(delta);
    move(pos() + delta);
}

void DocumentPanel::setVisible(bool visible)
{
    // A frame still waiting to be written is the one the user left.
    if (!visible && rest_.isActive()) {
        // This has to come before the panel is hidden, as saveFrame() writes nothing for a hidden
        // one.
        rest_.stop();
        saveFrame();
    }
    QWidget::setVisible(visible);
}

void DocumentPanel::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (const auto document = document_.lock())
        document->perform(config_.closeCommand);
}

bool DocumentPanel::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && parentWidget()) {
        QWidget* window = parentWidget()->window();
        if (window->isVisible())
            window->activateWindow();
    }
    return QWidget::event(event);
}

void DocumentPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    frameChanged();
}

void DocumentPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    frameChanged();
}

// Starting a running timer begins its interval anew, so a drag is written once, 250 ms after its
// last event.
void DocumentPanel::frameChanged()
{
    // Placing a hidden panel is no move of the user's.
    if (isVisible())
        rest_.start();
}

void DocumentPanel::saveFrame()
{
    const QWidget* parent = parentWidget();
    if (!isVisible() || !parent)
        return;
    if (placed_ && geometry() == *placed_)
        return;
    // From here on the frame is the user's, and even a return to the placed position is saved.
    placed_.reset();
    defaults_.set(config_.defaultsKey, PanelFrame::format(geometry(), parent->window()->geometry()));
}

} // namespace zorv
