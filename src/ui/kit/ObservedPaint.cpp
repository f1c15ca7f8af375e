/*
 * Ties painting and refreshing to the observable values they read. Each run replaces the
 * observation handle, and a change leads to a repaint or a queued call, which runs again and so
 * renews the observation.
 */
#include "ui/kit/ObservedPaint.h"

#include "ui/kit/ViewKit.h"

#include <QMetaObject>
#include <QPainter>

#include <utility>

namespace zorv::ui {

ObservedPaint::ObservedPaint(QWidget* widget)
    : context_(widget)
    , widget_(widget)
{
}

ObservedPaint::ObservedPaint(QObject* context, std::function<void()> onChange)
    : context_(context)
    , onChange_(std::move(onChange))
{
}

void ObservedPaint::run(const std::function<void()>& body)
{
    handle_ = platform::withObservationTracking(body, [this] { changed(); });
}

void ObservedPaint::changed()
{
    // Called from inside a model setter: schedule only, never paint here.
    if (widget_) {
        widget_->update();
        return;
    }
    if (context_ && onChange_) {
        // The queued call holds only a weak token, so it neither keeps this helper alive nor runs
        // after its end.
        std::weak_ptr<int> alive = alive_;
        QMetaObject::invokeMethod(
            context_,
            [alive, fn = onChange_] {
                if (alive.lock())
                    fn();
            },
            Qt::QueuedConnection);
    }
}

ObservedRefresh::ObservedRefresh(QObject* context, std::function<void()> refresh)
    : refresh_(std::move(refresh))
    , observed_(context, [this] { start(); })
{
}

void ObservedRefresh::start()
{
    observed_.run(refresh_);
}

ObservedCanvas::ObservedCanvas(QWidget* parent, Input input)
    : QWidget(parent)
    , observed_(this)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    if (input == Input::passThrough)
        setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ObservedCanvas::setPaint(Paint paint)
{
    paint_ = std::move(paint);
    update();
}

void ObservedCanvas::paintEvent(QPaintEvent*)
{
    if (!paint_) {
        // Without a paint function nothing is read, so an observation left from an earlier paint
        // must not go on asking for repaints.
        observed_.stop();
        return;
    }
    QPainter painter(this);
    prepareCanvas(painter);
    const QSizeF area = size();
    observed_.run([&] { paint_(painter, area); });
}

} // namespace zorv::ui
