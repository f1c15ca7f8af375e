/*
 * Words the apply button by whether a selection exists, and repeats a callback with that wording
 * through an observed refresh. The choice, the model read and the following are kept separate, so
 * the refresh reads the selection on each run.
 */
#include "app/shell/EqApplyTitle.h"

#include "editor/AudioEditorModel.h"
#include "ui/kit/ObservedPaint.h"

#include <QObject>

namespace zorv::EqApplyTitle {
namespace {

// Keeps the refresh alive as a child of the owner.
class Follower final : public QObject {
public:
    Follower(QObject& owner, const AudioEditorModel& model, std::function<void(const QString&)> apply)
        : QObject(&owner)
        , refresh_(this, [&model, apply = std::move(apply)] { apply(of(model)); })
    {
        refresh_.start();
    }

private:
    ui::ObservedRefresh refresh_;
};

} // namespace

QString forSelection(const std::optional<FrameRange>& selection)
{
    return selection ? QStringLiteral("Apply to Selection") : QStringLiteral("Apply");
}

QString of(const AudioEditorModel& model)
{
    return forSelection(model.selection.get());
}

void follow(QObject& owner, const AudioEditorModel& model, std::function<void(const QString&)> apply)
{
    // No pointer is kept, because the owner deletes the follower as its QObject child.
    new Follower(owner, model, std::move(apply));
}

} // namespace zorv::EqApplyTitle
