// Keys held down on a real X display with a window manager, pressed through
// the XTEST extension as a keyboard presses them, so that the X server
// repeats them itself (after 660 ms, 25 times a second): a held Shift+I over
// a selected file fades it in once, in one undo step, while a held zoom-in
// key zooms at every repeat. Skipped where Xvfb or openbox is missing.

#include "app/document/DocumentTestSupport.h"
#include "support/MainLoop.h"
#include "support/SanitizedXClient.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>
#include <sys/uio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zorv {
namespace {

// A process the test started: asked to end (SIGTERM) and waited for when
// the test is done with it, so that Xvfb takes its display's socket and lock
// file away.
class Child {
public:
    QProcess& operator*() { return process_; }
    QProcess* operator->() { return &process_; }
    ~Child()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(test::mustHappenWithinMs)) {
            process_.kill();
            process_.waitForFinished(test::mustHappenWithinMs);
        }
    }

private:
    QProcess process_;
};

// The next line the process prints, or nothing once the deadline passed or
// the process ended.
std::optional<std::string> readLine(QProcess& process, const QDeadlineTimer& deadline)
{
    while (!process.canReadLine()) {
        if (deadline.hasExpired() || (process.state() == QProcess::NotRunning && !process.waitForReadyRead(0)))
            return std::nullopt;
        process.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 100)));
    }
    return process.readLine().trimmed().toStdString();
}

// An X display of its own (Xvfb) with openbox managing it; declared before
// the processes that use it, so that it ends after them.
struct ManagedDisplay {
    QTemporaryDir home;
    Child server;
    Child manager;
    std::string name;
    QProcessEnvironment environment;
};

// Starts the display; empty when it runs, otherwise why it could not start.
std::string startManagedDisplay(ManagedDisplay& display)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty())
        return "needs Xvfb and openbox (scripts/setup installs them)";
    // Xvfb picks a free display number and prints it.
    display.server->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                 QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                 QStringLiteral("1280x800x24")});
    const std::optional<std::string> number = readLine(*display.server, QDeadlineTimer(test::mustHappenWithinMs));
    if (!number || number->empty())
        return "Xvfb did not start";
    display.name = ":" + *number;
    display.environment = QProcessEnvironment::systemEnvironment();
    display.environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display.name));
    display.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // openbox reads its settings from a home of its own.
    display.environment.insert(QStringLiteral("HOME"), display.home.path());
    display.manager->setProcessEnvironment(display.environment);
    display.manager->start(openbox, {QStringLiteral("--sm-disable")});
    return {};
}

// XTEST, which the generated xcb bindings of this system do not include:
// its FakeInput request is sent as the protocol lays it out.
xcb_extension_t xtestExtension{"XTEST", 0};

// The person at the keyboard, and the window manager's ping: another X
// client on the display.
class Keyboard {
public:
    explicit Keyboard(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr))
    {
    }
    ~Keyboard() { xcb_disconnect(connection_); }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool connected() const { return !xcb_connection_has_error(connection_); }
    bool hasXtest() { return xcb_get_extension_data(connection_, &xtestExtension)->present; }

    // True once a window manager announced itself on the root window.
    bool windowManagerRuns()
    {
        const auto cookie =
            xcb_get_property(connection_, 0, root(), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr);
        const bool set = reply && xcb_get_property_value_length(reply) == 4;
        std::free(reply);
        return set;
    }

    bool hasFocus(xcb_window_t window)
    {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        const bool focused = reply && reply->focus == window;
        std::free(reply);
        return focused;
    }

    // Presses the keys (keysyms) in order, holds them for ms and releases
    // them in the reverse order.
    void hold(const std::vector<uint32_t>& keysyms, int ms)
    {
        std::vector<xcb_keycode_t> codes;
        for (const uint32_t keysym : keysyms) {
            const std::optional<xcb_keycode_t> code = keycodeOf(keysym);
            ASSERT_TRUE(code) << "no key for keysym " << keysym << " on the display's keyboard";
            codes.push_back(*code);
        }
        for (const xcb_keycode_t code : codes)
            fakeKey(XCB_KEY_PRESS, code);
        QThread::msleep(ms);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            fakeKey(XCB_KEY_RELEASE, *code);
    }

    // Pings window as a window manager does and waits for its answer, which
    // it gives once it has handled every event the server sent it before.
    bool answersPing(xcb_window_t window)
    {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root(), XCB_CW_EVENT_MASK, &mask);
        const xcb_atom_t ping = atom("_NET_WM_PING");
        const uint32_t stamp = ++pings_;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = ping;
        message.data.data32[1] = stamp;
        message.data.data32[2] = window;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
        const QDeadlineTimer deadline(test::mustHappenWithinMs);
        while (!xcb_connection_has_error(connection_) && !deadline.hasExpired()) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(event);
                const bool matched = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && answer->window == root()
                    && answer->data.data32[0] == ping && answer->data.data32[1] == stamp;
                std::free(event);
                if (matched)
                    return true;
            }
            pollfd wait{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&wait, 1, 100);
        }
        return false;
    }

