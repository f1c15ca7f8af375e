// The key watch tells its tracker of the server's key events and of how the
// server repeats held keys, which it reads again when a window gets the
// focus: the person may have changed them in another program meanwhile.

#include "app/shell/NativeKeyWatch.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <xcb/xcb.h>

#include <optional>

namespace zorv {
namespace {

using Controls = KeyRepeatTracker::RepeatControls;

constexpr quint8 keyR = 27;

// One of the server's events, as the watch reads it (a focus event by its
// type alone).
void tell(NativeKeyWatch& watch, quint8 type, quint8 keyCode = 0, quint64 time = 0)
{
    xcb_key_press_event_t event{};
    event.response_type = type;
    event.detail = keyCode;
    event.time = xcb_timestamp_t(time);
    watch.nativeEventFilter(QByteArrayLiteral("xcb_generic_event_t"), &event, nullptr);
}

bool pressIsRepeat(const KeyRepeatTracker& tracker, quint64 time)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_R, Qt::ShiftModifier, keyR, 0, 0, QStringLiteral("R"), false);
    press.setTimestamp(time);
    return tracker.isRepeat(press);
}

// The server's controls change while another program has the keyboard; a
// window then gets the focus, and R is held down 300 ms (or 660 ms) and
// released and pressed again in one millisecond: a repeat where the server
// repeats R after less than that, as it says at the focus.
TEST(NativeKeyWatch, TheRepeatControlsAreReadAgainWhenAWindowGetsTheFocus)
{
    const auto repeatingAfter = [](quint64 delayMs) {
        return Controls{delayMs, true, KeyRepeatTracker::KeySet().set()};
    };
    Controls off = repeatingAfter(250);
    off.repeats = false;
    struct Case {
        const char* name;
        std::optional<Controls> atStart;
        std::optional<Controls> atFocus;
        quint64 downFor;
        bool repeat;
    };
    const Case cases[] = {
        {"delay shortened", repeatingAfter(3000), repeatingAfter(250), 300, true},
        {"delay lengthened", repeatingAfter(250), repeatingAfter(3000), 300, false},
        {"repeat turned off", repeatingAfter(250), off, 300, false},
        {"unreadable after a long delay", repeatingAfter(3000), std::nullopt, 660, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Controls> server = c.atStart;
        KeyRepeatTracker tracker(false);
        NativeKeyWatch watch(tracker, [] { return std::nullopt; }, [&] { return server; });
        server = c.atFocus;
        tell(watch, XCB_FOCUS_IN);
        const quint64 pressed = 1000;
        tell(watch, XCB_KEY_PRESS, keyR, pressed);
        tell(watch, XCB_KEY_RELEASE, keyR, pressed + c.downFor);
        tell(watch, XCB_KEY_PRESS, keyR, pressed + c.downFor);
        EXPECT_FALSE(pressIsRepeat(tracker, pressed));
        EXPECT_EQ(pressIsRepeat(tracker, pressed + c.downFor), c.repeat);
    }
}

} // namespace
} // namespace zorv
