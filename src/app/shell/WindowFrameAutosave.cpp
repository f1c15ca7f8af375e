/*
 * Turns move and resize events into one delayed write: the event filter starts a timer, and its
 * timeout or flush() calls save().
 */
#include "app/shell/WindowFrameAutosave.h"

#include "app/shell/NamedWindowFrame.h"

#include <QEvent>
#include <QWidget>

namespace zorv {

WindowFrameAutosave::WindowFrameAutosave(QWidget& window, std::string name, platform::UserDefaults& defaults)
    : QObject(&window)
    , window_(window)
    , name_(std::move(name))
    , defaults_(defaults)
{
    rest_.setSingleShot(true);
    rest_.setInterval(restMs);
    connect(&rest_, &QTimer::timeout, this, [this] { save(); });
    window_.installEventFilter(this);
}

void WindowFrameAutosave::flush()
{
    if (!rest_.isActive())
        return;
    rest_.stop();
    save();
}

void WindowFrameAutosave::placed(const QRect& frame)
{
    placed_ = frame;
}

void WindowFrameAutosave::save()
{
    if (placed_ && window_.geometry() == *placed_)
        return;
    // Once the frame has differed, the placed one is forgotten, so a later move back to it is
    // saved.
    placed_.reset();
    NamedWindowFrame::save(window_, name_, defaults_);
}

bool WindowFrameAutosave::eventFilter(QObject* watched, QEvent* event)
{
    const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    // Starting a running timer restarts it: with restMs at 250, moves at 0, 100 and 200 ms give
    // one save at about 450 ms.
    if (watched == &window_ && moved && window_.isVisible() && !window_.isFullScreen())
        rest_.start();
    return false;
}

} // namespace zorv
