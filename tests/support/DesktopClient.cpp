/*
 * Drives a window from outside over an xcb connection of its own: requests are queued on it,
 * replies are waited for and freed at once, and events are taken from its queue by nextEvent. The
 * key-pressing calls turn keysyms into key codes through keycodeOf and hand them to fakeKey, which
 * builds the XTEST request by hand. nextEvent drops each event that does not match, so a call that
 * needs serverTime (answersPing, sendCtrlZ) loses key events still waiting for keyTimes.
 * connected() and hasXtest() are to be asked before the rest is used, and watchKeys must come
 * before the keys that keyTimes is to see.
 */
#include "support/DesktopClient.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

#include <xcb/xcbext.h>
// The XKB protocol's header names a field with a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <poll.h>
#include <sys/uio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zorv::test {

namespace {

// XTEST, which the generated xcb bindings of this system do not include:
// its FakeInput request is sent as the protocol lays it out.
xcb_extension_t xtestExtension{"XTEST", 0};

} // namespace

// xcb_connect returns an object even where it fails, with the error kept inside it, so a failed
// connection shows in connected() and not as a null pointer.
DesktopClient::DesktopClient(const std::string& display)
    : connection_(xcb_connect(display.c_str(), nullptr))
{
}

// A connection in error has to be disconnected too. The server destroys the windows behind clock_
// and own_ as the connection closes, so neither is destroyed by hand.
DesktopClient::~DesktopClient() { xcb_disconnect(connection_); }

bool DesktopClient::connected() const { return !xcb_connection_has_error(connection_); }

// Waits for the server's answer the first time; xcb caches it and keeps owning it, so it must not
// be freed as the replies elsewhere are.
bool DesktopClient::hasXtest() const { return xcb_get_extension_data(connection_, &xtestExtension)->present; }

bool DesktopClient::hasFocus(xcb_window_t window) const
{
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    // No reply counts as no focus. The window itself must hold it: focus on a child window of it
    // gives false.
    const bool focused = reply && reply->focus == window;
    std::free(reply);
    return focused;
}

