// A long edit on a real X display with a window manager, watched from
// another X client as a desktop watches it: the window answers the
// desktop's ping (_NET_WM_PING) while the edit runs, shows the busy pointer,
// and a Ctrl+Z pressed meanwhile undoes nothing, neither before the edit is
// installed nor after. Skipped where Xvfb or openbox is missing.

#include "app/document/DocumentTestSupport.h"
#include "audio/codec/AudioFileCodec.h"
#include "audio/codec/MappedFile.h"
#include "dsp/ops/AudioEditorOps.h"
#include "dsp/stretch/AudioEditorOpsStretch.h"
#include "support/SanitizedXClient.h"
#include "support/probe/SampleHash.h"
#include "support/MainLoop.h"
#include "support/XDisplay.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zorv {
namespace {

// How long the window may take to answer a ping: a desktop calls a window
// that has not answered for a few seconds "not responding"; a second is well
// inside that, and far more than an idle window needs even under the
// sanitizers.
constexpr int answerWithinMs = 1000;

// A process the test started, killed when the test is done with it.
class Child {
public:
    QProcess& operator*() { return process_; }
    QProcess* operator->() { return &process_; }
    ~Child()
    {
        if (process_.state() != QProcess::NotRunning) {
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

// What the probe prints, a line at a time: the lines are taken by their
// first word, in any order.
class ProbeLines {
public:
    ProbeLines(QProcess& process, const QDeadlineTimer& deadline)
        : process_(process)
        , deadline_(deadline)
    {
    }

    // The rest of the first line not taken yet whose first word is word,
    // waited for until the deadline.
    std::optional<std::string> take(const std::string& word)
    {
        for (;;) {
            for (auto line = lines_.begin(); line != lines_.end(); ++line)
                if (*line == word || line->rfind(word + " ", 0) == 0) {
                    std::string rest = line->substr(std::min(line->size(), word.size() + 1));
                    lines_.erase(line);
                    return rest;
                }
            std::optional<std::string> line = readLine(process_, deadline_);
            if (!line)
                return std::nullopt;
            lines_.push_back(std::move(*line));
        }
    }

private:
    QProcess& process_;
    const QDeadlineTimer& deadline_;
    std::vector<std::string> lines_;
};

// Another X client on the display, doing what a desktop does to a window: it
// pings it as a window manager does and presses keys in it.
class Desktop {
public:
    explicit Desktop(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr))
    {
    }
    ~Desktop() { xcb_disconnect(connection_); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool connected() const { return !xcb_connection_has_error(connection_); }

    // Pings window as a window manager does: WM_PROTOCOLS/_NET_WM_PING with
    // a time of the server's and the window, sent to the window alone. The
    // window answers with the same message sent to the root window for the
    // window manager (Qt's xcb plugin sends it for StructureNotify and
    // SubstructureRedirect; other toolkits use SubstructureNotify): both
    // notify masks are selected before the ping goes. True when the answer
    // came within answerWithinMs.
    bool answersPing(xcb_window_t window)
    {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root(), XCB_CW_EVENT_MASK, &mask);
        const xcb_atom_t ping = atom("_NET_WM_PING");
        const uint32_t stamp = serverTime();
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
        return nextEvent(answerWithinMs, [&](const xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                return false;
            const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(event);
            return answer->window == root() && answer->data.data32[0] == ping && answer->data.data32[1] == stamp
                && answer->data.data32[2] == window;
        });
    }

    // Presses and releases Ctrl+Z in window, as events sent to it.
    void pressCtrlZ(xcb_window_t window)
    {
        const std::optional<xcb_keycode_t> z = keycodeOf(0x7a); // XK_z
        ASSERT_TRUE(z) << "no key for z on the display's keyboard";
        for (const uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
            xcb_key_press_event_t key{};
            key.response_type = type;
            key.detail = *z;
            key.time = serverTime();
            key.root = root();
            key.event = window;
            key.same_screen = 1;
            key.state = XCB_MOD_MASK_CONTROL;
            const uint32_t mask = type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
            xcb_send_event(connection_, 0, window, mask, reinterpret_cast<const char*>(&key));
        }
        xcb_flush(connection_);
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

    // The server's time now, as a window manager takes it: from the
    // PropertyNotify of an empty change to a window of its own.
    uint32_t serverTime()
    {
        if (!clock_) {
            clock_ = xcb_generate_id(connection_);
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_create_window(connection_, 0, clock_, root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                              XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        }
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, clock_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
        xcb_flush(connection_);
        uint32_t time = XCB_CURRENT_TIME;
        nextEvent(test::mustHappenWithinMs, [&](const xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            time = change->time;
            return change->window == clock_;
        });
        return time;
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

    // Reads events until one matches or ms pass; true when one matched.
    template <class Match>
    bool nextEvent(int ms, Match match)
    {
        const QDeadlineTimer deadline(ms);
        while (!xcb_connection_has_error(connection_)) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const bool matched = match(event);
                std::free(event);
                if (matched)
                    return true;
            }
            if (deadline.hasExpired())
                return false;
            pollfd wait{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&wait, 1, int(std::clamp<qint64>(deadline.remainingTime(), 1, 100)));
        }
        return false;
    }

    xcb_connection_t* connection_;
    xcb_window_t clock_ = XCB_WINDOW_NONE;
};

TEST(LongEditUnderX, TheWindowAnswersTheDesktopAndTakesNoKeyWhileItsEditRuns)
{
    test::XDisplay display(test::XDisplay::managed);
    if (!display.started())
        GTEST_SKIP() << display.whyNot();
    Desktop desktop(display.name());
    ASSERT_TRUE(desktop.connected());

    test::TestFolder files;
    const auto file = files.writeWav("take.wav", test::rampBuffer(3 * 44100, 2, 44100));
    Child editor;
    QProcessEnvironment environment = display.environment();
    test::easeSanitizersForX(environment);
    editor->setProcessEnvironment(environment);
    editor->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor->start(QStringLiteral(ZORV_LONG_EDIT_PROBE), {QString::fromStdString(file.string())});
    const QDeadlineTimer deadline(test::mustHappenWithinMs);
    ProbeLines said(*editor, deadline);
    auto ask = [&](const char* command, const std::string& word) {
        editor->write(QByteArray(command) + '\n');
        return said.take(word);
    };
    const std::optional<std::string> shown = said.take("window");
    ASSERT_TRUE(shown) << "the probe's window was not shown";
    const auto window = xcb_window_t(std::stoul(*shown));

    // Idle, it answers: the ping is one a window can answer.
    ASSERT_TRUE(desktop.answersPing(window)) << "no answer even from the idle window";

    const MappedFile mapped(file);
    const std::optional<AudioFileContents> original = AudioFileCodec::readNative(mapped.bytes());
    ASSERT_TRUE(original);
    const AudioEditorBuffer stretched = AudioEditorOps::cleanStretched(
        original->buffer, FrameRange{0, original->buffer.frameCount()}, 90, 0, 0);
    // Pitch/Time, in its dialog, then Reverse, which has an edit before it to
    // undo and no dialog around it: a Ctrl+Z taken as either is installed
    // shows in the undo steps.
    struct HeldEdit {
        const char* command;
        AudioEditorBuffer alone;
        size_t steps;
    };
    const HeldEdit edits[] = {
        {"edit", stretched, 1},
        {"reverse", AudioEditorOps::reversed(stretched, FrameRange{0, stretched.frameCount()}), 2},
    };
    for (const HeldEdit& edit : edits) {
        SCOPED_TRACE(edit.command);
        ASSERT_TRUE(ask(edit.command, "working")) << "the edit did not start";
        // The edit is held on its thread now: the window's thread waits for it.
        desktop.pressCtrlZ(window);
        // Asked after the key, so answered after the window's thread saw it.
        EXPECT_TRUE(desktop.answersPing(window)) << "no answer to the ping within a second while the edit runs";
        editor->write("go\n");
        const std::optional<std::string> done = said.take("done");
        ASSERT_TRUE(done) << "the edit was not installed";
        EXPECT_EQ(said.take("pointer"), std::to_string(int(Qt::WaitCursor))) << "no busy pointer while the edit ran";
        int64_t frames = 0;
        size_t steps = 0;
        std::string hash;
        std::istringstream(*done) >> frames >> steps >> hash;
        EXPECT_EQ(frames, edit.alone.frameCount());
        EXPECT_EQ(hash, test::sampleHash(edit.alone.samples())) << "not the audio of the same edit with no input around";
        EXPECT_EQ(steps, edit.steps) << "the Ctrl+Z pressed during the edit was acted on before it was installed";

        // Whatever the window's thread still held of the key is handled by
        // the time it answers a later ping.
        ASSERT_TRUE(desktop.answersPing(window));
        EXPECT_EQ(ask("steps", "steps"), std::to_string(edit.steps)) << "the Ctrl+Z pressed during the edit was acted on";
    }
    // The same key pressed now undoes the last edit: it is one the window takes.
    desktop.pressCtrlZ(window);
    ASSERT_TRUE(desktop.answersPing(window));
    EXPECT_EQ(ask("steps", "steps"), std::string("1")) << "a Ctrl+Z sent this way is not taken at all";

    editor->write("quit\n");
    ASSERT_TRUE(editor->waitForFinished(int(std::max<qint64>(1, deadline.remainingTime()))));
    EXPECT_EQ(editor->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor->exitCode(), 0);
}

} // namespace
} // namespace zorv
