#pragma once

#include <QtGlobal>

#include <array>
#include <bitset>
#include <deque>
#include <optional>

class QKeyEvent;

namespace zorv {

// Tells a key press the person made from one the keyboard repeats while the
// key is held, the same on every desktop. The one place that knows which
// keys are down.
//
// Qt's own repeat flag cannot be trusted on X11, either way. Qt calls a
// release a repeat only when the repeat's press is already waiting in its
// queue as it reads the release, which under load it often is not yet, and
// the repeat then comes as a new press. And once it has called one a repeat,
// it flags the key's next press as one too until it reads a release (or a
// press of another key): where the key's real release went to another
// application, the person's next press of it comes flagged as a repeat.
// What X11 does send is reliable: a repeat is a release
// and a press of the key carrying the same server time, at least the
// server's repeat delay after the key went down (a person's release and next
// press never share a millisecond; a program's may, sooner), or, with
// XKB's detectable auto-repeat, a press of a key with no release since its
// last press; and only where the server repeats held keys at all, and that
// key (its keyboard's controls, which the person may change at any time).
//
// So on X11 the tracker is told of the window system's key events
// themselves (NativeKeyWatch), each once, in the order the server sent
// them, before Qt makes key events of them: nothing the application does
// with the key events later (held back during long work, taken by a modal
// dialog's loop, a popup menu or a drag) can lose a release. Each native
// press is answered there and then, and the key events Qt makes of it (its
// ShortcutOverride, its KeyPress, each maybe told again while Qt propagates
// it, maybe only after the key's next release was read) look the answer up
// by key code and time. Keys released while another application had the
// keyboard are taken up when the application has it again, as the server
// says which keys are down.
//
// Where the platform flags every repeat itself (Wayland, offscreen), or
// where no native press answers a key event (synthesised events), Qt's flag
// decides. Main thread only.
class KeyRepeatTracker final {
public:
    // Keys by their X11 key code, which runs from 8 to 255.
    using KeySet = std::bitset<256>;

    // How the window system repeats a held key: its keyboard's controls.
    struct RepeatControls {
        quint64 delayMs = 0;   // before a held key's first repeat
        bool repeats = true;   // whether held keys repeat at all
        KeySet keysRepeated;   // of them, those that repeat
    };

    // False where the window system's key events are to be watched: on X11.
    static bool platformFlagsEveryRepeat();

    explicit KeyRepeatTracker(bool platformFlagsEveryRepeat);

    // The window system's key events, in the order it sent them.
    void nativePressed(quint8 keyCode, quint64 time);
    void nativeReleased(quint8 keyCode, quint64 time);
    // The keys the window system says are down now, for keys whose release
    // went to another application. Keys not in it are up.
    void keepOnlyKeysDown(const KeySet& down);
    // The window system's repeat controls as they are now, where they could
    // be read; where not, every key repeats after a delay shorter than any a
    // desktop offers.
    void setRepeatControls(const std::optional<RepeatControls>& controls);

    // Whether a press (a KeyPress or a ShortcutOverride event) is an
    // automatic repeat: the answer its native press was given, or, where
    // none was, Qt's flag.
    bool isRepeat(const QKeyEvent& press) const;

private:
    // A native press and the answer it was given.
    struct Answer {
        quint32 keyCode = 0;
        quint64 time = 0;
        bool repeat = false;
    };
    // Far more presses than Qt reads in one batch before it delivers them,
    // and than a key held through long work repeats before the work hands
    // its key events on (a minute at 30 repeats a second).
    static constexpr std::size_t answersKept = 2048;
    // Shorter than any delay before a keyboard's first repeat that a desktop
    // offers (X's own is 660 ms).
    static constexpr quint64 shortestRepeatDelayMs = 100;

    static RepeatControls unreadControls();

    bool platformFlagsEveryRepeat_;
    RepeatControls controls_ = unreadControls();
    KeySet down_;
    // The server time of each key's last release, once one was seen.
    std::array<std::optional<quint64>, 256> releaseTimes_;
    // The server time of each key's last press that was no repeat.
    std::array<std::optional<quint64>, 256> pressTimes_;
    std::deque<Answer> answers_; // the newest last
};

} // namespace zorv
