#pragma once

#include "app/shell/DocumentPanel.h"

namespace zorv {

class ThemeStore;

namespace platform {
class NotificationCenter;
}

// The contents of a document's two panels: the loop panel over the editor
// model, and the equaliser view over the equaliser model with its apply
// button following the selection. Both take the current theme and follow
// theme changes for as long as they live.
DocumentPanel::ContentFactory loopPanelViewFactory(ThemeStore& themes, platform::NotificationCenter& notifications);
DocumentPanel::ContentFactory eqPanelViewFactory(ThemeStore& themes, platform::NotificationCenter& notifications);

} // namespace zorv
