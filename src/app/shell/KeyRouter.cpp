#include "app/shell/KeyRouter.h"

#include "app/shell/KeyTarget.h"
#include "app/shell/MainMenu.h"
#include "app/shell/MenuBarKeys.h"
#include "app/shell/TextActions.h"
#include "settings/KeyPress.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutStore.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace zorv {
namespace {

// Modifier keys alone are no key presses to route: they only change the
// state the next press is read with (the recorder waits for a real key).
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_unknown:
        return true;
    default:
        return false;
    }
}

// The top-level widget an event was delivered to.
QWidget* windowOf(QObject* receiver)
{
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget->window();
    if (auto* window = qobject_cast<QWindow*>(receiver))
        for (QWidget* topLevel : QApplication::topLevelWidgets())
            if (topLevel->windowHandle() == window)
                return topLevel;
    return nullptr;
}

QWidget* focusIn(QWidget* window)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == window ? focus : window->focusWidget();
}

} // namespace

KeyRouter::KeyRouter(ShortcutStore& store, ShortcutRecorder& recorder, bool platformFlagsEveryRepeat,
                     NativeKeyWatch::KeysDown keysDown)
    : store_(store)
    , recorder_(recorder)
    , repeats_(platformFlagsEveryRepeat)
{
    if (platformFlagsEveryRepeat)
        return;
    nativeKeys_ = std::make_unique<NativeKeyWatch>(repeats_, std::move(keysDown));
    QCoreApplication::instance()->installNativeEventFilter(nativeKeys_.get()); // removed as it goes
}

bool KeyRouter::repeatsWhileHeld(EditorCommand command)
{
    switch (command.value()) {
    case EditorCommand::undo:
    case EditorCommand::redo:
    case EditorCommand::zoomIn:
    case EditorCommand::zoomOut:
        return true;
    default:
        return false;
    }
}

bool KeyRouter::Press::matches(const QKeyEvent& other) const
{
    return key == other.key() && modifiers == int(other.modifiers()) && autoRepeat == other.isAutoRepeat()
        && timestamp == other.timestamp();
}

KeyRouter::Press KeyRouter::pressOf(const QKeyEvent& event, bool repeat)
{
    return {&event, event.key(), int(event.modifiers()), event.isAutoRepeat(), event.timestamp(), repeat};
}

bool KeyRouter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        return filterOverride(static_cast<QKeyEvent&>(*event), watched);
    case QEvent::KeyPress:
        return filterKeyPress(static_cast<QKeyEvent&>(*event), watched);
    case QEvent::KeyRelease:
        // The press is over; an event at the same address is a new one.
        override_.reset();
        keyPress_.reset();
        return false;
    case QEvent::Shortcut:
        return filterShortcut(*watched);
    default:
        return false;
    }
}

bool KeyRouter::filterOverride(QKeyEvent& event, QObject* watched)
{
    const bool repeat = repeats_.isRepeat(event);
    const bool sameDelivery = override_ && override_->event == &event && override_->matches(event);
    if (!sameDelivery) {
        const Outcome outcome = route(event, watched, repeat);
        // Recorded only now: the command may have run a modal dialog whose
        // event loop routed other presses, and this press's release, through
        // here meanwhile. The key press still to come must find this press.
        keyPress_.reset();
        override_ = pressOf(event, repeat);
        overrideOutcome_ = outcome;
    }
    if (overrideOutcome_ != Outcome::consumed)
        return false;
    // Accepting the override keeps every menu shortcut from firing; the key
    // press that follows is swallowed below.
    event.accept();
    return true;
}

bool KeyRouter::filterKeyPress(QKeyEvent& event, QObject* watched)
{
    if (keyPress_ && keyPress_->event == &event && keyPress_->matches(event))
        return keyPressOutcome_ == Outcome::consumed;
    const bool repeat = repeats_.isRepeat(event);
    Outcome outcome = Outcome::returned;
    if (override_ && override_->matches(event) && overrideOutcome_)
        outcome = *overrideOutcome_; // routed at its override already
    else
        outcome = route(event, watched, repeat); // may run a modal dialog, as above
    override_.reset();
    keyPress_ = pressOf(event, repeat);
    keyPressOutcome_ = outcome;
    return outcome == Outcome::consumed;
}

bool KeyRouter::filterShortcut(const QObject& receiver) const
{
    // Qt's shortcut map sends it right after the press's override, which
    // the router did not take, and drops it itself only for repeats that Qt
    // flagged as such.
    if (!override_ || !override_->repeat)
        return false;
    const QVariant autoRepeat = receiver.property("autoRepeat"); // of a QAction or a QShortcut
    return autoRepeat.isValid() && !autoRepeat.toBool();
}

