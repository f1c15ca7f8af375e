#pragma once

#include <QtGlobal>

#include <unordered_map>

class QKeyEvent;

namespace zorv {

// Tells a key press the person made from one the keyboard repeats while the
// key is held, the same on every desktop.
//
// Qt's own repeat flag cannot be trusted on X11: Qt calls a release a repeat
// only when the repeat's press is already waiting in its queue as it reads
// the release, which under load it often is not yet, and the repeat then
// comes as a new press. What X11 does send is reliable: a repeat is a release
// and a press of the key carrying the same server time (a real release and a
// later real press never share one), or, with XKB's detectable auto-repeat,
// a press of a key with no release since its last press. So a press is a
// repeat when Qt says so, when its key (by native scan code) is still down,
// or when it carries the time of that key's last release. Where the platform
// flags every repeat itself (Wayland), or where a press has no scan code or
// no time to go by (synthesised events), Qt's flag alone decides.
//
// It is told of every press and release the application gets. One press
// may be told more than once (its ShortcutOverride, then its KeyPress, each
// also while Qt propagates it to the focus widget's parents): a press of the
// key that is down with the time of the press that put it down is the same
// press again, and keeps its first answer. A release may be lost to a window
// a modal dialog blocks or to another application, so which keys are down
// is forgotten when the focus moves to another window or leaves the
// application; a key held across that move with detectable auto-repeat runs
// its command once more at most. Main thread only.
class KeyRepeatTracker final {
public:
    // False where Qt's flag is to be checked against the keys' times: on X11.
    static bool platformFlagsEveryRepeat();

    explicit KeyRepeatTracker(bool platformFlagsEveryRepeat);

    // A press (a KeyPress or a ShortcutOverride event): whether it repeats.
    bool pressed(const QKeyEvent& press);
    void released(const QKeyEvent& release);
    // The focus moved: releases may have gone elsewhere.
    void forgetKeysDown();

private:
    struct Key {
        bool down = false;
        quint64 pressTime = 0;
        bool hasReleaseTime = false;
        quint64 releaseTime = 0;
        // The answer given for the press that put it down.
        bool repeat = false;
    };
    static bool tracked(const QKeyEvent& event);

    bool platformFlagsEveryRepeat_;
    std::unordered_map<quint32, Key> keys_;
};

} // namespace zorv
