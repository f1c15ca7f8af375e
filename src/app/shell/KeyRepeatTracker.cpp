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
    // Where the server repeats no key, or not this one, every press is one.
    const std::optional<quint64> pressed = pressTimes_[keyCode];
    const bool serverRepeats = controls_.repeats && controls_.keysRepeated.test(keyCode);
    const bool repeat = serverRepeats
        && (down_.test(keyCode)
            || (releaseTimes_[keyCode] == time && !(pressed && time - *pressed < controls_.delayMs)));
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

void KeyRepeatTracker::keepOnlyKeysDown(const KeySet& down)
{
    // The release times stay: a press that shares one is a repeat wherever
    // its release went.
    down_ &= down;
}

KeyRepeatTracker::RepeatControls KeyRepeatTracker::unreadControls()
{
    return {shortestRepeatDelayMs, true, KeySet().set()};
}

void KeyRepeatTracker::setRepeatControls(const std::optional<RepeatControls>& controls)
{
    controls_ = controls.value_or(unreadControls());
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
