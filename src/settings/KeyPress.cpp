#include "settings/KeyPress.h"

#include "settings/KeyboardLayout.h"
#include "settings/SessionKeymap.h"
#include "settings/Shortcut.h"

#include <QKeyEvent>
#include <QString>

namespace zorv {

namespace {

// Qt's key codes for keys that type a character are that character's code
// point (upper-case for letters); everything from here on is a function key.
constexpr int firstQtFunctionKey = 0x01000000;

// The character the press itself typed: its keysym's text when the platform
// gave one (xcb and Wayland do), else the Qt key code's character. Qt's text()
// is not used: with Ctrl held it is a control character.
std::string eventCharacters(const QKeyEvent& event)
{
    if (event.nativeVirtualKey() != 0)
        return KeyboardLayout::keysymText(event.nativeVirtualKey());
    const int key = event.key();
    if (key <= 0 || key >= firstQtFunctionKey)
        return {};
    const char32_t code = char32_t(key);
    return QString::fromUcs4(&code, 1).toStdString();
}

// The layout group the key was typed in: on X11, bits 13-14 of the event's
// state (Qt's native modifiers). Elsewhere the native modifiers hold no group
// and there is no session keymap to use it with.
std::uint32_t layoutGroup(const QKeyEvent& event)
{
    return (event.nativeModifiers() >> 13) & 0x3;
}

} // namespace

KeyPress KeyPress::fromKeyEvent(const QKeyEvent& event, const KeyboardLayout* layout)
{
    KeyPress press;
    press.qtKey = event.key();
    press.modifierFlags = Shortcut::modifiersFromQt(event.modifiers());
    press.charactersWithShift = eventCharacters(event);
    press.characters = press.charactersWithShift;

    // Ctrl, Alt and Meta do not change what an XKB key types, so only Shift
    // has to be taken back off, and that needs the layout.
    const bool shiftHeld = press.modifierFlags & Shortcut::shift;
    if (shiftHeld && layout && event.nativeScanCode() != 0 && event.nativeVirtualKey() != 0) {
        if (auto unshifted
            = layout->charactersWithoutShift(event.nativeScanCode(), event.nativeVirtualKey(), layoutGroup(event)))
            press.characters = std::move(*unshifted);
    }
    return press;
}

KeyPress KeyPress::fromKeyEvent(const QKeyEvent& event)
{
    return fromKeyEvent(event, SessionKeymap::current());
}

} // namespace zorv
