#include "support/XDisplay.h"

#include "support/HangGuard.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QString>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <signal.h>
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
// one at a time. The lock is a file beside the test programs, which all
// live in one folder of the build; its holder writes its process id in it,
// so that a test waiting for it too long can name the holder. Waited for at
// most withinMs: a holder that never lets go fails the test waiting for it,
// saying what it waited for, rather than hanging it.
class StartingAlone {
public:
    explicit StartingAlone(int withinMs)
        : path_(QCoreApplication::applicationDirPath().toStdString() + "/.x-display-start.lock")
        , fd_(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_ < 0) {
            why_ = "the lock for starting a display, " + path_ + ", cannot be opened: " + std::strerror(errno);
            return;
        }
        const QDeadlineTimer deadline(withinMs);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (deadline.hasExpired()) {
                why_ = "the lock for starting a display, " + path_ + ", was held for " + std::to_string(withinMs / 1000)
                     + " s by " + holder();
                return;
            }
            ::usleep(20'000);
        }
        const std::string pid = std::to_string(::getpid());
        if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) != ssize_t(pid.size()))
            std::cerr << "the lock for starting a display does not say who holds it\n";
    }
    ~StartingAlone()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    StartingAlone(const StartingAlone&) = delete;
    StartingAlone& operator=(const StartingAlone&) = delete;

    // Why the lock is not held; empty once it is.
    const std::string& whyNot() const { return why_; }

private:
    // The process the lock file names, with its command line.
    std::string holder() const
    {
        std::string pid;
        std::ifstream(path_) >> pid;
        if (pid.empty())
            return "a process that did not say who it is";
        std::ifstream in("/proc/" + pid + "/cmdline");
        std::string command(std::istreambuf_iterator<char>(in), {});
        std::replace(command.begin(), command.end(), '\0', ' ');
        return "process " + pid + " (" + (command.empty() ? std::string("gone") : command) + ")";
    }

    std::string path_;
    int fd_;
    std::string why_;
};

void failFatally(const std::string& why) { GTEST_FAIL() << why; }

// How many times a display whose window manager did not come up is started
// again before the test fails.
constexpr int startAttempts = 3;

} // namespace

XDisplay::XDisplay(Manager manager, int turnWithinMs)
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
    const StartingAlone alone(turnWithinMs);
    if (!alone.whyNot().empty()) {
        why_ = alone.whyNot();
        failFatally(why_);
        return;
    }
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
    // Xvfb prints its display number once it accepts clients. Without
    // -noreset it starts afresh each time its last client leaves, and ends
    // the connection of any client that came meanwhile: openbox, connecting
    // just as the look for it below left, ended at once, not knowing the
    // display.
    server_.start(xvfb_, display + QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-noreset"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                             QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24")});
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
        // openbox says why it ends on its standard output.
        manager_.setProcessChannelMode(QProcess::MergedChannels);
        manager_.start(openbox_, {QStringLiteral("--sm-disable")});
        // Each look asks the server and waits for its answer: a server that
        // never answers ends the test program once the wait has had twice
        // its time, saying so, its server and openbox ended first.
        const HangGuard guard("the X server on " + name_ + ", asked whether openbox manages it, did not answer",
            std::chrono::seconds(2 * mustHappenWithinMs / 1000), [this] {
                ::kill(pid_t(manager_.processId()), SIGKILL);
                ::kill(serverPid_, SIGKILL);
            });
        // The wait for its end, unlike a sleep, tells the process's state
        // of an openbox that ended.
        while (!windowManagerRuns() && !deadline.hasExpired() && manager_.state() != QProcess::NotRunning)
            manager_.waitForFinished(20);
        if (!windowManagerRuns()) {
            windowManagerFailed_ = true;
            return windowManagerFailure();
        }
    }
    return {};
}

// Why openbox is not managing the display: how it ended, or that it runs
// without having announced itself, and what it said; with the display and
// home folder it was given.
std::string XDisplay::windowManagerFailure()
{
    std::string how;
    if (manager_.state() != QProcess::NotRunning)
        how = "it runs, but did not announce itself on the display within " + std::to_string(mustHappenWithinMs / 1000)
            + " s";
    else if (manager_.error() == QProcess::FailedToStart)
        how = "it could not be run: " + manager_.errorString().toStdString();
    else if (manager_.exitStatus() == QProcess::CrashExit)
        how = "it was ended by a signal";
    else
        how = "it ended with status " + std::to_string(manager_.exitCode());
    const std::string said = manager_.readAll().trimmed().toStdString();
    return "openbox did not start on " + name_ + " (HOME " + home_.path().toStdString() + "): " + how
         + (said.empty() ? ", saying nothing" : ", saying:\n" + said);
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
