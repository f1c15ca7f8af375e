#include "app/shell/NativeKeyWatch.h"

#include "settings/X11Connection.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace zorv {

std::optional<KeyRepeatTracker::KeysDown> NativeKeyWatch::serverKeysDown()
{
    xcb_connection_t* connection = qtX11Connection();
    if (!connection)
        return std::nullopt;
    const std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> reply(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr), &std::free);
    if (!reply)
        return std::nullopt;
    KeyRepeatTracker::KeysDown down;
    for (std::size_t code = 0; code < down.size(); ++code)
        down[code] = (reply->keys[code / 8] >> (code % 8)) & 1;
    return down;
}

NativeKeyWatch::NativeKeyWatch(KeyRepeatTracker& tracker, KeysDown keysDown)
    : tracker_(tracker)
    , keysDown_(std::move(keysDown))
{
}

bool NativeKeyWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS: {
        const auto* press = static_cast<const xcb_key_press_event_t*>(message);
        tracker_.nativePressed(press->detail, press->time);
        break;
    }
    case XCB_KEY_RELEASE: {
        const auto* release = static_cast<const xcb_key_release_event_t*>(message);
        tracker_.nativeReleased(release->detail, release->time);
        break;
    }
    case XCB_FOCUS_IN:
        if (const auto down = keysDown_ ? keysDown_() : std::nullopt)
            tracker_.keepOnlyKeysDown(*down);
        break;
    default:
        break;
    }
    return false; // only watched: Qt goes on with every event
}

} // namespace zorv