std::vector<xcb_window_t> DesktopClient::windowsOf(int64_t pid)
{
    // A 32-bit property of a window: its values, none when it has none.
    const auto values = [this](xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        std::vector<uint32_t> all;
        // The length asked for is in 32-bit units, so up to 4096 values come back.
        const auto cookie = xcb_get_property(connection_, 0, window, property, type, 0, 4096);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr);
        if (reply && reply->format == 32) {
            const auto* first = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            // The value's length is in bytes: three windows in the list are 12 bytes, which gives
            // 3 values.
            all.assign(first, first + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return all;
    };
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    std::vector<xcb_window_t> found;
    // Comparing whole lists also passes over a window without the property, whose list is empty,
    // and one with more than one value.
    for (const uint32_t window : values(root(), atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW))
        if (values(window, pidAtom, XCB_ATOM_CARDINAL) == std::vector<uint32_t>{uint32_t(pid)})
            found.push_back(window);
    return found;
}

std::string DesktopClient::titleOf(xcb_window_t window)
{
    // 1024 units of 4 bytes: a title is read up to 4096 bytes. A window without the property gives
    // an empty title.
    const auto cookie = xcb_get_property(connection_, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr);
    std::string title;
    if (reply && reply->format == 8)
        title.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return title;
}

bool DesktopClient::answersPing(xcb_window_t window, int withinMs)
{
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // An event mask is kept for each client, so this replaces what this connection selected on the
    // root window and leaves the window manager's own selection alone.
    xcb_change_window_attributes(connection_, root(), XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t ping = atom("_NET_WM_PING");
    // Taken before the ping goes, as serverTime throws away the other events it reads and could
    // swallow the answer. The stamp also tells this ping's answer from a late one to an earlier
    // ping.
    const uint32_t stamp = serverTime();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = ping;
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    // With an empty event mask the server delivers the message to the client that created the
    // window, whatever that client selected.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
    return nextEvent(withinMs, [&](const xcb_generic_event_t* event) {
        // The top bit marks an event sent by a client rather than made by the server. The answer
        // is sent that way, so the bit is masked off before comparing.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(event);
        return answer->window == root() && answer->data.data32[0] == ping && answer->data.data32[1] == stamp
            && answer->data.data32[2] == window;
    });
}

void DesktopClient::sendCtrlZ(xcb_window_t window)
{
    const std::optional<xcb_keycode_t> z = keycodeOf(0x7a); // XK_z
    // A fatal assertion only leaves this function: nothing is sent, and the caller goes on with
    // the failure recorded.
    ASSERT_TRUE(z) << "no key for z on the display's keyboard";
    for (const uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
        xcb_key_press_event_t key{};
        key.response_type = type;
        key.detail = *z;
        key.time = serverTime();
        key.root = root();
        key.event = window;
        key.same_screen = 1;
        // Control is given as the state of the modifiers alone; no press of the Control key itself
        // is sent.
        key.state = XCB_MOD_MASK_CONTROL;
        const uint32_t mask = type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
        xcb_send_event(connection_, 0, window, mask, reinterpret_cast<const char*>(&key));
    }
    xcb_flush(connection_);
}

void DesktopClient::hold(const std::vector<uint32_t>& keysyms, int ms)
{
    press(keysyms);
    QThread::msleep(ms);
    // Reversed, so that for Ctrl and Z, Z comes up first while Ctrl is still down.
    release(std::vector<uint32_t>(keysyms.rbegin(), keysyms.rend()));
}

void DesktopClient::tapAtOnce(uint32_t keysym, int times)
{
    for (const xcb_keycode_t code : keycodesOf({keysym}))
        for (int tap = 0; tap < times; ++tap) {
            // Left in the output buffer: a flush for each would send the taps one by one. The key
            // code was looked up before the loop, so no wait for a reply splits them up.
            fakeKey(XCB_KEY_PRESS, code, false);
            fakeKey(XCB_KEY_RELEASE, code, false);
        }
    xcb_flush(connection_);
}

void DesktopClient::releaseAndPressAtOnce(uint32_t keysym, uint32_t afterMs)
{
    if (afterMs > 0)
        fakeKey(XCB_MOTION_NOTIFY, 1 /* relative: a move by nothing */, false, afterMs);
    // The lookup waits for a reply, which sends the queued move first. The server takes a
    // connection's requests in order, so the reply comes after the delay, and the release and
    // press are then queued together.
    for (const xcb_keycode_t code : keycodesOf({keysym})) {
        fakeKey(XCB_KEY_RELEASE, code, false);
        fakeKey(XCB_KEY_PRESS, code, false);
    }
    xcb_flush(connection_);
}

bool DesktopClient::usesXkb()
{
    using Used = std::unique_ptr<xcb_xkb_use_extension_reply_t, decltype(&std::free)>;
    // XKB has to be negotiated on a connection before its other requests are accepted; version 1.0
    // is asked for.
    const Used used(xcb_xkb_use_extension_reply(connection_, xcb_xkb_use_extension(connection_, 1, 0), nullptr),
                    &std::free);
    return used && used->supported;
}

bool DesktopClient::setRepeatDelay(uint16_t ms)
{
    if (!usesXkb())
        return false;
    using Controls = std::unique_ptr<xcb_xkb_get_controls_reply_t, decltype(&std::free)>;
    const auto controls = [&] {
        return Controls(xcb_xkb_get_controls_reply(
                            connection_, xcb_xkb_get_controls(connection_, XCB_XKB_ID_USE_CORE_KBD), nullptr),
                        &std::free);
    };
    const Controls before = controls();
    if (!before)
        return false;
    const uint8_t perKeyRepeat[32] = {}; // unchanged: not among the controls changed
    // Only the RepeatKeys control is marked as changed, so the zeros for the others are ignored.
    // The repeat interval belongs to that same control and would be overwritten, so the value read
    // before is sent back.
    const auto cookie = xcb_xkb_set_controls_checked(
        connection_, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, XCB_XKB_BOOL_CTRL_REPEAT_KEYS, ms,
        before->repeatInterval, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, perKeyRepeat);
    if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
        std::free(error);
        return false;
    }
    const Controls after = controls();
    return after && after->repeatDelay == ms;
}

bool DesktopClient::setAutoRepeat(bool on, std::optional<uint32_t> keysym)
{
    std::optional<xcb_keycode_t> code;
    // A keysym without a key ends here, before anything is changed; going on would switch the
    // repeat of the whole keyboard instead.
    if (keysym && !(code = keycodeOf(*keysym)))
        return false;
    const uint32_t mode = on ? XCB_AUTO_REPEAT_MODE_ON : XCB_AUTO_REPEAT_MODE_OFF;
    // The values must stand in the order of their mask bits, the key before the mode. Without a
    // key, the mode alone is sent.
    const uint32_t oneKey[] = {code.value_or(0), mode};
    const auto cookie = code
        ? xcb_change_keyboard_control_checked(connection_, XCB_KB_KEY | XCB_KB_AUTO_REPEAT_MODE, oneKey)
        : xcb_change_keyboard_control_checked(connection_, XCB_KB_AUTO_REPEAT_MODE, &mode);
    if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
        std::free(error);
        return false;
    }
    const std::unique_ptr<xcb_get_keyboard_control_reply_t, decltype(&std::free)> now(
        xcb_get_keyboard_control_reply(connection_, xcb_get_keyboard_control(connection_), nullptr), &std::free);
    if (!now)
        return false;
    // The state of each key is one bit in an array of bytes: key code 52 is bit 4 of byte 6.
    const bool isOn = code ? (now->auto_repeats[*code / 8] >> (*code % 8)) & 1 : now->global_auto_repeat != 0;
    return isOn == on;
}

