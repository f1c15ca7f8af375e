#pragma once

class QKeyEvent;
class QMenuBar;
class QWidget;

// The menu bar from the keyboard. F10 drops down the first menu of the
// window's menu bar, where the menus' own keys take over: Up and Down move
// through the items, Left and Right go to the neighbouring menus, Return
// runs an item and Escape closes the menu. Alt pressed and released alone
// does nothing to the menu bar: Alt is a modifier of the editor's shortcuts
// and drags. There are no mnemonics in the menu titles, for the same reason.
namespace zorv::MenuBarKeys {

// F10 with no modifier held.
bool isMenuKey(const QKeyEvent& event);

// Drops down the first menu of the window's own menu bar; false when the
// window has no menu bar shown, or no menu in it to open.
bool openFirstMenu(QWidget& window);

// Keeps the menu bar out of the style's Alt key navigation (which Fusion,
// the style of this desktop, has), so that Alt pressed and released alone
// neither focuses nor highlights it.
void withoutAltNavigation(QMenuBar& bar);

} // namespace zorv::MenuBarKeys
