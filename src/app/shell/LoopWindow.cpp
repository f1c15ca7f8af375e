/*
 * Sets up a document's loop panel purely by passing its title, frame key, sizes and command to the
 * panel base, which gets everything else unchanged.
 */
#include "app/shell/LoopWindow.h"

#include "app/shell/DocumentWindowController.h"

namespace zorv {

// The title is put together here from the document's current display name: "Drums" gives "Loop —
// Drums".
LoopWindow::LoopWindow(AudioDocument& document, const ContentFactory& content, platform::UserDefaults& defaults,
                       QWidget& window)
    : DocumentPanel(document,
                    {QStringLiteral("Loop — ") + DocumentWindowController::displayName(document), defaultsKey,
                     defaultSize, minimumPanelSize, EditorCommand::editLoop},
                    content, defaults, window)
{
}

} // namespace zorv
