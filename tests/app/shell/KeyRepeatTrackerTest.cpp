// Whether a press repeats: the answer the window system's own events give,
// against the flag Qt set on the press.

#include "app/shell/KeyRepeatTracker.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <optional>
#include <string>
#include <vector>

namespace zorv {
namespace {

// One of the server's key events, or its word on the keys down as a window
// gets the focus (none are).
struct Native {
    enum Kind { press, release, focusWithNoKeyDown } kind;
    quint64 time = 0;
};

constexpr quint8 keyR = 27;

TEST(KeyRepeatTracker, TheServersAnswerDecidesWhereItHasOneAndQtsFlagElsewhere)
{
    struct Case {
        const char* name;
        bool platformFlagsEveryRepeat;
        std::vector<Native> server; // of the key R
        // The press Qt delivers: its time, key code and repeat flag.
        quint64 time;
        quint32 keyCode;
        bool qtFlag;
        bool repeat;
    };
    using N = Native;
    const Case cases[] = {
        // Qt's flag stale: set on the press after a hold whose last repeat it
        // saw, the release having gone to another application.
        {"released elsewhere, then pressed", false,
         {{N::press, 1000}, {N::release, 1660}, {N::press, 1660}, {N::focusWithNoKeyDown}, {N::press, 5000}},
         5000, keyR, true, false},
        {"released, then pressed again", false, {{N::press, 1000}, {N::release, 1200}, {N::press, 5000}}, 5000, keyR,
         true, false},
        {"a new press under an open menu (no key code)", false,
         {{N::press, 1000}, {N::release, 1660}, {N::press, 1660}, {N::focusWithNoKeyDown}, {N::press, 5000}},
         5000, 0, true, false},
        // Qt's flag right, or missing a repeat.
        {"a repeat as a release and a press, flagged", false, {{N::press, 1000}, {N::release, 1660}, {N::press, 1660}},
         1660, keyR, true, true},
        {"a repeat as a release and a press, not flagged", false,
         {{N::press, 1000}, {N::release, 1660}, {N::press, 1660}}, 1660, keyR, false, true},
        {"a repeat as a press alone", false, {{N::press, 1000}, {N::press, 1660}}, 1660, keyR, false, true},
        {"the first press", false, {{N::press, 1000}}, 1000, keyR, false, false},
        // A program's presses: a release and the next press in one
        // millisecond, right after the first press.
        {"pressed twice in one millisecond", false, {{N::press, 1000}, {N::release, 1000}, {N::press, 1000}}, 1000,
         keyR, false, false},
        {"pressed again in the millisecond of the release", false,
         {{N::press, 999}, {N::release, 1000}, {N::press, 1000}}, 1000, keyR, false, false},
        // Held down before the window had the keyboard: its repeats alone seen.
        {"a repeat of a press made elsewhere", false, {{N::release, 1660}, {N::press, 1660}}, 1660, keyR, false,
         true},
        // No native press answers: Qt's flag.
        {"synthesised, flagged", false, {}, 1660, keyR, true, true},
        {"synthesised, not flagged", false, {{N::press, 1000}}, 1660, keyR, false, false},
        {"no time, flagged", false, {{N::press, 1000}, {N::press, 1660}}, 0, keyR, true, true},
        {"no time, not flagged", false, {{N::press, 1000}, {N::press, 1660}}, 0, keyR, false, false},
        {"a platform that flags every repeat, flagged", true, {{N::press, 1000}, {N::press, 1660}}, 1660, keyR, true,
         true},
        {"a platform that flags every repeat, not flagged", true, {{N::press, 1000}, {N::press, 1660}}, 1660, keyR,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyRepeatTracker tracker(c.platformFlagsEveryRepeat);
        for (const Native& event : c.server) {
            if (event.kind == Native::press)
                tracker.nativePressed(keyR, event.time);
            else if (event.kind == Native::release)
                tracker.nativeReleased(keyR, event.time);
            else
                tracker.keepOnlyKeysDown({});
        }
        for (const QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress}) {
            QKeyEvent press(type, Qt::Key_R, Qt::ShiftModifier, c.keyCode, 0, 0, QStringLiteral("R"), c.qtFlag);
            press.setTimestamp(c.time);
            EXPECT_EQ(tracker.isRepeat(press), c.repeat);
        }
    }
}

// The server's repeat controls as a desktop sets them: every key repeats,
// after the delay given.
KeyRepeatTracker::RepeatControls repeatingAfter(quint64 delayMs)
{
    return {delayMs, true, KeyRepeatTracker::KeySet().set()};
}

// Whether the last of the server's events, its press of R at `time`, made
// a repeat of the press Qt delivers for it (not flagged).
bool pressIsRepeat(const KeyRepeatTracker& tracker, quint64 time)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_R, Qt::ShiftModifier, keyR, 0, 0, QStringLiteral("R"), false);
    press.setTimestamp(time);
    return tracker.isRepeat(press);
}

