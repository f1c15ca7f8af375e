#pragma once

#include "settings/EditorCommand.h"
#include "settings/Shortcut.h"

#include <string_view>

namespace zorv {

// What the key router asks of a window that shows a document. A top-level
// widget that implements it is a document window to the router; any other
// window has no document. Main thread only.
class KeyTarget {
public:
    virtual ~KeyTarget() = default;

    // A save panel or an alert is attached to the window: it handles its own keys.
    virtual bool hasAttachedSheet() const = 0;
    // The focused text field of the window gives up focus.
    virtual void endTextEditing() = 0;
    // Offers a key to the document's open value dialog; true when consumed.
    virtual bool handleDialogKey(const Shortcut& pressed, std::string_view characters, bool fieldFocused) = 0;
    // The document's editor has a value dialog open.
    virtual bool hasOpenDialog() const = 0;
    // Runs a command on the document (which beeps when it is not enabled).
    virtual void perform(EditorCommand command) = 0;
};

} // namespace zorv