void DesktopClient::watchKeys(xcb_window_t window)
{
    // Without it, the server sends this client a release before every
    // press of XTEST's keyboard, the first too, stamped alike: a press could
    // not be told from a repeat, nor a round's events counted.
    if (usesXkb()) {
        // Passed twice below: once as the flag to change, once as its new value. The reply is
        // fetched only to be freed.
        const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        std::free(xcb_xkb_per_client_flags_reply(
            connection_, xcb_xkb_per_client_flags(connection_, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
    }
    const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

std::vector<uint32_t> DesktopClient::keyTimes(uint32_t keysym, std::size_t count, int withinMs)
{
    const std::optional<xcb_keycode_t> code = keycodeOf(keysym);
    std::vector<uint32_t> times;
    nextEvent(withinMs, [&](const xcb_generic_event_t* event) {
        const uint8_t type = event->response_type & 0x7f;
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        // Where the keysym has no key, code is empty and equals no detail, so the call waits out
        // its time and returns no times.
        if ((type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) && key->detail == code)
            times.push_back(key->time);
        return times.size() == count;
    });
    return times;
}

void DesktopClient::press(const std::vector<uint32_t>& keysyms)
{
    // Each press is flushed by itself, in the order given, unlike in tapAtOnce.
    for (const xcb_keycode_t code : keycodesOf(keysyms))
        fakeKey(XCB_KEY_PRESS, code);
}

void DesktopClient::release(const std::vector<uint32_t>& keysyms)
{
    for (const xcb_keycode_t code : keycodesOf(keysyms))
        fakeKey(XCB_KEY_RELEASE, code);
}

std::vector<xcb_keycode_t> DesktopClient::keycodesOf(const std::vector<uint32_t>& keysyms)
{
    std::vector<xcb_keycode_t> codes;
    for (const uint32_t keysym : keysyms) {
        const std::optional<xcb_keycode_t> code = keycodeOf(keysym);
        // Records a failure without stopping: the missing key is left out and the others are still
        // pressed or released.
        EXPECT_TRUE(code) << "no key for keysym " << keysym << " on the display's keyboard";
        if (code)
            codes.push_back(*code);
    }
    return codes;
}

bool DesktopClient::focus(xcb_window_t window)
{
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    const QDeadlineTimer deadline(mustHappenWithinMs);
    // Setting the focus has no reply, so the server is asked again every 5 ms until it names the
    // window or the time is up.
    while (!hasFocus(window) && !deadline.hasExpired())
        QThread::msleep(5);
    return hasFocus(window);
}

xcb_window_t DesktopClient::ownWindow()
{
    if (own_)
        return own_;
    own_ = xcb_generate_id(connection_);
    // Again in the order of the mask bits: override-redirect, then the events. The key events are
    // selected here, so keyTimes can read this window's keys.
    const uint32_t values[] = {1, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, own_, root(), 0, 0, 200, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // Shown at once: the window manager leaves a window of this kind alone.
    const auto cookie = xcb_map_window_checked(connection_, own_);
    // Waits until the server has handled the request, so the window is mapped on return. After a
    // failure own_ stays set, and later calls return the same window without trying again.
    if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
        ADD_FAILURE() << "could not show a window of the desktop client's own";
        std::free(error);
    }
    return own_;
}

xcb_window_t DesktopClient::root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }

xcb_atom_t DesktopClient::atom(const char* name)
{
    // The 0 has the server make the atom where it does not exist yet, so XCB_ATOM_NONE comes back
    // only where no reply came.
    const auto cookie = xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// The server's time now, as a window manager takes it: from the
// PropertyNotify of an empty change to a window of its own.
uint32_t DesktopClient::serverTime()
{
    // Made once and never shown; a window need not be mapped to get PropertyNotify.
    if (!clock_) {
        clock_ = xcb_generate_id(connection_);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, 0, clock_, root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    }
    // Appending nothing leaves the property's value as it is, yet the server still reports a
    // change. The flush is needed as nextEvent does not send what is queued.
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, clock_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(connection_);
    // Stays XCB_CURRENT_TIME, which is 0, where no PropertyNotify arrives in time.
    uint32_t time = XCB_CURRENT_TIME;
    nextEvent(mustHappenWithinMs, [&](const xcb_generic_event_t* event) {
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        time = change->time;
        return change->window == clock_;
    });
    return time;
}

std::optional<xcb_keycode_t> DesktopClient::keycodeOf(uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const uint8_t first = setup->min_keycode;
    const auto cookie = xcb_get_keyboard_mapping(connection_, first, uint8_t(setup->max_keycode - first + 1));
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(connection_, cookie, nullptr);
    if (!reply)
        return std::nullopt;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int count = xcb_get_keyboard_mapping_keysyms_length(reply);
    std::optional<xcb_keycode_t> code;
    // The table holds a row of keysyms for each key code, and only the first of each row, the one
    // without modifiers, is compared. With a first code of 8 and rows of 7, index 308 is row 44,
    // so key code 52. The step is at least 1, so the loop cannot stand still.
    for (int i = 0; i < count && !code; i += std::max<int>(1, reply->keysyms_per_keycode))
        if (syms[i] == keysym)
            code = xcb_keycode_t(first + i / reply->keysyms_per_keycode);
    std::free(reply);
    return code;
}

// XTEST FakeInput: type, key code, the server's delay before it takes it,
// root, pointer 0,0, the core device.
void DesktopClient::fakeKey(uint8_t type, xcb_keycode_t code, bool flush, uint32_t delayMs)
{
    // xcb fills in the first four bytes (opcodes and length). The fields not set below stay zero,
    // which stands for no root window and position 0,0.
    uint8_t request[36] = {};
    request[4] = type;
    request[5] = code;
    std::memcpy(request + 8, &delayMs, sizeof delayMs);
    iovec parts[4] = {};
    // xcb_send_request uses the two entries before the one it is given for itself, so the request
    // goes in the third and parts + 2 is passed.
    parts[2] = {request, sizeof request};
    xcb_protocol_request_t protocol{1, &xtestExtension, 2 /* FakeInput */, 1};
    xcb_send_request(connection_, 0, parts + 2, &protocol);
    if (flush)
        xcb_flush(connection_);
}

// Reads events until one matches or ms pass; true when one matched.
template <class Match>
bool DesktopClient::nextEvent(int ms, Match match)
{
    const QDeadlineTimer deadline(ms);
    while (!xcb_connection_has_error(connection_)) {
        // Empties the queue before looking at the deadline, so events that have already arrived
        // are checked even with ms at 0.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const bool matched = match(event);
            // Freed whether it matched or not, so match must copy what it wants to keep, as
            // keyTimes does with the time.
            std::free(event);
            if (matched)
                return true;
        }
        if (deadline.hasExpired())
            return false;
        // Sleeps until the socket has data, for 1 to 100 ms: with 250 ms left it waits at most
        // 100, then looks at the connection and the queue again.
        pollfd wait{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&wait, 1, int(std::clamp<qint64>(deadline.remainingTime(), 1, 100)));
    }
    // The connection broke, so the call ends at once instead of waiting out its time.
    return false;
}

} // namespace zorv::test
