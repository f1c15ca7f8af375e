#pragma once

#include "app/shell/KeyRepeatTracker.h"
#include "app/shell/NativeKeyWatch.h"
#include "settings/EditorCommand.h"
#include "settings/Shortcut.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QKeyEvent;
class QWidget;

namespace zorv {

class KeyTarget;
class ShortcutRecorder;
class ShortcutStore;

// The one place every key press of the application goes through before Qt
// dispatches it: installed as an event filter on the application, it sees
// the ShortcutOverride event that precedes every menu shortcut, and the key
// press itself. For each press it decides, in this order, whether the key
// belongs to the shortcut recorder, to the open value dialog of the window's
// document, to a text field being edited, or to an editor command, and then
// either consumes the press or hands it back untouched, so that menu
// shortcuts and the focused widget get it as usual. Last comes F10, which no
// shortcut can name: it drops down the first menu of the window's menu bar
// (MenuBarKeys), unless the recorder or an open value dialog takes it first.
//
// A press runs in the window it was delivered to, though another window is
// active by then (a key kept through long work, handed on after a focus
// change); a window closed since drops it, and an open menu keeps its keys.
// A window whose question is up (an attached sheet) takes none of its
// commands; Quit's keys there go to setQuit's action: such a press was kept
// through long work from before the question, and Qt's shortcut map runs no
// item of a window a modal dialog blocks.
//
// Each press is routed once: at its ShortcutOverride when one comes, else at
// its key press; the answer is reused while Qt propagates the same event to
// the parents of the focus widget and for the key press that follows an
// override. A command may run a modal dialog, whose event loop brings other
// presses (the dialog's answer, this press's release) through the router
// before this press is fully delivered: the press is recorded once its
// routing returns, so none of its later events runs the command again.
//
// Holding a key runs its command once: a repeat of the key (KeyRepeatTracker,
// fed on X11 from the window system's own key events) runs nothing, unless
// its command is undo, redo, zoom in or zoom out. The same holds for menu
// items and other shortcuts that do not repeat (QAction::autoRepeat false):
// Qt's shortcut map goes by Qt's own repeat flag, so the router also drops
// the shortcut event of a repeat meant for one. Keys that reach a text field
// repeat as ever. Main thread only.
class KeyRouter final : public QObject {
public:
    enum class Outcome { consumed, returned };

    // Where the platform does not flag every repeat (X11), the window
    // system's key events are watched while the router lives; keysDown asks
    // which keys are down when a window gets the focus.
    KeyRouter(ShortcutStore& store, ShortcutRecorder& recorder,
              bool platformFlagsEveryRepeat = KeyRepeatTracker::platformFlagsEveryRepeat(),
              NativeKeyWatch::KeysDown keysDown = NativeKeyWatch::serverKeysDown);

    // Undo, redo, zoom in and zoom out: the commands a held key runs again
    // at every repeat.
    static bool repeatsWhileHeld(EditorCommand command);

    // What Quit's keys run in a window whose question is up (nothing without it).
    void setQuit(std::function<void()> quit) { quit_ = std::move(quit); }

    // Routes one key-down event received by `receiver` (a widget or a
    // window); `repeat` tells whether it is an automatic repeat.
    Outcome route(const QKeyEvent& event, QObject* receiver, bool repeat);

    // The command a pressed key runs: the first of the press's candidates
    // that any command's current shortcut matches, and of those commands the
    // first in declaration order.
    std::optional<EditorCommand> commandFor(const QKeyEvent& event) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The press being routed, to recognise it again while it propagates.
    struct Press {
        const QEvent* event = nullptr;
        int key = 0;
        int modifiers = 0;
        bool autoRepeat = false;
        quint64 timestamp = 0;
        // Whether the press is an automatic repeat, as the tracker told.
        bool repeat = false;
        bool matches(const QKeyEvent& other) const;
    };
    static Press pressOf(const QKeyEvent& event, bool repeat);

    bool filterOverride(QKeyEvent& event, QObject* watched);
    bool filterKeyPress(QKeyEvent& event, QObject* watched);
    // A shortcut event of Qt's shortcut map for the press just overridden.
    bool filterShortcut(const QObject& receiver) const;
    Outcome routeToDocument(const QKeyEvent& event, bool repeat, const Shortcut& shortcut, KeyTarget& target,
                            QWidget* window);
    // F10 in the window it was pressed in.
    static Outcome openMenuBar(QWidget& window);

    ShortcutStore& store_;
    ShortcutRecorder& recorder_;
    KeyRepeatTracker repeats_;
    std::unique_ptr<NativeKeyWatch> nativeKeys_;
    std::function<void()> quit_;
    // The override being delivered, and whether its key press is still to come.
    std::optional<Press> override_;
    std::optional<Outcome> overrideOutcome_;
    // The key press being delivered.
    std::optional<Press> keyPress_;
    Outcome keyPressOutcome_ = Outcome::returned;
};

} // namespace zorv