// A program's release and next press stamped with one millisecond are a
// repeat only where the key went down at least the server's delay before
// its first repeat, whatever the delay, as read last; where it could not be
// read (though it was before), a press right after the first is still a
// press and one after X's usual 660 ms a repeat.
TEST(KeyRepeatTracker, AReleaseAndPressInOneMillisecondRepeatOnlyAfterTheServersDelay)
{
    using Read = std::optional<quint64>;
    struct Case {
        std::vector<Read> delaysRead; // the last one stands
        quint64 downFor;              // from the key's press to its release and next press
        bool repeat;
    };
    const Case cases[] = {
        {{660}, 300, false},
        {{660}, 659, false},
        {{660}, 660, true},
        {{660}, 2000, true},
        {{250}, 249, false},
        {{250}, 300, true},
        {{1000}, 700, false},
        {{1000}, 1000, true},
        {{std::nullopt}, 1, false},
        {{std::nullopt}, 660, true},
        {{660, 250}, 300, true},
        {{1000, 660}, 900, true},
        {{250, 3000}, 1000, false},
        {{3000, std::nullopt}, 660, true},
        {{3000, std::nullopt}, 1, false},
    };
    for (const Case& c : cases) {
        testing::Message name;
        name << "delays read";
        for (const Read& read : c.delaysRead)
            name << " " << (read ? std::to_string(*read) + " ms" : "none");
        SCOPED_TRACE(name << ", down for " << c.downFor << " ms");
        KeyRepeatTracker tracker(false);
        for (const Read& read : c.delaysRead)
            tracker.setRepeatControls(read ? std::optional(repeatingAfter(*read)) : std::nullopt);
        const quint64 pressed = 1000;
        tracker.nativePressed(keyR, pressed);
        tracker.nativeReleased(keyR, pressed + c.downFor);
        tracker.nativePressed(keyR, pressed + c.downFor);
        EXPECT_EQ(pressIsRepeat(tracker, pressed + c.downFor), c.repeat);
    }
}

// Where the server repeats no held key, or not R, every press of R is a
// press, though R was held past the delay and released and pressed again in
// one millisecond, or pressed with no release seen between; where it
// repeats R, others or not, those are repeats. The controls read last
// decide, though read while R was down.
TEST(KeyRepeatTracker, WhereTheServerDoesNotRepeatTheKeyEveryPressIsAPress)
{
    using Controls = KeyRepeatTracker::RepeatControls;
    const Controls all = repeatingAfter(500);
    Controls none = all;
    none.repeats = false;
    Controls allButR = all;
    allButR.keysRepeated.reset(keyR);
    const Controls onlyR{500, true, KeyRepeatTracker::KeySet().set(keyR)};

    enum Form { releaseAndPress, pressOnly };
    struct Case {
        const char* name;
        Controls atPress;                  // read before R went down
        std::optional<Controls> whileDown; // read again while R was down
        Form form;
        bool repeat;
    };
    const Case cases[] = {
        {"none repeats", none, {}, releaseAndPress, false},
        {"none repeats, a press alone", none, {}, pressOnly, false},
        {"all but R repeat", allButR, {}, releaseAndPress, false},
        {"all but R repeat, a press alone", allButR, {}, pressOnly, false},
        {"repeats turned off while R was down", all, none, releaseAndPress, false},
        {"all repeat", all, {}, releaseAndPress, true},
        {"all repeat, a press alone", all, {}, pressOnly, true},
        {"only R repeats", onlyR, {}, releaseAndPress, true},
    };
    const quint64 pressed = 1000;
    const quint64 again = pressed + 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyRepeatTracker tracker(false);
        tracker.setRepeatControls(c.atPress);
        tracker.nativePressed(keyR, pressed);
        if (c.whileDown)
            tracker.setRepeatControls(c.whileDown);
        if (c.form == releaseAndPress)
            tracker.nativeReleased(keyR, again);
        tracker.nativePressed(keyR, again);
        EXPECT_FALSE(pressIsRepeat(tracker, pressed));
        EXPECT_EQ(pressIsRepeat(tracker, again), c.repeat);
    }
}

// A key held for a minute, repeated 30 times a second, while long work holds
// back every key event Qt makes: the server's events are all told before any
// key event asks. Only the first press is new, though Qt flagged none.
TEST(KeyRepeatTracker, EveryRepeatOfAMinutesHoldIsKnownAfterIt)
{
    KeyRepeatTracker tracker(false);
    const quint64 pressed = 1000;
    std::vector<quint64> repeats;
    for (quint64 time = pressed + 660; time < pressed + 60000; time += 33)
        repeats.push_back(time);
    tracker.nativePressed(keyR, pressed);
    for (const quint64 time : repeats) {
        tracker.nativeReleased(keyR, time);
        tracker.nativePressed(keyR, time);
    }
    const auto isRepeat = [&](quint64 time) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_R, Qt::ShiftModifier, keyR, 0, 0, QStringLiteral("R"), false);
        press.setTimestamp(time);
        return tracker.isRepeat(press);
    };
    EXPECT_FALSE(isRepeat(pressed));
    std::size_t taken = 0;
    for (const quint64 time : repeats)
        taken += isRepeat(time) ? 0 : 1;
    EXPECT_EQ(taken, 0u) << "repeats of the hold taken as presses";
}

} // namespace
} // namespace zorv
