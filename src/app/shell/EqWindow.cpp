/*
 * Builds the equaliser panel by handing its base the title with the document's name, the frame
 * key, both sizes and the equaliser command.
 */
#include "app/shell/EqWindow.h"

#include "app/shell/DocumentWindowController.h"

namespace zorv {

EqWindow::EqWindow(AudioDocument& document, const ContentFactory& content, platform::UserDefaults& defaults,
                   QWidget& window)
    : DocumentPanel(document,
                    {QStringLiteral("EQ — ") + DocumentWindowController::displayName(document), defaultsKey,
                     defaultSize, minimumPanelSize, EditorCommand::eq},
                    content, defaults, window)
{
}

} // namespace zorv
