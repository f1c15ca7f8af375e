#include "app/shell/NativeKeyWatch.h"

#include "settings/X11Connection.h"

#include <QByteArray>

#include <xcb/xcb.h>
// The XKB protocol's header names a field with a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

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

std::optional<quint64> NativeKeyWatch::serverRepeatDelay()
{
    xcb_connection_t* connection = qtX11Connection();
    if (!connection)
        return std::nullopt;
    // Qt's connection has begun to use XKB, as its keyboard needs: the server
    // answers its requests.
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!xkb || !xkb->present)
        return std::nullopt;
    const std::unique_ptr<xcb_xkb_get_controls_reply_t, decltype(&std::free)> reply(
        xcb_xkb_get_controls_reply(connection, xcb_xkb_get_controls(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr),
        &std::free);
    if (!reply)
        return std::nullopt;
    return reply->repeatDelay;
}

NativeKeyWatch::NativeKeyWatch(KeyRepeatTracker& tracker, KeysDown keysDown, RepeatDelay repeatDelay)
    : tracker_(tracker)
    , keysDown_(std::move(keysDown))
    , repeatDelay_(std::move(repeatDelay))
{
    if (repeatDelay_)
        tracker_.setRepeatDelay(repeatDelay_());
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
        if (repeatDelay_)
            tracker_.setRepeatDelay(repeatDelay_());
        break;
    default:
        break;
    }
    return false; // only watched: Qt goes on with every event
}

} // namespace zorv