private:
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }

    xcb_atom_t atom(const char* name)
    {
        const auto cookie = xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    // XTEST FakeInput: type, key code, delay 0, root, pointer 0,0, the core device.
    void fakeKey(uint8_t type, xcb_keycode_t code)
    {
        uint8_t request[36] = {};
        request[4] = type;
        request[5] = code;
        iovec parts[4] = {};
        parts[2] = {request, sizeof request};
        xcb_protocol_request_t protocol{1, &xtestExtension, 2 /* FakeInput */, 1};
        xcb_send_request(connection_, 0, parts + 2, &protocol);
        xcb_flush(connection_);
    }

    std::optional<xcb_keycode_t> keycodeOf(uint32_t keysym)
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
        for (int i = 0; i < count && !code; i += std::max<int>(1, reply->keysyms_per_keycode))
            if (syms[i] == keysym)
                code = xcb_keycode_t(first + i / reply->keysyms_per_keycode);
        std::free(reply);
        return code;
    }

    xcb_connection_t* connection_;
    uint32_t pings_ = 0;
};

constexpr uint32_t shiftKey = 0xffe1;   // XK_Shift_L
constexpr uint32_t controlKey = 0xffe3; // XK_Control_L
constexpr uint32_t iKey = 0x69;         // XK_i
constexpr uint32_t oneKey = 0x31;       // XK_1

struct EditorState {
    std::size_t steps = 0;
    double zoom = 0;
    double middle = 0;
};

TEST(HeldKeyUnderX, AHeldFadeInFadesOnceAndAHeldZoomInZoomsAtEveryRepeat)
{
    ManagedDisplay display;
    if (const std::string why = startManagedDisplay(display); !why.empty())
        GTEST_SKIP() << why;
    Keyboard keyboard(display.name);
    ASSERT_TRUE(keyboard.connected());
    if (!keyboard.hasXtest())
        GTEST_SKIP() << "the X server has no XTEST extension";
    ASSERT_TRUE(test::runMainLoopUntil([&] { return keyboard.windowManagerRuns(); })) << "openbox did not start";

    // Two seconds at one level: one fade-in leaves the middle sample at
    // sin(pi/4) = 0.707 of it, two at 0.5.
    constexpr float level = 0.5F;
    test::TestFolder files;
    const auto file =
        files.writeWav("take.wav", AudioEditorBuffer(SampleVector(2 * 44100, level), 1, 44100));
    Child editor;
    QProcessEnvironment environment = display.environment;
    test::easeSanitizersForX(environment);
    editor->setProcessEnvironment(environment);
    editor->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor->start(QStringLiteral(ZORV_LONG_EDIT_PROBE), {QString::fromStdString(file.string())});
    const QDeadlineTimer deadline(4 * test::mustHappenWithinMs);
    auto ask = [&](const char* command, const std::string& word) -> std::optional<std::string> {
        editor->write(QByteArray(command) + '\n');
        for (std::optional<std::string> line = readLine(*editor, deadline); line; line = readLine(*editor, deadline))
            if (line->rfind(word, 0) == 0)
                return line->substr(std::min(line->size(), word.size() + 1));
        return std::nullopt;
    };
    const std::optional<std::string> shown = readLine(*editor, deadline);
    ASSERT_TRUE(shown && shown->rfind("window ", 0) == 0) << "the probe's window was not shown";
    const auto window = xcb_window_t(std::stoul(shown->substr(7)));
    ASSERT_TRUE(test::runMainLoopUntil([&] { return keyboard.hasFocus(window); })) << "the window has no focus";
    ASSERT_TRUE(ask("select", "selected"));
    auto state = [&]() -> std::optional<EditorState> {
        // Every key the server sent is handled by the time the window answers.
        if (!keyboard.answersPing(window))
            return std::nullopt;
        const std::optional<std::string> line = ask("state", "state");
        if (!line)
            return std::nullopt;
        EditorState read;
        std::istringstream(*line) >> read.steps >> read.zoom >> read.middle;
        return read;
    };

    // Selecting is a step of the undo history too.
    const std::optional<EditorState> selected = state();
    ASSERT_TRUE(selected);

    keyboard.hold({shiftKey, iKey}, 1500);
    const std::optional<EditorState> faded = state();
    ASSERT_TRUE(faded);
    EXPECT_EQ(faded->steps, selected->steps + 1) << "the held Shift+I faded in more than once";
    EXPECT_NEAR(faded->middle / level, 0.7071, 0.01) << "not the middle of one fade-in";

    keyboard.hold({controlKey, oneKey}, 1500);
    const std::optional<EditorState> zoomed = state();
    ASSERT_TRUE(zoomed);
    EXPECT_GE(zoomed->zoom, 8.0) << "the held zoom-in key zoomed in once or twice only";
    EXPECT_EQ(zoomed->steps, faded->steps);

    editor->write("quit\n");
    ASSERT_TRUE(editor->waitForFinished(test::mustHappenWithinMs));
    EXPECT_EQ(editor->exitCode(), 0);
}

} // namespace
} // namespace zorv
