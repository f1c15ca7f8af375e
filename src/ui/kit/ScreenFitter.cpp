/*
 * Turns window events into refits of one widget. The event filter sits on the widget and, once it
 * is shown, on its platform window too; show, expose, move and resize events queue a single
 * deferred check. That check refits only if the reported decorations differ from those the last
 * fit allowed for, so a plain move stays untouched. Until the owner has called fit() once, checks
 * end without effect.
 */
#include "ui/kit/ScreenFitter.h"

#include "ui/kit/ScreenFit.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace zorv::ui {

ScreenFitter::ScreenFitter(QWidget& window, std::function<void(const QRect&)> fitted)
    : QObject(&window)
    , window_(window)
    , fitted_(std::move(fitted))
{
    window_.installEventFilter(this);
}

void ScreenFitter::fit(const QMargins& fallback)
{
    const QMargins own = ScreenFit::decorations(window_);
    fittedWith_ = own.isNull() ? fallback : own;
    // Taken ahead of the sizing callback, so a size set there counts as a change and is reported
    // through fitted_ as well.
    const QRect before = window_.geometry();
    if (sizing_)
        if (const std::optional<QRect> area = ScreenFit::availableArea(before, window_))
            sizing_(*area, *fittedWith_);
    const QRect frame = ScreenFit::apply(window_, *fittedWith_);
    if (frame != before && fitted_)
        fitted_(frame);
}

bool ScreenFitter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (watched == &window_ && !handle_ && window_.windowHandle()) {
            handle_ = window_.windowHandle();
            handle_->installEventFilter(this);
        }
        checkSoon();
        break;
    case QEvent::Expose:
    case QEvent::Move:
    case QEvent::Resize:
        checkSoon();
        break;
    default:
        break;
    }
    return false;
}

void ScreenFitter::checkSoon()
{
    // The platform window hears of a change before the widget takes it on:
    // the check waits until the event has gone all the way through.
    if (checkPending_)
        return;
    checkPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the check, so that events raised by a refit can queue another one.
            checkPending_ = false;
            decorationsMayHaveChanged();
        },
        Qt::QueuedConnection);
}

void ScreenFitter::decorationsMayHaveChanged()
{
    if (!fittedWith_ || !window_.isVisible())
        return;
    if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QMargins own = ScreenFit::decorations(window_);
    if (own.isNull())
        return;
    if (!std::exchange(framedOnce_, true) && framed_)
        framed_();
    if (own != *fittedWith_)
        fit();
}

} // namespace zorv::ui
