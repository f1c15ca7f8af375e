#pragma once

#include "audio/buffer/FrameRange.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace zorv {

class AudioEditorModel;

// The title of the equaliser view's apply button, which follows the editor's
// selection: "Apply to Selection" while there is one, else "Apply".
namespace EqApplyTitle {

QString forSelection(const std::optional<FrameRange>& selection);

// The title for the model's selection, read so that an observation scope
// around the call follows it.
QString of(const AudioEditorModel& model);

// Calls `apply` with the title now, and again (from the event loop) whenever
// the model's selection changes, for as long as `owner` lives. The model must
// outlive `owner`. For the equaliser panel's content factory:
//     EqApplyTitle::follow(*view, document.model(), [view](const QString& t) { view->setApplyTitle(t); });
void follow(QObject& owner, const AudioEditorModel& model, std::function<void(const QString&)> apply);

} // namespace EqApplyTitle
} // namespace zorv
