#include "support/XDisplay.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zorv::test {

namespace {

// Where an X server keeps its socket and lock file: fixed, whatever TMPDIR says.
std::filesystem::path socketOf(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }
std::filesystem::path lockOf(int number) { return "/tmp/.X" + std::to_string(number) + "-lock"; }

// Ends process with SIGTERM and waits for it; kills it when it does not end.
// True when it ended on the SIGTERM.
bool endGently(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    process.terminate();
    if (process.waitForFinished(mustHappenWithinMs))
        return true;
    process.kill();
    process.waitForFinished(mustHappenWithinMs);
    return false;
}

// Held while a display comes up: the test programs start their displays
// one at a time, as displays starting side by side were seen to leave
// openbox waiting on one of them without ever managing it. The lock is a
// file beside the test programs, which all live in one folder of the build.
class StartingAlone {
public:
    StartingAlone()
        : fd_(::open(QCoreApplication::applicationDirPath().toLocal8Bit() + "/.x-display-start.lock",
                     O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~StartingAlone()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    StartingAlone(const StartingAlone&) = delete;
    StartingAlone& operator=(const StartingAlone&) = delete;

private:
    int fd_;
};

void failFatally(const std::string& why) { GTEST_FAIL() << why; }

// How many times a display whose window manager did not come up is started
// again before the test fails.
constexpr int startAttempts = 3;

} // namespace

XDisplay::XDisplay(Manager manager)
    : xvfb_(QStandardPaths::findExecutable(QStringLiteral("Xvfb")))
    , openbox_(QStandardPaths::findExecutable(QStringLiteral("openbox")))
{
    // Where a program it needs is missing, the test skips, saying why.
    if (xvfb_.isEmpty()) {
        why_ = "needs Xvfb, which is not on PATH (scripts/setup installs it)";
        return;
    }
    if (manager == managed && openbox_.isEmpty()) {
        why_ = "needs openbox, which is not on PATH (scripts/setup installs it)";
        return;
    }
    const StartingAlone alone;
    for (int attempt = 1;; ++attempt) {
        why_ = start(manager);
        if (started() || !windowManagerFailed_ || attempt == startAttempts)
            break;
        end();
        windowManagerFailed_ = false;
    }
    // Fatal: a fixture that holds the display (or makes it in its SetUp)
    // then runs no test body, whatever SetUp does next. (A skip after a
    // failure that is not fatal does not end the test.)
    if (!started())
        failFatally(why_);
}

XDisplay::~XDisplay()
{
    end();
}

void XDisplay::end()
{
    endGently(manager_);
    if (!endGently(server_))
        removeLeftovers();
}

QByteArray XDisplay::startServer(const QStringList& display)
{
    // Xvfb prints its display number once it accepts clients.
    server_.start(xvfb_, display + QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1280x800x24")});
    serverPid_ = pid_t(server_.processId());
    const QDeadlineTimer deadline(mustHappenWithinMs);
    QByteArray said;
    while (!said.contains('\n') && !deadline.hasExpired() && server_.state() != QProcess::NotRunning) {
        server_.waitForReadyRead(20);
        said += server_.readAllStandardOutput();
    }
    return said.contains('\n') ? said.trimmed() : QByteArray();
}

std::string XDisplay::start(Manager manager)
{
    const QByteArray said = startServer({});
    const QDeadlineTimer deadline(mustHappenWithinMs);
    bool isNumber = false;
    number_ = said.toInt(&isNumber);
    if (!isNumber)
        return std::string("Xvfb did not start: " + server_.readAllStandardError().toStdString());
    name_ = ":" + std::to_string(number_);
    socket_ = platform::FileStamp::of(socketOf(number_));

    if (!home_.isValid())
        return std::string("no home folder for the display");
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("DISPLAY"), QString::fromStdString(name_));
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment_.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // openbox reads its settings from there.
    environment_.insert(QStringLiteral("HOME"), home_.path());
    if (manager == managed) {
        manager_.setProcessEnvironment(environment_);
        manager_.start(openbox_, {QStringLiteral("--sm-disable")});
        // The wait for its end, unlike a sleep, tells the process's state
        // of an openbox that ended.
        while (!windowManagerRuns() && !deadline.hasExpired() && manager_.state() != QProcess::NotRunning)
            manager_.waitForFinished(20);
        if (!windowManagerRuns()) {
            windowManagerFailed_ = true;
            return std::string("openbox did not start: " + manager_.readAllStandardError().toStdString());
        }
    }
    return {};
}

// Whether a window manager announced itself on the root window.
bool XDisplay::windowManagerRuns() const
{
    xcb_connection_t* connection = xcb_connect(name_.c_str(), nullptr);
    bool announced = false;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const char* name = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            announced = property && xcb_get_property_value_length(property) == 4;
            std::free(property);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return announced;
}

void XDisplay::lose()
{
    server_.kill();
    server_.waitForFinished(mustHappenWithinMs);
    removeLeftovers();
    endGently(manager_);
}

bool XDisplay::comeBack()
{
    if (number_ < 0 || server_.state() != QProcess::NotRunning)
        return false;
    const bool cameBack = startServer({QString::fromStdString(name_)}) == QByteArray::number(number_);
    socket_ = platform::FileStamp::of(socketOf(number_));
    return cameBack;
}

// Removes the socket and lock file a killed server left, while they are
// still its own: the socket the one it made, the lock holding its process
// id. A server started since may have taken the number over, and what is
// there is then its own.
void XDisplay::removeLeftovers() const
{
    if (number_ < 0)
        return;
    std::error_code ignored;
    if (socket_ && platform::FileStamp::of(socketOf(number_)) == socket_)
        std::filesystem::remove(socketOf(number_), ignored);
    pid_t holder = 0;
    std::ifstream(lockOf(number_)) >> holder;
    if (holder == serverPid_ && holder > 0)
        std::filesystem::remove(lockOf(number_), ignored);
}

} // namespace zorv::test
