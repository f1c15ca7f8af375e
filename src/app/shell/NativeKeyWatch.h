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
// manager's grab, Alt+Tab) had the keyboard is up again, and for its delay
// before a held key repeats (read as the watch starts too), which the
// person may have changed meanwhile. Installed on the application while it
// lives. Main thread only.
class NativeKeyWatch final : public QAbstractNativeEventFilter {
public:
    // The keys down now; nothing where no server can be asked.
    using KeysDown = std::function<std::optional<KeyRepeatTracker::KeysDown>()>;

    // The delay before a held key's first repeat, in milliseconds; nothing
    // where no server can be asked.
    using RepeatDelay = std::function<std::optional<quint64>()>;

    // Ask the X server Qt is connected to (its XKB keyboard's controls).
    static std::optional<KeyRepeatTracker::KeysDown> serverKeysDown();
    static std::optional<quint64> serverRepeatDelay();

    explicit NativeKeyWatch(KeyRepeatTracker& tracker, KeysDown keysDown = serverKeysDown,
                            RepeatDelay repeatDelay = serverRepeatDelay);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    KeyRepeatTracker& tracker_;
    KeysDown keysDown_;
    RepeatDelay repeatDelay_;
};

} // namespace zorv
