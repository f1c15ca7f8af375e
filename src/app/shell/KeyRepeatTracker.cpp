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

void KeyRepeatTracker::nativePressed(quint8 keyCode, quint64 time)
{
    // A release and a press of one time are a repeat unless the key went
    // down too short a time before for the server to repeat it: two quick
    // presses of a program may share a millisecond too. (A key that went
    // down while another application had the keyboard was not seen to.)
    const std::optional<quint64> pressed = pressTimes_[keyCode];
    const bool repeat = down_.test(keyCode)
        || (releaseTimes_[keyCode] == time && !(pressed && time - *pressed < repeatDelayMs_));
    if (!repeat)
        pressTimes_[keyCode] = time;
    down_.set(keyCode);
    answers_.push_back({keyCode, time, repeat});
    if (answers_.size() > answersKept)
        answers_.pop_front();
}

void KeyRepeatTracker::nativeReleased(quint8 keyCode, quint64 time)
{
    down_.reset(keyCode);
    releaseTimes_[keyCode] = time;
}

void KeyRepeatTracker::keepOnlyKeysDown(const KeysDown& down)
{
    // The release times stay: a press that shares one is a repeat wherever
    // its release went.
    down_ &= down;
}

void KeyRepeatTracker::setRepeatDelay(std::optional<quint64> ms)
{
    repeatDelayMs_ = ms.value_or(shortestRepeatDelayMs);
}

bool KeyRepeatTracker::isRepeat(const QKeyEvent& press) const
{
    if (platformFlagsEveryRepeat_ || press.timestamp() == 0)
        return press.isAutoRepeat();
    // A key event of an open menu carries no key code: its time alone finds
    // its press (two keys pressed in the same millisecond are rare, and then
    // the later one answers).
    const quint32 code = press.nativeScanCode();
    for (auto answer = answers_.rbegin(); answer != answers_.rend(); ++answer)
        if (answer->time == press.timestamp() && (code == 0 || answer->keyCode == code))
            return answer->repeat;
    return press.isAutoRepeat();
}

} // namespace zorv
