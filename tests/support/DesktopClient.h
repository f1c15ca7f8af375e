#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorv::test {

// Another X client on a display, doing to a window what a desktop does: it
// pings it as a window manager does and presses keys in it, either as events
// sent to the window or through the XTEST extension, as a keyboard presses
// them (so that the server repeats a held key itself).
class DesktopClient {
public:
    explicit DesktopClient(const std::string& display);
    ~DesktopClient();
    DesktopClient(const DesktopClient&) = delete;
    DesktopClient& operator=(const DesktopClient&) = delete;

    bool connected() const;
    bool hasXtest() const;
    bool hasFocus(xcb_window_t window) const;
    // The windows the window manager manages (_NET_CLIENT_LIST) of the
    // process `pid` (_NET_WM_PID), oldest first.
    std::vector<xcb_window_t> windowsOf(int64_t pid);
    // A window's title (_NET_WM_NAME).
    std::string titleOf(xcb_window_t window);

    // Pings window as a window manager does: WM_PROTOCOLS/_NET_WM_PING with
    // a time of the server's and the window, sent to the window alone. The
    // window answers, once it has handled every event the server sent it
    // before, with the same message sent to the root window for the window
    // manager (Qt's xcb plugin sends it for StructureNotify and
    // SubstructureRedirect; other toolkits use SubstructureNotify): both
    // notify masks are selected before the ping goes. True when the answer
    // came within withinMs.
    bool answersPing(xcb_window_t window, int withinMs);

    // Presses and releases Ctrl+Z in window, as events sent to it.
    void sendCtrlZ(xcb_window_t window);

    // Presses the keys (keysyms) in order through XTEST, holds them for ms
    // and releases them in the reverse order.
    void hold(const std::vector<uint32_t>& keysyms, int ms);
    // Presses, or releases, the keys in order through XTEST.
    void press(const std::vector<uint32_t>& keysyms);
    void release(const std::vector<uint32_t>& keysyms);

    // Taps the key (a keysym) `times` times through XTEST, every press and
    // release sent in one go: the server mostly stamps them all with one
    // millisecond, as programs that type do.
    void tapAtOnce(uint32_t keysym, int times);
    // Releases the key (a keysym) and presses it again through XTEST, both
    // sent in one go: the server mostly stamps them with one millisecond.
    // The server takes them afterMs after it reads them, so a key pressed
    // just before is held at least that long by its clock: XTEST's delay is
    // on a move of the pointer by nothing before them, as the server takes
    // the request it held apart from those after it, and stamps the release
    // and the press a few milliseconds apart where the delay is the release's.
    void releaseAndPressAtOnce(uint32_t keysym, uint32_t afterMs = 0);
    // Sets the server's delay before a held key's first repeat (XKB's
    // RepeatKeys control), as a desktop's keyboard settings do. True once the
    // server says it is that.
    bool setRepeatDelay(uint16_t ms);
    // Turns the server's repeat of held keys on or off, for every key or for
    // one (a keysym), as `xset r` does (the core keyboard control). True
    // once the server says it is so.
    bool setAutoRepeat(bool on, std::optional<uint32_t> keysym = std::nullopt);
    // Asks for the key events the server sends to window (as well as its
    // own client gets them), for keyTimes; a repeat comes as a press alone
    // (XKB's detectable auto-repeat).
    void watchKeys(xcb_window_t window);
    // The server times of the next `count` presses and releases of the key
    // in a watched window, fewer where they did not come within withinMs.
    std::vector<uint32_t> keyTimes(uint32_t keysym, std::size_t count, int withinMs);

    // Gives the keyboard's focus to window, as a click in it does, and
    // waits until the server says it has it. True when it has.
    bool focus(xcb_window_t window);
    // A window of this client's own, shown (on top of the others, not
    // managed by the window manager), that can take the focus.
    xcb_window_t ownWindow();

private:
    xcb_window_t root() const;
    // Starts using XKB on this connection; false where the server has none.
    bool usesXkb();
    xcb_atom_t atom(const char* name);
    uint32_t serverTime();
    std::optional<xcb_keycode_t> keycodeOf(uint32_t keysym);
    std::vector<xcb_keycode_t> keycodesOf(const std::vector<uint32_t>& keysyms);
    void fakeKey(uint8_t type, xcb_keycode_t code, bool flush = true, uint32_t delayMs = 0);
    template <class Match>
    bool nextEvent(int ms, Match match);

    xcb_connection_t* connection_;
    xcb_window_t clock_ = XCB_WINDOW_NONE;
    xcb_window_t own_ = XCB_WINDOW_NONE;
};

} // namespace zorv::test