KeyRouter::Outcome KeyRouter::route(const QKeyEvent& event, QObject* receiver, bool repeat)
{
    if (isModifierKey(event.key()))
        return Outcome::returned;
    const KeyPress press = KeyPress::fromKeyEvent(event);
    const std::optional<Shortcut> shortcut = Shortcut::named(press);

    // While a shortcut is recorded, every key goes to the recorder.
    if (recorder_.recording.peek()) {
        if (shortcut)
            recorder_.capture(*shortcut);
        return Outcome::consumed;
    }

    // A key runs in the window it was delivered to, active or not: one
    // kept through long work comes after a later focus change. An open menu
    // (a popup, never the active window) takes its keys itself.
    QWidget* window = windowOf(receiver);
    if (!window)
        window = QApplication::activeWindow();
    if (!window || window->windowType() == Qt::Popup)
        return Outcome::returned;
    // Kept for a window closed since: dropped, not left to the shortcuts of
    // the window active now.
    if (!window->isVisible())
        return Outcome::consumed;
    // F10 names no shortcut (no function key does), so no command can take
    // it: it is left for the menu bar.
    if (!shortcut)
        return MenuBarKeys::isMenuKey(event) ? openMenuBar(*window) : Outcome::returned;

    auto* target = dynamic_cast<KeyTarget*>(window);
    if (!target) {
        // A window without a document: only text fields get their editing keys.
        QWidget* text = TextActions::focusedTextWidget(focusIn(window));
        const auto action = text ? TextActions::forShortcut(*shortcut) : std::nullopt;
        if (!action)
            return Outcome::returned;
        TextActions::send(*action, *text);
        return Outcome::consumed;
    }
    if (target->hasAttachedSheet()) {
        if (!quit_ || QKeySequence(event.keyCombination()) != MainMenu::quitKeys())
            return Outcome::returned;
        quit_();
        return Outcome::consumed;
    }
    return routeToDocument(event, repeat, *shortcut, *target, window);
}

KeyRouter::Outcome KeyRouter::routeToDocument(const QKeyEvent& event, bool repeat, const Shortcut& shortcut,
                                              KeyTarget& target, QWidget* window)
{
    // An open value dialog plays and stops on play/stop's key itself: held,
    // the key does so once, as it does without the dialog.
    if (repeat && target.hasOpenDialog() && commandFor(event) == EditorCommand(EditorCommand::playStop))
        return Outcome::consumed;
    QWidget* text = TextActions::focusedTextWidget(focusIn(window));
    if (target.handleDialogKey(shortcut, event.text().toStdString(), text != nullptr))
        return Outcome::consumed;

    if (text) {
        if (shortcut.key == "escape") {
            target.endTextEditing();
            return Outcome::consumed;
        }
        if (!(shortcut.modifiers & Shortcut::ctrl))
            return Outcome::returned; // typing, arrows, delete and return reach the field
        if (const auto action = TextActions::forShortcut(shortcut)) {
            TextActions::send(*action, *text);
            return Outcome::consumed;
        }
        // Other command shortcuts (saving, say) still run while a field has focus.
    }
    if (target.hasOpenDialog())
        return Outcome::consumed;

    const std::optional<EditorCommand> command = commandFor(event);
    if (!command)
        return Outcome::returned;
    if (repeat && !repeatsWhileHeld(*command))
        return Outcome::consumed; // holding the key runs the command once
    target.perform(*command);
    return Outcome::consumed;
}

KeyRouter::Outcome KeyRouter::openMenuBar(QWidget& window)
{
    if (auto* target = dynamic_cast<KeyTarget*>(&window)) {
        if (target->hasAttachedSheet())
            return Outcome::returned;
        if (target->hasOpenDialog())
            return Outcome::consumed; // the open value dialog swallows it, as every key it leaves
    }
    return MenuBarKeys::openFirstMenu(window) ? Outcome::consumed : Outcome::returned;
}

std::optional<EditorCommand> KeyRouter::commandFor(const QKeyEvent& event) const
{
    for (const Shortcut& candidate : Shortcut::candidates(KeyPress::fromKeyEvent(event)))
        for (const EditorCommand command : EditorCommand::allCases())
            if (store_.shortcut(command) == candidate)
                return command;
    return std::nullopt;
}

} // namespace zorv
