#include "app/shell/KeyRepeatTracker.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace zorv {

bool KeyRepeatTracker::platformFlagsEveryRepeat()
{
    return QGuiApplication::platformName() != QStringLiteral("xcb");
}

KeyRepeatTracker::KeyRepeatTracker(bool platformFlagsEveryRepeat)
    : platformFlagsEveryRepeat_(platformFlagsEveryRepeat)
{
}

bool KeyRepeatTracker::tracked(const QKeyEvent& event)
{
    return event.nativeScanCode() != 0 && event.timestamp() != 0;
}

bool KeyRepeatTracker::pressed(const QKeyEvent& press)
{
    if (platformFlagsEveryRepeat_ || !tracked(press))
        return press.isAutoRepeat();
    Key& key = keys_[press.nativeScanCode()];
    if (key.down && key.pressTime == press.timestamp())
        return key.repeat; // the same press, told again
    // A press told after its own release: a command it ran had a modal
    // dialog's event loop take the release before the press was delivered.
    // (X11 times wrap after 49 days, when this may take one press for such.)
    if (key.hasReleaseTime && press.timestamp() < key.releaseTime)
        return key.repeat;
    key.repeat = press.isAutoRepeat() || key.down || (key.hasReleaseTime && key.releaseTime == press.timestamp());
    key.down = true;
    key.pressTime = press.timestamp();
    return key.repeat;
}

void KeyRepeatTracker::released(const QKeyEvent& release)
{
    if (platformFlagsEveryRepeat_ || !tracked(release))
        return;
    Key& key = keys_[release.nativeScanCode()];
    key.down = false;
    key.hasReleaseTime = true;
    key.releaseTime = release.timestamp();
}

void KeyRepeatTracker::forgetKeysDown()
{
    // The release times stay: a press that shares one is a repeat wherever
    // its release went.
    for (auto& [code, key] : keys_)
        key.down = false;
}

} // namespace zorv
