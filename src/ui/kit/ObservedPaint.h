#pragma once

#include "platform/observation/ObservationTracking.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QPainter;
class QPaintEvent;

namespace zorv::ui {

// How every view of the editor follows the models: it paints (or refreshes)
// inside an observation scope, which records each observable property read
// on the way; the first change of any of them asks for exactly one repaint,
// which records anew. So a view repaints when what it read changes, and only
// then.
//
// Member helper for a widget's paint:
//
//     void MyView::paintEvent(QPaintEvent*)
//     {
//         QPainter painter(this);
//         observed_.run([&] { draw(painter, model_); });
//     }
//
// The change callback comes synchronously from inside the model's setter, so
// it only schedules: update() for a widget, a queued call for a refresh.
class ObservedPaint {
public:
    // A change calls widget->update() (Qt merges several into one paint).
    explicit ObservedPaint(QWidget* widget);
    // A change posts `onChange` to the event loop, once per observation; it
    // is dropped when `context` is gone by then.
    ObservedPaint(QObject* context, std::function<void()> onChange);
    ObservedPaint(const ObservedPaint&) = delete;
    ObservedPaint& operator=(const ObservedPaint&) = delete;

    // Runs `body` inside a fresh observation scope, replacing the previous one.
    void run(const std::function<void()>& body);
    // Stops following: nothing is scheduled until the next run().
    void stop() noexcept { handle_.cancel(); }
    // True while an observation waits for a change.
    bool isWatching() const noexcept { return handle_.isPending(); }

private:
    void changed();

    QPointer<QObject> context_;
    QPointer<QWidget> widget_;
    std::function<void()> onChange_;
    platform::ObservationHandle handle_;
    // A queued call made before this helper died must not run.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// A refresh that runs again (from the event loop) whenever what it read
// changes: for views that turn model state into child widgets or cached
// values instead of painting. start() runs it the first time.
class ObservedRefresh {
public:
    ObservedRefresh(QObject* context, std::function<void()> refresh);
    ObservedRefresh(const ObservedRefresh&) = delete;
    ObservedRefresh& operator=(const ObservedRefresh&) = delete;

    // Runs the refresh now and follows what it read.
    void start();
    void stop() noexcept { observed_.stop(); }
    bool isWatching() const noexcept { return observed_.isWatching(); }

private:
    std::function<void()> refresh_;
    ObservedPaint observed_;
};

// A transparent widget whose paint is one function of a painter and a size,
// run inside an observation scope. For overlays (marks, outlines, badges)
// it lets pointer input through to the widgets beneath.
class ObservedCanvas : public QWidget {
public:
    using Paint = std::function<void(QPainter&, QSizeF)>;

    enum class Input { passThrough, receive };

    explicit ObservedCanvas(QWidget* parent = nullptr, Input input = Input::passThrough);

    // Replaces the paint function and repaints.
    void setPaint(Paint paint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Paint paint_;
    ObservedPaint observed_;
};

} // namespace zorv::ui
