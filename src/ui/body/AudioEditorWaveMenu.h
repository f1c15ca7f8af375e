#pragma once

#include <QList>

#include <memory>

class QAction;
class QMenu;
class QObject;

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// The wave area's context menu for a click at x in an area `width` wide,
// built from the model's state at that moment: "Add slice" (slicer on) or
// "Set loop markers here" for a click inside the selection, then the items
// of the spot. None when it would be empty. The items hold the model and
// the range or slice index they act on, so the model must outlive the menu.
std::unique_ptr<QMenu> waveMenu(AudioEditorModel& model, double x, double width);

// The spot's items: "Select loop" / "Select after loop end" with "Remove
// loop markers" on or after a loop; otherwise, on a slice, "Play slice"
// (showing the current shortcut of playing the slice under the mouse),
// "Select slice" and "Remove slice". Owned by `parent`.
QList<QAction*> spotMenuItems(AudioEditorModel& model, double x, double width, QObject* parent);

} // namespace zorv::ui
