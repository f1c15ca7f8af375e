#pragma once

#include "app/shell/DocumentRootView.h"

namespace zorv {

namespace platform {
class NotificationCenter;
} // namespace platform

class ThemeStore;

// The editor factory of the application's document windows: the editor view
// over the document's model, drawn with the store's current theme, showing the
// document's status text. For as long as the view lives it follows the
// document's status text (format, length after an edit, a save as another
// format) and every theme change the store announces. The store and the
// center must outlive every view made.
DocumentRootView::EditorFactory editorViewFactory(ThemeStore& themes, platform::NotificationCenter& notifications);

} // namespace zorv
