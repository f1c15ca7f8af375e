// A long edit on a real X display with a window manager: the window keeps
// answering the desktop's _NET_WM_PING, asked by another X client, while the
// edit runs. Skipped where Xvfb or openbox is missing.

#include "app/document/DocumentTestSupport.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace zorv {
namespace {

// A process the test started, killed when the test is done with it.
struct Child {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    ~Child()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
};

// The next line the process prints, or nothing by the deadline.
std::optional<std::string> readLine(QProcess& process, const QDeadlineTimer& deadline)
{
    while (!process.canReadLine()) {
        if (deadline.hasExpired())
            return std::nullopt;
        if (!process.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000)))
            && process.state() == QProcess::NotRunning && !process.canReadLine())
            return std::nullopt;
    }
    return process.readLine().trimmed().toStdString();
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return value;
}

// Another X client on the display: it sends the window manager's ping to a
// window and waits for the answer on the root window.
class Pinger {
public:
    explicit Pinger(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr))
    {
    }
    ~Pinger() { xcb_disconnect(connection_); }
    Pinger(const Pinger&) = delete;
    Pinger& operator=(const Pinger&) = delete;

    bool connected() const { return !xcb_connection_has_error(connection_); }

    // True once a window manager announced itself on the root window.
    bool windowManagerRuns()
    {
        const xcb_atom_t check = atom(connection_, "_NET_SUPPORTING_WM_CHECK");
        const auto cookie = xcb_get_property(connection_, 0, root(), check, XCB_ATOM_WINDOW, 0, 1);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr);
        const bool set = reply && xcb_get_property_value_length(reply) == 4;
        std::free(reply);
        return set;
    }

    // Pings `window` as a window manager does; true when its answer reached
    // the root window within `ms` milliseconds.
    bool answersPing(xcb_window_t window, int ms)
    {
        const xcb_atom_t protocols = atom(connection_, "WM_PROTOCOLS");
        const xcb_atom_t ping = atom(connection_, "_NET_WM_PING");
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root(), XCB_CW_EVENT_MASK, &mask);
        constexpr uint32_t stamp = 4242;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = stamp;
        message.data.data32[2] = window;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);

        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const bool answer = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && [&] {
                    const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
                    return reply->window == root() && reply->type == protocols && reply->data.data32[0] == ping
                        && reply->data.data32[1] == stamp && reply->data.data32[2] == window;
                }();
                std::free(event);
                if (answer)
                    return true;
            }
            pollfd wait{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&wait, 1, int(std::max<qint64>(1, deadline.remainingTime())));
        }
        return false;
    }

private:
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }

    xcb_connection_t* connection_;
};

TEST(LongEditUnderX, TheWindowAnswersTheDesktopsPingWhileItsEditRuns)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty())
        GTEST_SKIP() << "needs Xvfb and openbox";
    const QDeadlineTimer deadline(test::mustHappenWithinMs);

    // A display of its own: Xvfb picks a free number and prints it.
    Child server;
    server.process->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                 QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                 QStringLiteral("1280x800x24")});
    const std::optional<std::string> number = readLine(*server.process, deadline);
    if (!number || number->empty())
        GTEST_SKIP() << "Xvfb did not start";
    const std::string display = ":" + *number;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    Child manager;
    manager.process->setProcessEnvironment(environment);
    manager.process->start(openbox, {QStringLiteral("--sm-disable")});
    Pinger pinger(display);
    ASSERT_TRUE(pinger.connected());
    ASSERT_TRUE(test::runMainLoopUntil([&] { return pinger.windowManagerRuns(); }));

    test::TestFolder files;
    const auto file = files.writeWav("take.wav", test::rampBuffer(3 * 44100, 2, 44100));
    Child editor;
    editor.process->setProcessEnvironment(environment);
    editor.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor.process->start(QStringLiteral(ZORV_LONG_EDIT_PROBE), {QString::fromStdString(file.string())});

    std::optional<xcb_window_t> window;
    bool working = false;
    std::optional<int> pointer;
    while (!(window && working && pointer)) {
        const std::optional<std::string> line = readLine(*editor.process, deadline);
        ASSERT_TRUE(line) << "the probe did not start its edit";
        if (line->rfind("window ", 0) == 0)
            window = xcb_window_t(std::stoul(line->substr(7)));
        else if (*line == "working")
            working = true;
        else if (line->rfind("pointer ", 0) == 0)
            pointer = std::stoi(line->substr(8));
    }

    // The edit is held on its thread: the window's thread waits for it.
    EXPECT_TRUE(pinger.answersPing(*window, 1000)) << "no answer to the ping within a second";
    EXPECT_EQ(*pointer, int(Qt::WaitCursor));

    editor.process->write("go\n");
    editor.process->closeWriteChannel();
    const std::optional<std::string> done = readLine(*editor.process, deadline);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->rfind("done ", 0), 0u) << *done;
    ASSERT_TRUE(editor.process->waitForFinished(int(std::max<qint64>(1, deadline.remainingTime()))));
    EXPECT_EQ(editor.process->exitCode(), 0);
}

} // namespace
} // namespace zorv
