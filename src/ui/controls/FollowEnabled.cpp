/*
 * Runs the predicate in an ObservedRefresh held by a small child object and passes the result to
 * setEnabled; an empty predicate disables the widget.
 */
#include "ui/controls/FollowEnabled.h"

#include "ui/kit/ObservedPaint.h"

#include <QObject>
#include <QWidget>

#include <utility>

namespace zorv::ui {

namespace {

class EnabledFollower final : public QObject {
public:
    EnabledFollower(QWidget* widget, std::function<bool()> enabled)
        : QObject(widget)
        , refresh_(this, [widget, enabled = std::move(enabled)] { widget->setEnabled(enabled && enabled()); })
    {
        refresh_.start();
    }

private:
    ObservedRefresh refresh_;
};

} // namespace

void followEnabled(QWidget* widget, std::function<bool()> enabled)
{
    // The widget owns the follower as its QObject parent, so no pointer is kept.
    new EnabledFollower(widget, std::move(enabled));
}

} // namespace zorv::ui
