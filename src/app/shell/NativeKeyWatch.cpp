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

std::optional<KeyRepeatTracker::KeySet> NativeKeyWatch::serverKeysDown()
{
    xcb_connection_t* connection = qtX11Connection();
    if (!connection)
        return std::nullopt;
    const std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> reply(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr), &std::free);
    if (!reply)
        return std::nullopt;
    KeyRepeatTracker::KeySet down;
    for (std::size_t code = 0; code < down.size(); ++code)
        down[code] = (reply->keys[code / 8] >> (code % 8)) & 1;
    return down;
}

namespace {

// The repeat controls XKB tells of: RepeatKeys' delay and interval, which
// keys repeat, and which controls are on (RepeatKeys among them).
constexpr quint32 repeatControlsMask =
    quint32(XCB_XKB_BOOL_CTRL_REPEAT_KEYS) | XCB_XKB_CONTROL_PER_KEY_REPEAT | XCB_XKB_CONTROL_CONTROLS_ENABLED;

// XKB on Qt's connection; nothing where the server has no XKB. Qt's keyboard
// has begun to use it, as it needs: the server answers its requests.
const xcb_query_extension_reply_t* qtXkb(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* xkb = connection ? xcb_get_extension_data(connection, &xcb_xkb_id) : nullptr;
    return xkb && xkb->present ? xkb : nullptr;
}

} // namespace

std::optional<KeyRepeatTracker::RepeatControls> NativeKeyWatch::serverRepeatControls()
{
    xcb_connection_t* connection = qtX11Connection();
    if (!qtXkb(connection))
        return std::nullopt;
    const std::unique_ptr<xcb_xkb_get_controls_reply_t, decltype(&std::free)> reply(
        xcb_xkb_get_controls_reply(connection, xcb_xkb_get_controls(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr),
        &std::free);
    if (!reply)
        return std::nullopt;
    KeyRepeatTracker::RepeatControls controls;
    controls.delayMs = reply->repeatDelay;
    controls.repeats = (reply->enabledControls & XCB_XKB_BOOL_CTRL_REPEAT_KEYS) != 0;
    for (std::size_t code = 0; code < controls.keysRepeated.size(); ++code)
        controls.keysRepeated[code] = (reply->perKeyRepeat[code / 8] >> (code % 8)) & 1;
    return controls;
}

std::optional<quint8> NativeKeyWatch::watchServerRepeatControls()
{
    xcb_connection_t* connection = qtX11Connection();
    const xcb_query_extension_reply_t* xkb = qtXkb(connection);
    if (!xkb)
        return std::nullopt;
    // Only the notices of this kind are chosen here: those Qt chose stay.
    xcb_xkb_select_events_details_t details{};
    details.affectCtrls = repeatControlsMask;
    details.ctrlDetails = repeatControlsMask;
    xcb_xkb_select_events_aux(connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_CONTROLS_NOTIFY, 0, 0, 0, 0,
                              &details);
    xcb_flush(connection);
    return xkb->first_event;
}

NativeKeyWatch::NativeKeyWatch(KeyRepeatTracker& tracker, KeysDown keysDown, RepeatControls repeatControls)
    : tracker_(tracker)
    , keysDown_(std::move(keysDown))
    , repeatControls_(std::move(repeatControls))
    , xkbEvent_(watchServerRepeatControls())
{
    // Read after the notices were asked for: a change between is not missed.
    readRepeatControls();
}

void NativeKeyWatch::readRepeatControls()
{
    if (repeatControls_)
        tracker_.setRepeatControls(repeatControls_());
}

bool NativeKeyWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & 0x7f;
    switch (type) {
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
        readRepeatControls();
        break;
    default:
        // Each kind of XKB's events shares the one code: its own is the next byte.
        if (type == xkbEvent_
            && reinterpret_cast<const xcb_xkb_controls_notify_event_t*>(event)->xkbType == XCB_XKB_CONTROLS_NOTIFY)
            readRepeatControls();
        break;
    }
    return false; // only watched: Qt goes on with every event
}

} // namespace zorv
