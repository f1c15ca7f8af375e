#pragma once

#include <functional>

class QKeySequence;
class QMenuBar;
class QWidget;

namespace zorv {

class AudioDocument;
class ShellActions;
class ShortcutStore;

// The menu bar of every window. On this desktop each window carries its own
// menu bar, so the "first responder" of a menu item is the window's own
// document (none for the drop window).
//
// The File, Edit, Transport, Audio and View menus hold one item per editor
// command, titled and placed as the command's row says (EditorCommand's
// MenuPlace); only their other items are written here.
// Command items carry their command's raw value as data (CommandMenuItem
// marks those that perform it); their shortcuts come from the shortcut store
// and are rewritten by applyShortcuts() after every change of the store.
// Held down, only the undo, redo and zoom items' keys repeat.
// Each menu validates its items when it is about to show: a command item is
// enabled by the document's test of its command, and the play item's title
// and the modes' check marks follow the document. Items the Linux desktop has
// no use for (Services, Hide, Hide Others, Show All) are left out. The menu
// bar is reached from the keyboard with F10 alone (MenuBarKeys): its titles
// have no mnemonics and Alt alone does not focus it.
namespace MainMenu {

// Quit's keys, the application's own whatever the shortcut store holds.
const QKeySequence& quitKeys();

// The document a window shows, or nullptr.
using DocumentLookup = std::function<AudioDocument*()>;

// Fills `bar` with the application, File, Edit, Transport, Audio, View,
// Window and Help menus of `window`, then applies the current shortcuts.
// The Window menu lists the windows in the order their menu bars were built,
// which is the order they opened, each document by its file's name and, where
// names repeat, its folder, as Open Recent names its files; Open Recent's
// items are kept to half the width of the window's screen.
void build(QMenuBar& bar, QWidget& window, ShellActions& shell, DocumentLookup document);

// Gives a window without a menu bar (the preferences window) the keys of the
// application's items that act in any window: Quit, Settings…, Open… and
// Close (which closes that window), the last two on their commands' current
// shortcuts.
void addApplicationShortcuts(QWidget& window, ShellActions& shell);

// Gives every command item under `menu` (a menu bar or a menu, submenus
// included) its command's current shortcut, or none; other items keep the
// shortcuts they were built with.
void applyShortcuts(QWidget& menu, const ShortcutStore& store);

// applyShortcuts() over the menu bar of every top-level window, or over the
// window itself when it has none.
void applyShortcutsEverywhere(const ShortcutStore& store);

// Validates every item of a menu against the window's document, as the menu
// does when it is about to show.
void validate(QWidget& menu, AudioDocument* document);

} // namespace MainMenu
} // namespace zorv
