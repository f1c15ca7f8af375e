#pragma once

#include "app/shell/KeyRepeatTracker.h"

#include <QAbstractNativeEventFilter>

#include <functional>
#include <optional>

namespace zorv {

// Tells a KeyRepeatTracker of every key press and release the application
// gets from the X server: a filter of the window system's events, which
// sees each event once, before Qt makes key events of it and before any
// event filter of the application could drop those. When a window of the
// application gets the keyboard focus, the server is asked which keys are
// down, so that a key released while another application (or the window
// manager's grab, Alt+Tab) had the keyboard is up again. How the server
// repeats held keys (its keyboard's repeat controls: the delay, whether it
// repeats, which keys) is read as the watch starts, again whenever the
// server notices that they changed (XKB's ControlsNotify, which it sends
// whichever window has the focus), and at each focus-in. Installed on the
// application while it lives. Main thread only.
class NativeKeyWatch final : public QAbstractNativeEventFilter {
public:
    // The keys down now; nothing where no server can be asked.
    using KeysDown = std::function<std::optional<KeyRepeatTracker::KeySet>()>;

    // How held keys repeat; nothing where no server can be asked.
    using RepeatControls = std::function<std::optional<KeyRepeatTracker::RepeatControls>()>;

    // Ask the X server Qt is connected to (its XKB keyboard's controls).
    static std::optional<KeyRepeatTracker::KeySet> serverKeysDown();
    static std::optional<KeyRepeatTracker::RepeatControls> serverRepeatControls();

    explicit NativeKeyWatch(KeyRepeatTracker& tracker, KeysDown keysDown = serverKeysDown,
                            RepeatControls repeatControls = serverRepeatControls);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // Asks the server Qt is connected to for its notices of the repeat
    // controls changing; the code of XKB's events, where it sends them.
    static std::optional<quint8> watchServerRepeatControls();
    void readRepeatControls();

    KeyRepeatTracker& tracker_;
    KeysDown keysDown_;
    RepeatControls repeatControls_;
    std::optional<quint8> xkbEvent_;
};

} // namespace zorv
