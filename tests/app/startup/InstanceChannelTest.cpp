// One editor per desktop session: the channel between the session's editor
// and later starts. Later starts, races and an editor killed with SIGKILL run
// in processes of their own (the probe, a stand-in for the editor); requests
// that are not lists of paths, and other users, are sent byte for byte to a
// channel served by this test process.
#include "app/startup/InstanceChannel.h"
#include "app/startup/InstanceChannelFiles.h"
#include "app/startup/InstanceChannelName.h"

#include "app/startup/RawArguments.h"
#include "support/HeldLock.h"
#include "support/MainLoop.h"
#include "support/ScopedEnvironment.h"
#include "support/SocketRoom.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnvironment;
using Outcome = InstanceChannel::Outcome;
using Paths = std::vector<std::string>;

// Generous: the probes are built with the sanitizers and run beside other tests.
constexpr int processTimeoutMs = 30000;
constexpr uid_t otherUser = 65534;

fs::path pathOf(const QTemporaryDir& dir)
{
    return fs::path(dir.path().toStdString());
}

sockaddr_un addressOf(const fs::path& socket)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A socket listening at `path` (-1 when it cannot be made), as a program
// other than the editor would listen there.
int listeningAt(const fs::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// How many descriptors of this process have the file at `path` open.
int descriptorsOf(const fs::path& path)
{
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return 0;
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        struct stat open {};
        if (::stat(entry.path().c_str(), &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino)
            ++count;
    }
    return count;
}

// The probe (a stand-in for the editor around its channel) in a process of
// its own, killed when the test lets it go.
class Probe {
public:
    struct Options {
        Paths files {};
        fs::path currentFolder {};
        int patienceMs = 0; // the channel's own when 0
        bool wait = false;  // waits for go() before starting the channel
    };

    Probe(const fs::path& folder, const std::string& name, const Options& options)
    {
        std::vector<std::string> arguments;
        if (options.wait)
            arguments.push_back("--wait");
        if (options.patienceMs > 0)
            arguments.insert(arguments.end(), {"--patience", std::to_string(options.patienceMs)});
        arguments.insert(arguments.end(), {folder.string(), name});
        arguments.insert(arguments.end(), options.files.begin(), options.files.end());
        if (!options.currentFolder.empty())
            process_.setWorkingDirectory(QString::fromStdString(options.currentFolder.string()));
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The files are bytes; they need not be UTF-8.
        test::startWithRawArguments(process_, QStringLiteral(ZORV_INSTANCE_CHANNEL_PROBE), arguments);
    }
    ~Probe() { kill(); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // The next line the probe prints; empty when none came in time.
    std::string nextLine()
    {
        QDeadlineTimer deadline(processTimeoutMs);
        while (!process_.canReadLine() && process_.waitForReadyRead(int(deadline.remainingTime()))) {
        }
        return process_.canReadLine() ? process_.readLine().trimmed().toStdString() : std::string();
    }
    // The files of the next request the serving probe reports, byte for byte.
    Paths nextRequest()
    {
        Paths paths;
        for (const auto& path : QJsonDocument::fromJson(QByteArray::fromStdString(nextLine())).array())
            paths.push_back(QByteArray::fromBase64(path.toString().toLatin1()).toStdString());
        return paths;
    }
    // The exit status once the probe has ended by itself; -1 when it did not in time.
    int exitStatus()
    {
        if (!process_.waitForFinished(processTimeoutMs) || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        return process_.exitCode();
    }
    bool running() const { return process_.state() == QProcess::Running; }
    void go()
    {
        process_.write("g");
        process_.waitForBytesWritten(processTimeoutMs);
    }
    void signal(int number) { ::kill(pid_t(process_.processId()), number); }
    // Stops the probe and waits until it no longer runs (SIGSTOP takes
    // effect on its own time); false when it did not stop in time.
    bool stop()
    {
        signal(SIGSTOP);
        const std::string stat = "/proc/" + std::to_string(process_.processId()) + "/stat";
        QDeadlineTimer deadline(processTimeoutMs);
        while (!deadline.hasExpired()) {
            std::ifstream in(stat);
            const std::string line((std::istreambuf_iterator<char>(in)), {});
            // "PID (NAME) STATE ...": the state follows the name's last ')'.
            const auto named = line.rfind(')');
            if (named != std::string::npos && line.compare(named, 3, ") T") == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Ends the probe's standard input: a serving probe then ends as an editor does.
    void endInput() { process_.closeWriteChannel(); }
    // Kills the probe with SIGKILL and waits until it is gone, with every file it held closed.
    void kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished(processTimeoutMs);
    }

private:
    QProcess process_;
};

class InstanceChannelProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto why = test::noRoomForSocket(InstanceChannelFiles(folder(), name).binding()))
            GTEST_SKIP() << *why;
    }
    fs::path folder() const { return pathOf(runtime_); }
    fs::path files(const std::string& name) const { return pathOf(files_) / name; }
    std::unique_ptr<Probe> start(Probe::Options options = {})
    {
        return std::make_unique<Probe>(folder(), name, options);
    }

    const std::string name = InstanceChannelName::of("offscreen", "");

private:
    QTemporaryDir runtime_;
    QTemporaryDir files_;
};

TEST_F(InstanceChannelProcesses, ALaterStartHandsItsFilesToTheEditorAndEnds)
{
    const auto editor = start({.files = {files("a.wav")}});
    ASSERT_EQ(editor->nextLine(), "serving");
    // Each wait for what follows a start's outcome is made only once the
    // start said it handed over: one that serves too never ends, and the
    // editor would never hear of it.
    const auto later = start({.files = {files("b.wav"), files("c.wav")}});
    ASSERT_EQ(later->nextLine(), "handed-off");
    EXPECT_EQ(later->exitStatus(), 0);
    EXPECT_EQ(editor->nextRequest(), (Paths{files("b.wav"), files("c.wav")}));
    // Without files: the reopen event, an empty list.
    const auto bare = start();
    ASSERT_EQ(bare->nextLine(), "handed-off");
    EXPECT_EQ(bare->exitStatus(), 0);
    EXPECT_EQ(editor->nextRequest(), Paths{});
    // A name that is not UTF-8 arrives byte for byte.
    const auto latin1 = start({.files = {files("caf\xe9.wav")}});
    ASSERT_EQ(latin1->nextLine(), "handed-off");
    EXPECT_EQ(editor->nextRequest(), Paths{files("caf\xe9.wav")});
    EXPECT_TRUE(editor->running());
}

TEST_F(InstanceChannelProcesses, RelativePathsAreTakenFromTheLaterStartsFolder)
{
    const auto editor = start({.currentFolder = files("")});
    ASSERT_EQ(editor->nextLine(), "serving");
    fs::create_directories(files("later/deeper"));
    const auto later = start({.files = {"take.wav", "../up.wav", "./deeper/../x.wav", "", files("abs.wav")},
                              .currentFolder = files("later")});
    ASSERT_EQ(later->nextLine(), "handed-off");
    EXPECT_EQ(later->exitStatus(), 0);
    // An empty argument names no file and is left out.
    EXPECT_EQ(editor->nextRequest(),
              (Paths{files("later/take.wav"), files("up.wav"), files("later/x.wav"), files("abs.wav")}));
}

TEST_F(InstanceChannelProcesses, FromADeletedFolderAbsoluteNamesAreStillHandedOver)
{
    const auto editor = start();
    ASSERT_EQ(editor->nextLine(), "serving");
    struct Case {
        const char* name;
        Paths files;
        Paths request; // what the editor takes; none when nothing is sent
    };
    const Case cases[] = {
        {"absolute and relative", {files("abs.wav"), "take.wav", files("other.wav")},
         {files("abs.wav"), files("other.wav")}},
        {"relative only", {"take.wav"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path gone = files("gone");
        fs::create_directories(gone);
        const auto later = start({.files = c.files, .currentFolder = gone, .wait = true});
        ASSERT_EQ(later->nextLine(), "ready");
        fs::remove(gone);
        later->go();
        // Said by the start, which ends with 1: a name was not handed over.
        ASSERT_EQ(later->nextLine(), c.request.empty() ? "none-named" : "incomplete");
        EXPECT_EQ(later->exitStatus(), 1);
        // A further start's request is the next one the editor takes.
        const auto marker = start({.files = {files("marker.wav")}});
        ASSERT_EQ(marker->nextLine(), "handed-off");
        if (!c.request.empty()) {
            EXPECT_EQ(editor->nextRequest(), c.request);
        }
        EXPECT_EQ(editor->nextRequest(), Paths{files("marker.wav")});
    }
}

TEST_F(InstanceChannelProcesses, StartsAtTheSameMomentEndWithExactlyOneEditor)
{
    constexpr int count = 6;
    std::vector<std::unique_ptr<Probe>> probes;
    std::set<Paths> expected;
    for (int i = 0; i < count; ++i) {
        const std::string file = files("take-" + std::to_string(i) + ".wav");
        probes.push_back(start({.files = {file}, .wait = true}));
        expected.insert(Paths{file});
    }
    for (const auto& probe : probes)
        ASSERT_EQ(probe->nextLine(), "ready");
    for (const auto& probe : probes)
        probe->go();

    std::vector<Probe*> editors;
    for (int i = 0; i < count; ++i) {
        const std::string outcome = probes[i]->nextLine();
        if (outcome == "serving") {
            editors.push_back(probes[i].get());
            expected.erase(Paths{files("take-" + std::to_string(i) + ".wav")});
        } else if (outcome == "handed-off") {
            EXPECT_EQ(probes[i]->exitStatus(), 0) << "probe " << i;
        } else {
            ADD_FAILURE() << "probe " << i << " said " << outcome;
        }
    }
    ASSERT_EQ(editors.size(), 1u);
    std::set<Paths> received;
    for (int i = 1; i < count; ++i)
        received.insert(editors.front()->nextRequest());
    EXPECT_EQ(received, expected);
}

TEST_F(InstanceChannelProcesses, AnEditorKilledWithSigkillLeavesNothingInTheWay)
{
    auto killed = start({.files = {files("a.wav")}});
    ASSERT_EQ(killed->nextLine(), "serving");
    killed->kill();
    // Its socket is still there, dead.
    ASSERT_TRUE(fs::exists(folder() / (name + ".socket")));

    const auto next = start({.files = {files("b.wav")}});
    ASSERT_EQ(next->nextLine(), "serving");
    const auto later = start({.files = {files("c.wav")}});
    ASSERT_EQ(later->nextLine(), "handed-off");
    EXPECT_EQ(later->exitStatus(), 0);
    EXPECT_EQ(next->nextRequest(), Paths{files("c.wav")});
}

TEST_F(InstanceChannelProcesses, AnEditorWhoseSocketWentListensAgain)
{
    const auto editor = start();
    ASSERT_EQ(editor->nextLine(), "serving");
    const fs::path socket = folder() / (name + ".socket");
    const fs::path lock = folder() / (name + ".lock");
    struct Case {
        const char* name;
        std::vector<fs::path> removed;
        bool fileInItsPlace;
        bool awaitListening; // the start comes once the editor listens again
        bool folderGoneAWhile = false; // the folder removed, and made again later
    };
    // One editor, several times over.
    const Case cases[] = {
        {"the socket removed", {socket}, false, false},
        {"a file in the socket's place", {socket}, true, false},
        // The editor takes the lock again before it listens.
        {"the folder emptied", {socket, lock}, false, true},
        {"the lock file removed", {lock}, false, true},
        {"the folder removed and made again a while later", {}, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& file : c.removed)
            ASSERT_TRUE(fs::remove(file));
        if (c.folderGoneAWhile) {
            // Taken away in one step, so the editor, which finds it gone as
            // its files go, makes nothing in it meanwhile; made again once
            // the editor let the lock there go.
            const QTemporaryDir away;
            const fs::path aside = pathOf(away) / "runtime";
            ASSERT_EQ(::rename(folder().c_str(), aside.c_str()), 0);
            const int editorsLock = ::open((aside / (name + ".lock")).c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(editorsLock, 0);
            fs::remove_all(aside);
            EXPECT_TRUE(test::runMainLoopUntil([&] { return ::flock(editorsLock, LOCK_EX | LOCK_NB) == 0; },
                                               processTimeoutMs));
            ::close(editorsLock);
            ASSERT_TRUE(fs::create_directory(folder()));
            ASSERT_EQ(::chmod(folder().c_str(), 0700), 0);
        }
        if (c.fileInItsPlace)
            std::ofstream(socket) << "x";
        if (c.awaitListening) {
            EXPECT_TRUE(test::runMainLoopUntil([&] { return fs::is_socket(socket) && fs::exists(lock); },
                                               processTimeoutMs));
        }
        const std::string file = files(std::string(c.name) + ".wav");
        const auto later = start({.files = {file}});
        ASSERT_EQ(later->nextLine(), "handed-off");
        EXPECT_EQ(later->exitStatus(), 0);
        EXPECT_EQ(editor->nextRequest(), Paths{file});
    }
}

TEST_F(InstanceChannelProcesses, AnEditorThatEndsLeavesTheSocketOfTheEditorThatCameAfterIt)
{
    const auto first = start();
    ASSERT_EQ(first->nextLine(), "serving");
    // The runtime folder removed and made again, where another editor took
    // the lock and listens: all at once, so the first editor cannot take
    // the lock there before.
    QTemporaryDir beside;
    const fs::path made = pathOf(beside) / "made";
    fs::create_directory(made);
    test::HeldLock lock(made / name);
    ASSERT_TRUE(lock.held());
    const fs::path socket = folder() / (name + ".socket");
    const int listening = listeningAt(made / (name + ".socket"));
    ASSERT_GE(listening, 0);
    const fs::path removed = pathOf(beside) / "removed";
    ASSERT_EQ(::rename(folder().c_str(), removed.c_str()), 0);
    ASSERT_EQ(::rename(made.c_str(), folder().c_str()), 0);
    fs::remove_all(removed);
    struct stat before {};
    ASSERT_EQ(::lstat(socket.c_str(), &before), 0);

    first->endInput();
    EXPECT_EQ(first->exitStatus(), 0);
    struct stat after {};
    EXPECT_EQ(::lstat(socket.c_str(), &after), 0) << "the other editor's socket was removed";
    EXPECT_EQ(after.st_ino, before.st_ino);
    ::close(listening);
}

// A start that something listening on the channel did not take is never told
// its files were handed over: it keeps trying, and once the lock is free it
// is the next editor and opens them itself.
TEST_F(InstanceChannelProcesses, AStartWhoseRequestWasNotTakenWaitsForTheNextEditor)
{
    struct Case {
        const char* name;
        bool shutsReading; // the listener shuts its reading side before it answers
        char answer;
        bool closes; // and closes the connection right after
    };
    const Case cases[] = {
        {"answered a byte no editor sends", false, 'y', false},
        // The start's confirmation can no longer arrive.
        {"answered 'c' after shutting its reading side", true, 'c', false},
        {"answered 'c' and closed", false, 'c', true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Something that holds the lock and listens, and answers the first
        // request it reads.
        const std::string channel = name + "-" + std::to_string(++index);
        auto lock = std::make_unique<test::HeldLock>(folder() / channel);
        ASSERT_TRUE(lock->held());
        const fs::path socket = folder() / (channel + ".socket");
        const int listening = listeningAt(socket);
        ASSERT_GE(listening, 0);

        Probe later(folder(), channel, {.files = {files("b.wav")}, .patienceMs = processTimeoutMs});
        pollfd waiting {listening, POLLIN, 0};
        ASSERT_EQ(::poll(&waiting, 1, processTimeoutMs), 1);
        const int connection = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(connection, 0);
        pollfd request {connection, POLLIN, 0};
        ASSERT_EQ(::poll(&request, 1, processTimeoutMs), 1);
        char piece[4096];
        ASSERT_GT(::read(connection, piece, sizeof piece), 0);
        // The start reads the answer only once the listener is done with the
        // connection: a start quicker than the listener's close would confirm
        // into it.
        ASSERT_TRUE(later.stop()) << "the start did not stop";
        if (c.shutsReading) {
            ASSERT_EQ(::shutdown(connection, SHUT_RD), 0);
        }
        ASSERT_EQ(::write(connection, &c.answer, 1), 1);
        if (c.closes)
            ::close(connection);
        later.signal(SIGCONT);
        // Not handed over: once the lock is free, the start is the next editor.
        ::close(listening);
        fs::remove(socket);
        lock.reset();
        EXPECT_EQ(later.nextLine(), "serving");
        if (!c.closes)
            ::close(connection);
    }
}

TEST_F(InstanceChannelProcesses, AHungEditorIsNotWaitedForAndOnceFreeTakesNothingOfAStartThatFailed)
{
    const auto editor = start();
    ASSERT_EQ(editor->nextLine(), "serving");
    editor->signal(SIGSTOP);
    // The start connects and sends its request while the editor is stopped.
    const auto later = start({.files = {files("b.wav")}, .patienceMs = 200});
    ASSERT_EQ(later->nextLine(), "unanswered");
    EXPECT_EQ(later->exitStatus(), 1);
    editor->signal(SIGCONT);
    // Once free, the editor reads the request left behind and does not take
    // it: the next request it takes is a further start's.
    const auto marker = start({.files = {files("marker.wav")}});
    ASSERT_EQ(marker->nextLine(), "handed-off");
    EXPECT_EQ(editor->nextRequest(), Paths{files("marker.wav")});
}

TEST_F(InstanceChannelProcesses, EachDisplayHasAChannelOfItsOwn)
{
    const auto x0 = std::make_unique<Probe>(folder(), InstanceChannelName::of("xcb", ":0"), Probe::Options{});
    const auto x1 = std::make_unique<Probe>(folder(), InstanceChannelName::of("xcb", ":1"), Probe::Options{});
    const auto w0 =
        std::make_unique<Probe>(folder(), InstanceChannelName::of("wayland", "wayland-0"), Probe::Options{});
    EXPECT_EQ(x0->nextLine(), "serving");
    EXPECT_EQ(x1->nextLine(), "serving");
    EXPECT_EQ(w0->nextLine(), "serving");
    // Another spelling of a display reaches its editor.
    const auto x0Again =
        std::make_unique<Probe>(folder(), InstanceChannelName::of("xcb", "unix:0.0"), Probe::Options{});
    EXPECT_EQ(x0Again->nextLine(), "handed-off");
    // A display name cannot lead the channel out of its folder.
    const std::string name = InstanceChannelName::of("xcb", "../../x/y");
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(name.find(".."), std::string::npos);
}

TEST(InstanceChannel, AnXDisplayIsOneChannelHoweverItIsSpelled)
{
    // As X reads a display name: the local socket of server 0, screen 0.
    const std::vector<std::string> same = {":0", ":0.0", "unix:0", "unix:0.0", "unix/:0", ":00"};
    for (const std::string& display : same)
        EXPECT_EQ(InstanceChannelName::of("xcb", display), InstanceChannelName::of("xcb", ":0")) << display;
    // Another server, another screen, or a TCP connection (which may reach
    // another server: an SSH-forwarded display is a TCP one).
    const std::vector<std::string> other = {":1", ":0.1", "localhost:0", "otherhost:0", "", "wayland-0"};
    std::set<std::string> names = {InstanceChannelName::of("xcb", ":0")};
    for (const std::string& display : other)
        EXPECT_TRUE(names.insert(InstanceChannelName::of("xcb", display)).second) << display;
    // A host name is the same in any case.
    EXPECT_EQ(InstanceChannelName::of("xcb", "LocalHost:0"), InstanceChannelName::of("xcb", "localhost:0.0"));
    // Under a Qt platform other than xcb a display name is taken as it is.
    EXPECT_NE(InstanceChannelName::of("wayland", ":0"), InstanceChannelName::of("wayland", ":0.0"));
}

TEST(InstanceChannel, AnEditorThatEndsRemovesItsSocketBeforeItFreesTheLock)
{
    // The next editor may start at any moment: once the lock is free it
    // listens on a socket of the same name, which must not be removed then.
    // The kernel reports the removal and the lock file's closing (which frees
    // the lock) in the order they happen.
    QTemporaryDir runtime;
    auto ending = std::make_unique<InstanceChannel>(pathOf(runtime), "ending");
    ASSERT_EQ(ending->start({}), Outcome::serving);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, runtime.path().toUtf8().constData(), IN_DELETE | IN_CLOSE), 0);
    ending.reset();

    std::vector<std::string> happened;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len > 0 ? event->name : "";
            if ((event->mask & IN_DELETE) && name == "ending.socket")
                happened.push_back("socket removed");
            if ((event->mask & IN_CLOSE) && name == "ending.lock")
                happened.push_back("lock closed");
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    EXPECT_EQ(happened, (std::vector<std::string>{"socket removed", "lock closed"}));
}

TEST(InstanceChannel, AnEditorThatEndsTakesItsSocketAndLeavesTheLock)
{
    QTemporaryDir runtime;
    const fs::path socket = pathOf(runtime) / "ending.socket";
    {
        InstanceChannel ending(pathOf(runtime), "ending");
        ASSERT_EQ(ending.start({}), Outcome::serving);
        EXPECT_TRUE(fs::exists(socket));
    }
    EXPECT_FALSE(fs::exists(socket));
    InstanceChannel next(pathOf(runtime), "ending");
    EXPECT_EQ(next.start({}), Outcome::serving);
}

// A start waiting for the editor while its lock file is replaced (removed
// by a cleaner, made again by the editor, which holds the new one) is not
// elected by the old file, which nobody holds any more.
TEST(InstanceChannel, AStartWaitingWhileTheLockFileIsReplacedIsNotElectedByTheOldOne)
{
    QTemporaryDir runtime;
    const fs::path named = pathOf(runtime) / "replaced";
    auto old = std::make_unique<test::HeldLock>(named);
    ASSERT_TRUE(old->held());
    std::atomic<bool> done = false;
    Outcome outcome = Outcome::alone;
    std::thread later([&] {
        InstanceChannel start(pathOf(runtime), "replaced");
        outcome = start.start({}, std::chrono::milliseconds(1500));
        done = true;
    });
    // Once the start has the old file open (the lock holds it open too), it
    // is replaced in one step by one that is held already.
    const fs::path lockFile = named.string() + ".lock";
    EXPECT_TRUE(test::runMainLoopUntil([&] { return descriptorsOf(lockFile) == 2 || done; }));
    const fs::path next = pathOf(runtime) / "next";
    const test::HeldLock now(next);
    ASSERT_TRUE(now.held());
    ASSERT_EQ(::rename((next.string() + ".lock").c_str(), lockFile.c_str()), 0);
    old.reset();
    later.join();
    EXPECT_EQ(outcome, Outcome::unanswered) << "elected by a lock file that is no longer there";
}

// A cleaner of the runtime folder may remove the socket or the lock file at
// any moment, while a start takes the session too: that editor listens again,
// and a later start hands its files to it rather than becoming a second one.
TEST(InstanceChannel, AnEditorWhoseSocketOrLockWentAsItTookTheSessionListensAgain)
{
    using Step = InstanceChannelStep;
    const std::pair<Step, const char*> steps[] = {
        {Step::elected, "elected"},
        {Step::lockChecked, "lock checked"},
        {Step::bound, "bound"},
        {Step::inPlace, "socket in place"},
    };
    for (const auto& [step, stepName] : steps) {
        for (const char* removedName : {"socket", "lock"}) {
            SCOPED_TRACE(std::string(removedName) + " removed once " + stepName);
            QTemporaryDir runtime;
            const fs::path socket = pathOf(runtime) / "taken.socket";
            const fs::path lock = pathOf(runtime) / "taken.lock";
            const fs::path removed = std::string(removedName) == "socket" ? socket : lock;
            // A socket is there at every step: before the editor's own is
            // moved into place, the dead one of an editor killed earlier.
            ::close(listeningAt(socket));
            ASSERT_TRUE(fs::is_socket(socket));

            InstanceChannel editor(pathOf(runtime), "taken");
            std::atomic<bool> gone = false;
            editor.afterStep = [&](Step at) {
                if (at == step && !gone)
                    gone = fs::remove(removed);
            };
            ASSERT_EQ(editor.start({}), Outcome::serving);
            EXPECT_TRUE(gone);
            std::vector<Paths> requests;
            editor.onRequest = [&](const std::vector<fs::path>& files) {
                requests.push_back(Paths(files.begin(), files.end()));
            };
            // Listening again, the editor makes the lock file before its socket.
            EXPECT_TRUE(test::runMainLoopUntil([&] { return fs::is_socket(socket) && fs::exists(lock); }));

            Outcome outcome = Outcome::alone;
            std::thread later([&] {
                InstanceChannel start(pathOf(runtime), "taken");
                outcome = start.start({"/later.wav"});
            });
            later.join();
            EXPECT_EQ(outcome, Outcome::handedOff);
            EXPECT_TRUE(test::runMainLoopUntil([&] { return !requests.empty(); }));
            EXPECT_EQ(requests, std::vector<Paths>{{"/later.wav"}});
        }
    }
}

// The editor's socket is lost between its binding and its move over the
// channel's: a cleaner removes it under the editor's own name, or the move
// fails once (a folder in the socket's place). As it takes the session, or
// as it listens again after its socket went, the editor binds again and
// stays the one later starts hand their files to.
TEST(InstanceChannel, AnEditorWhoseSocketWasLostBeforeItWasInPlaceListensAgain)
{
    using Step = InstanceChannelStep;
    struct Lost {
        const char* name;
        bool moveRefused; // else its own name is removed
    };
    const Lost losses[] = {{"its own name removed once bound", false}, {"its move refused once", true}};
    for (const bool listeningAgain : {false, true}) {
        for (const Lost& lost : losses) {
            SCOPED_TRACE(std::string(lost.name) + (listeningAgain ? ", listening again" : ", taking the session"));
            QTemporaryDir runtime;
            const fs::path socket = pathOf(runtime) / "lost.socket";
            const fs::path binding = InstanceChannelFiles(pathOf(runtime), "lost").binding();
            InstanceChannel editor(pathOf(runtime), "lost");
            std::atomic<bool> armed = !listeningAgain;
            std::atomic<int> bindings = 0;
            editor.afterStep = [&](Step at) {
                if (at != Step::bound || !armed)
                    return;
                // The first binding is lost; the next one finds the way clear.
                const int n = ++bindings;
                if (n == 1 && !lost.moveRefused)
                    fs::remove(binding);
                if (n == 1 && lost.moveRefused)
                    fs::create_directories(socket / "held");
                if (n == 2)
                    fs::remove_all(socket);
            };
            ASSERT_EQ(editor.start({}), Outcome::serving);
            if (listeningAgain) {
                armed = true;
                ASSERT_TRUE(fs::remove(socket));
            }
            EXPECT_TRUE(test::runMainLoopUntil([&] { return bindings >= 2 && fs::is_socket(socket); }));
            std::vector<Paths> requests;
            editor.onRequest = [&](const std::vector<fs::path>& files) {
                requests.push_back(Paths(files.begin(), files.end()));
            };

            Outcome outcome = Outcome::alone;
            std::thread later([&] {
                InstanceChannel start(pathOf(runtime), "lost");
                outcome = start.start({"/later.wav"});
            });
            later.join();
            EXPECT_EQ(outcome, Outcome::handedOff);
            EXPECT_TRUE(test::runMainLoopUntil([&] { return !requests.empty(); }));
            EXPECT_EQ(requests, std::vector<Paths>{{"/later.wav"}});
        }
    }
}

// The editor's socket is lost between its binding and its move over the
// channel's while a newer editor takes the session: the lock file is
// replaced by one the newer editor holds, and its socket is at the channel's
// name. The editor looks at the lock before it binds again, and so neither
// binds again nor moves a socket over the newer editor's.
TEST(InstanceChannel, AnEditorWhoseSocketWasLostAsANewerOneTookTheSessionDoesNotBindAgain)
{
    for (const bool listeningAgain : {false, true}) {
        SCOPED_TRACE(listeningAgain ? "listening again" : "taking the session");
        QTemporaryDir runtime;
        const fs::path socket = pathOf(runtime) / "newer.socket";
        const fs::path aside = pathOf(runtime) / "aside.lock";
        const fs::path binding = InstanceChannelFiles(pathOf(runtime), "newer").binding();
        InstanceChannel editor(pathOf(runtime), "newer");
        std::atomic<bool> armed = !listeningAgain;
        std::atomic<int> bindings = 0;
        std::atomic<bool> newerServes = false;
        std::unique_ptr<test::HeldLock> newer;
        int newerSocket = -1;
        struct stat newerFile {};
        editor.afterStep = [&](InstanceChannelStep at) {
            if (at != InstanceChannelStep::bound || !armed || ++bindings != 1)
                return;
            fs::remove(binding);
            // The editor's lock file is moved aside (it stays open there).
            fs::rename(pathOf(runtime) / "newer.lock", aside);
            newer = std::make_unique<test::HeldLock>(pathOf(runtime) / "newer");
            newerSocket = listeningAt(socket);
            ::lstat(socket.c_str(), &newerFile);
            newerServes = true;
        };
        const Outcome outcome = editor.start({});
        if (listeningAgain) {
            ASSERT_EQ(outcome, Outcome::serving);
            armed = true;
            ASSERT_TRUE(fs::remove(socket));
            // Looking at the lock, the editor lets the one it held go.
            EXPECT_TRUE(test::runMainLoopUntil(
                [&] { return bindings >= 2 || (newerServes && descriptorsOf(aside) == 0); }));
        }
        ASSERT_TRUE(newerServes);
        ASSERT_TRUE(newer->held());
        ASSERT_GE(newerSocket, 0);
        EXPECT_EQ(bindings, 1) << "bound again while a newer editor held the lock";
        struct stat now {};
        EXPECT_EQ(::lstat(socket.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, newerFile.st_ino) << "the newer editor's socket was replaced";
        ::close(newerSocket);
    }
}

// An editor that cannot listen again once its socket went (its socket's
// place is taken by a folder for good) lets the lock go, so the next start
// is not kept waiting for an editor nobody can reach.
TEST(InstanceChannel, AnEditorThatCannotListenAgainLetsTheLockGo)
{
    QTemporaryDir runtime;
    const fs::path socket = pathOf(runtime) / "blocked.socket";
    InstanceChannel editor(pathOf(runtime), "blocked");
    std::atomic<bool> armed = false;
    editor.afterStep = [&](InstanceChannelStep at) {
        if (at == InstanceChannelStep::lockChecked && armed)
            fs::create_directories(socket / "held");
    };
    ASSERT_EQ(editor.start({}), Outcome::serving);
    const int lock = ::open(editor.lockPath().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_NE(::flock(lock, LOCK_EX | LOCK_NB), 0);
    armed = true;
    ASSERT_TRUE(fs::remove(socket));

    EXPECT_TRUE(test::runMainLoopUntil([&] { return ::flock(lock, LOCK_EX | LOCK_NB) == 0; }));
    ::close(lock);
}

TEST(InstanceChannel, WithoutASocketEveryStartRunsOnItsOwn)
{
    // A socket's path is limited to 107 bytes.
    QTemporaryDir runtime;
    const fs::path deep = pathOf(runtime) / std::string(100, 'd');
    fs::create_directories(deep);
    InstanceChannel first(deep, "deep");
    EXPECT_EQ(first.start({}), Outcome::alone);
    InstanceChannel second(deep, "deep");
    EXPECT_EQ(second.start({"/a.wav"}), Outcome::alone);
}

// A channel served by this test process.
class InstanceChannelServing : public ::testing::Test {
protected:
    void SetUp() override
    {
        channel_ = std::make_unique<InstanceChannel>(folder(), "served", stallPatience);
        ASSERT_EQ(channel_->start({}), Outcome::serving);
        channel_->onRequest = [this](const std::vector<fs::path>& files) {
            Paths paths;
            for (const fs::path& file : files)
                paths.push_back(file.string());
            requests.push_back(paths);
        };
    }
    void TearDown() override
    {
        // A test that failed may leave the channel's thread waiting for the
        // main thread: it is served before the channel waits for that thread.
        test::settleEvents();
        channel_.reset();
    }

    fs::path folder() const { return pathOf(runtime_); }
    fs::path socket() const { return channel_->socketPath(); }
    InstanceChannel& channel() { return *channel_; }

    // Short, so a sender that stalls is let go soon.
    static constexpr std::chrono::milliseconds stallPatience{1500};
    std::vector<Paths> requests;

private:
    QTemporaryDir runtime_;
    std::unique_ptr<InstanceChannel> channel_;
};

std::string frame(const std::string& body)
{
    char length[4];
    qToBigEndian<quint32>(quint32(body.size()), length);
    return std::string(length, 4) + body;
}

// A request's body: each path's bytes in base64.
std::string pathBytes(const Paths& paths)
{
    QJsonArray list;
    for (const std::string& path : paths)
        list.append(QString::fromLatin1(QByteArray::fromStdString(path).toBase64()));
    return QJsonDocument(QJsonObject{{QStringLiteral("path_bytes"), list}}).toJson(QJsonDocument::Compact).toStdString();
}

// A connection to the channel made byte by byte, as a start makes it; the
// main loop runs while it sends and waits.
class RawConnection {
public:
    explicit RawConnection(const fs::path& socket)
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const sockaddr_un address = addressOf(socket);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "cannot connect: " << std::strerror(errno);
    }
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Sends the bytes whole; false when the channel had shut the connection
    // (the kernel refuses them).
    bool send(const std::string& bytes)
    {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t written =
                ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written > 0)
                sent += std::size_t(written);
            else if (written < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    void endSending() { ::shutdown(fd_, SHUT_WR); }
    // Reads until `count` bytes came or the channel closed the connection;
    // nothing when neither happened in time.
    std::optional<std::string> receive(std::size_t count = SIZE_MAX)
    {
        std::string got;
        bool closed = false;
        test::runMainLoopUntil(
            [&] {
                pollfd ready {fd_, POLLIN, 0};
                while (!closed && got.size() < count && ::poll(&ready, 1, 0) > 0) {
                    char piece[64];
                    const ssize_t read = ::read(fd_, piece, std::min(sizeof piece, count - got.size()));
                    if (read <= 0)
                        closed = true;
                    else
                        got.append(piece, std::size_t(read));
                }
                return closed || got.size() >= count;
            },
            processTimeoutMs);
        return closed || got.size() >= count ? std::optional(got) : std::nullopt;
    }

private:
    int fd_;
};

// Sends bytes on a new connection (then ends the sending side when asked),
// confirms the answer 'c' as a start does, and returns what came back before
// the channel closed the connection; the main loop runs meanwhile. Nothing
// when the connection stayed open.
std::optional<std::string> exchange(const fs::path& socket, const std::string& bytes, bool endSending = false)
{
    RawConnection connection(socket);
    connection.send(bytes);
    if (endSending)
        connection.endSending();
    const std::optional<std::string> answer = connection.receive(1);
    if (!answer || answer->empty())
        return answer;
    if (*answer == "c")
        connection.send("k");
    const std::optional<std::string> rest = connection.receive();
    return rest ? std::optional(*answer + *rest) : std::nullopt;
}

TEST_F(InstanceChannelServing, OnlyListsOfAbsolutePathsAreTaken)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool endSending;
        std::string answer; // "" closed without an answer
        std::optional<Paths> request;
    };
    // A request of up to 16 MiB is read; a longer one is not.
    const auto padded = [](std::size_t size) {
        const std::string body = pathBytes({"/a.wav"});
        return frame(body + std::string(size - body.size(), ' '));
    };
    const Case cases[] = {
        {"two files", frame(pathBytes({"/a/x.wav", "/b/y.wav"})), false, "c", Paths{"/a/x.wav", "/b/y.wav"}},
        {"the reopen event", frame(R"({"path_bytes":[]})"), false, "c", Paths{}},
        {"a file name in UTF-8", frame(pathBytes({"/a/\xc3\xa9t\xc3\xa9.wav"})), false, "c",
         Paths{"/a/\xc3\xa9t\xc3\xa9.wav"}},
        // A name need not be UTF-8.
        {"a name that is not UTF-8", frame(R"({"path_bytes":["L2EvY2Fm6S53YXY=","L2Iud2F2"]})"), false, "c",
         Paths{"/a/caf\xe9.wav", "/b.wav"}},
        {"not JSON", frame("hello"), false, "n", std::nullopt},
        {"an empty frame", frame(""), false, "n", std::nullopt},
        {"a list without its object", frame(R"(["L2Eud2F2"])"), false, "n", std::nullopt},
        {"no list of paths", frame(R"({"files":["L2Eud2F2"]})"), false, "n", std::nullopt},
        {"paths as text only", frame(R"({"paths":["/a.wav"]})"), false, "n", std::nullopt},
        {"paths that are not a list", frame(R"({"path_bytes":"L2Iud2F2"})"), false, "n", std::nullopt},
        {"a number among the paths", frame(R"({"path_bytes":["L2Iud2F2",1]})"), false, "n", std::nullopt},
        {"a list among the paths", frame(R"({"path_bytes":[["L2Iud2F2"]]})"), false, "n", std::nullopt},
        {"a path that is not base64", frame(R"({"path_bytes":["L2Iud2F2!"]})"), false, "n", std::nullopt},
        {"a relative path", frame(pathBytes({"b.wav"})), false, "n", std::nullopt},
        {"an empty path", frame(pathBytes({""})), false, "n", std::nullopt},
        {"a NUL inside a path", frame(pathBytes({std::string("/b\0.wav", 7)})), false, "n", std::nullopt},
        {"lists nested very deep", frame(R"({"path_bytes":)" + std::string(100000, '[')), false, "n", std::nullopt},
        {"16 MiB", padded(16u << 20), false, "c", Paths{"/a.wav"}},
        {"longer than 16 MiB", padded((16u << 20) + 1), false, "", std::nullopt},
        {"a frame cut short", frame(pathBytes({"/a.wav"})).substr(0, 10), true, "", std::nullopt},
        {"a sender that stalls after two header bytes", std::string(2, '\0'), false, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        EXPECT_EQ(exchange(socket(), c.bytes, c.endSending), c.answer);
        // A request taken was queued for the main thread before it was answered.
        QCoreApplication::sendPostedEvents();
        if (c.request)
            EXPECT_EQ(requests, std::vector<Paths>{*c.request});
        else
            EXPECT_TRUE(requests.empty());
    }
}

TEST_F(InstanceChannelServing, ARequestIsTakenOnlyOnceItsSenderConfirmedTheAnswer)
{
    const std::string request = frame(pathBytes({"/a.wav"}));
    enum class Reply {
        promptly,
        afterLetGo,    // the sender sends nothing until the channel let it go
        asItIsLetGo,   // sent once the channel began to let it go, as it reads what came
    };
    struct Case {
        const char* name;
        Reply when;
        std::string reply;
        bool replyArrives; // the kernel took the reply
        std::vector<Paths> requests;
    };
    const Case cases[] = {
        {"confirmed", Reply::promptly, "k", true, {{"/a.wav"}}},
        {"answered with another byte", Reply::promptly, "x", true, {}},
        {"confirmed once the channel let it go", Reply::afterLetGo, "k", false, {}},
        // Read before the channel shut its side, this confirmation would be taken.
        {"confirmed as the channel lets it go", Reply::asItIsLetGo, "k", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        RawConnection connection(socket());
        std::atomic<bool> arrived = false;
        if (c.when == Reply::asItIsLetGo)
            channel().beforeReadingConfirmation = [&] { arrived = connection.send(c.reply); };
        ASSERT_TRUE(connection.send(request));
        ASSERT_EQ(connection.receive(1), "c");
        if (c.when != Reply::promptly) {
            ASSERT_EQ(connection.receive(), ""); // closed without another byte
        }
        if (c.when != Reply::asItIsLetGo)
            arrived = connection.send(c.reply);
        channel().beforeReadingConfirmation = nullptr;
        EXPECT_EQ(arrived, c.replyArrives);
        // Decided (and a request taken queued) before the channel closes.
        EXPECT_EQ(connection.receive(), "");
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(requests, c.requests);
    }
}

TEST_F(InstanceChannelServing, ASenderThatKeepsSendingIsNotLetGoHoweverLongItsRequestTakes)
{
    // Byte by byte for twice the stall patience, each byte a small part of
    // the patience after the one before: a main loop held up for many times
    // that pause still sends the next byte in time.
    constexpr std::chrono::milliseconds patience{4000};
    InstanceChannel patient(folder(), "patient", patience);
    ASSERT_EQ(patient.start({}), Outcome::serving);
    patient.onRequest = channel().onRequest;
    const std::string request = frame(pathBytes({"/slow.wav"}));
    const auto pause = patience * 2 / request.size();
    RawConnection connection(patient.socketPath());
    for (const char byte : request) {
        ASSERT_TRUE(connection.send(std::string(1, byte)));
        test::runMainLoopForTicks(int(pause.count()), 1);
    }
    EXPECT_EQ(connection.receive(1), "c");
    ASSERT_TRUE(connection.send("k"));
    EXPECT_EQ(connection.receive(), "");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(requests, std::vector<Paths>{{"/slow.wav"}});
}

TEST_F(InstanceChannelServing, ABusyMainThreadStillAnswersALaterStart)
{
    const std::string file = (folder() / "b.wav").string();
    Probe later(folder(), "served", {.files = {file}});
    // The main thread is busy (as in a long save) until the start has ended:
    // waiting for a process runs no event loop.
    const std::string outcome = later.nextLine();
    const int status = later.exitStatus();
    EXPECT_TRUE(requests.empty());
    // Free again, the main thread takes the files.
    EXPECT_TRUE(test::runMainLoopUntil([&] { return !requests.empty(); }));
    EXPECT_EQ(outcome, "handed-off");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(requests, std::vector<Paths>{{file}});
}

// Files handed over while the main thread is busy (as in a long save: it runs
// no event loop until the last start has ended) come to it in the order they
// came, each start's in its own order, once it is free.
TEST_F(InstanceChannelServing, FilesHandedOverWhileTheMainThreadIsBusyComeInTheOrderTheyCame)
{
    const std::vector<Paths> starts = {{"/w/1.wav"}, {"/w/3.wav", "/w/2.wav"}, {}, {"/w/4.wav"}, {"/w/5.wav"}};
    for (const Paths& files : starts) {
        Outcome outcome = Outcome::alone;
        std::thread later([&] {
            InstanceChannel start(folder(), "served");
            outcome = start.start(std::vector<fs::path>(files.begin(), files.end()));
        });
        later.join();
        EXPECT_EQ(outcome, Outcome::handedOff);
    }
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(test::runMainLoopUntil([&] { return requests.size() >= starts.size(); }));
    EXPECT_EQ(requests, starts);
}

TEST_F(InstanceChannelServing, OnceStoppedItTakesNothingMoreAndHandsOverWhatItTook)
{
    const std::string taken = (folder() / "taken.wav").string();
    Probe early(folder(), "served", {.files = {taken}});
    // The main thread is busy until the start has ended, and then stops serving.
    ASSERT_EQ(early.nextLine(), "handed-off");
    EXPECT_EQ(early.exitStatus(), 0);
    ASSERT_TRUE(requests.empty());
    channel().stopServing();
    // What was taken is handed over by then, without the event loop.
    EXPECT_EQ(requests, std::vector<Paths>{{taken}});
    EXPECT_FALSE(fs::exists(socket()));

    // A later start finds the lock held and no editor to answer: it keeps
    // trying, and once the lock is free it is the next editor.
    const std::string next = (folder() / "next.wav").string();
    Probe late(folder(), "served", {.files = {next}, .patienceMs = processTimeoutMs});
    const auto unanswered = std::make_unique<Probe>(folder(), "served", Probe::Options{.patienceMs = 300});
    ASSERT_EQ(unanswered->nextLine(), "unanswered");
    EXPECT_EQ(unanswered->exitStatus(), 1);
    test::settleEvents();
    TearDown(); // the channel goes, and with it the lock
    EXPECT_EQ(late.nextLine(), "serving");
    EXPECT_EQ(requests, std::vector<Paths>{{taken}});
}

// Runs a client as another user in a child process: 0 when the channel
// closed the connection without an answer, 10 when it could not connect,
// 20 when it was answered.
int connectAsAnotherUser(const fs::path& socket, const std::string& bytes)
{
    const sockaddr_un address = addressOf(socket);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(otherUser) != 0 || ::setuid(otherUser) != 0)
            ::_exit(30);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(10);
        if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0)
            ::_exit(0); // already closed
        char answer = 0;
        ::_exit(::read(fd, &answer, 1) > 0 ? 20 : 0);
    }
    int status = -1;
    test::runMainLoopUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, processTimeoutMs);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(InstanceChannelServing, AnotherUserIsNotHeard)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running a client as another user takes root";
    const std::string request = frame(pathBytes({"/a.wav"}));
    // The private folder keeps it out.
    EXPECT_EQ(connectAsAnotherUser(socket(), request), 10);
    // With the way opened to everyone, the channel itself turns it away.
    ASSERT_EQ(::chmod(folder().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(socket().c_str(), 0777), 0);
    EXPECT_EQ(connectAsAnotherUser(socket(), request), 0);
    EXPECT_TRUE(requests.empty());
    // This user still is.
    EXPECT_EQ(exchange(socket(), request), "c");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(requests, std::vector<Paths>{{"/a.wav"}});
}


class InstanceChannelFolder : public ::testing::Test {
protected:
    // Where even our own folder for this user leaves no room for its
    // sockets, the channel runs without one.
    void SetUp() override
    {
        if (const auto why = test::noRoomForSocket(InstanceChannelFiles(own(), name).binding()))
            GTEST_SKIP() << *why;
    }
    // The temporary folder the channel is given: the scratch folder.
    const fs::path& temporary() const { return scratch_.path(); }
    fs::path scratch(const std::string& name) const { return scratch_ / name; }
    // The folder of our own in the temporary folder, the scratch folder.
    fs::path own() const { return scratch_ / ("zorv-audio-editor-" + std::to_string(::geteuid())); }
    // Makes a folder with exactly this mode.
    fs::path folderWithMode(const std::string& name, mode_t mode) const
    {
        const fs::path folder = scratch(name);
        fs::create_directories(folder);
        ::chmod(folder.c_str(), mode);
        return folder;
    }
    std::optional<fs::path> chosen(const std::optional<std::string>& runtime) const
    {
        ScopedEnvironment temporary("TMPDIR", scratch_.path().string());
        ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", runtime);
        return InstanceChannelFiles::chooseFolder(name);
    }
    // A private folder whose path is `length` bytes long.
    fs::path folderOfLength(std::size_t length) const
    {
        const fs::path base = scratch("long");
        fs::path folder = base / std::string(length - base.native().size() - 1, 'l');
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        return folder;
    }

    const std::string name = InstanceChannelName::of("offscreen", "");

private:
    // A short name: our own folder in it must leave room for the socket
    // names in a socket address.
    test::TempFolder scratch_;
};

TEST_F(InstanceChannelFolder, TheRuntimeFolderWhenItIsPrivateElseOneOfOurOwn)
{
    struct Case {
        const char* name;
        std::optional<std::string> runtime;
        bool runtimeChosen;
    };
    const Case cases[] = {
        {"private", folderWithMode("private", 0700).string(), true},
        {"readable by others", folderWithMode("readable", 0755).string(), true},
        {"unset", std::nullopt, false},
        {"empty", std::string(), false},
        {"relative", "private", false},
        {"writable by its group", folderWithMode("group", 0770).string(), false},
        {"writable by everyone", folderWithMode("everyone", 0777).string(), false},
        {"not a folder", (scratch("private") / "file").string(), false},
        {"missing", scratch("missing").string(), false},
    };
    std::ofstream(scratch("private") / "file") << "x";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<fs::path> folder = chosen(c.runtime);
        ASSERT_TRUE(folder.has_value());
        EXPECT_EQ(*folder, c.runtimeChosen ? fs::path(*c.runtime) : own());
    }
    struct stat status {};
    ASSERT_EQ(::lstat(own().c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(InstanceChannelFolder, ARuntimeFolderTooLongForItsSocketsIsPassedOver)
{
    // The kernel takes a socket's path up to sun_path, its NUL included. A
    // socket's name in the folder is the channel's name and a suffix: the
    // folder is usable when even a few bytes more than the bare name fit.
    const std::size_t sunPath = sizeof(sockaddr_un::sun_path);
    const std::size_t room = sunPath - 1 - name.size() - 1; // a '/' before the name
    const fs::path fits = folderOfLength(room - 20);
    EXPECT_EQ(chosen(fits.string()), fits);
    const fs::path tooLong = folderOfLength(room - 3);
    ASSERT_EQ(chosen(tooLong.string()), own());
    // Started with that folder, two channels still find each other.
    InstanceChannel editor(*chosen(tooLong.string()), name);
    ASSERT_EQ(editor.start({}), Outcome::serving);
    InstanceChannel later(*chosen(tooLong.string()), name);
    EXPECT_EQ(later.start({"/a.wav"}), Outcome::handedOff);
}

TEST_F(InstanceChannelFolder, ARuntimeFolderIsPassedOverWhereQtCannotListenOnItsSockets)
{
    // Qt, not the kernel, says how long a path QLocalServer listens on: the
    // longest it takes, found by trying.
    const fs::path probes = scratch("probes");
    fs::create_directories(probes);
    const auto qtListensOn = [&](std::size_t length) {
        const fs::path path = probes / std::string(length - probes.native().size() - 1, 's');
        QLocalServer server;
        const bool listening = server.listen(QString::fromStdString(path.string()));
        server.close();
        fs::remove(path);
        return listening;
    };
    std::size_t longest = sizeof(sockaddr_un::sun_path);
    while (longest > probes.native().size() + 1 && !qtListensOn(longest))
        --longest;
    // A folder is usable when its longer socket name, the binding, fits.
    const fs::path probe = scratch("probe");
    const std::size_t beyondFolder = InstanceChannelFiles(probe, name).binding().native().size() - probe.native().size();
    const fs::path fits = folderOfLength(longest - beyondFolder);
    ASSERT_EQ(chosen(fits.string()), fits);
    const fs::path oneByteLonger = folderOfLength(longest + 1 - beyondFolder);
    EXPECT_EQ(chosen(oneByteLonger.string()), own());
    // In the folder that fits, an editor serves and a later start hands off.
    InstanceChannel editor(fits, name);
    ASSERT_EQ(editor.start({}), Outcome::serving);
    InstanceChannel later(fits, name);
    EXPECT_EQ(later.start({"/a.wav"}), Outcome::handedOff);
}

TEST_F(InstanceChannelFolder, OurOwnFolderIsUsedOnlyWhenPrivate)
{
    fs::create_directories(own());
    ::chmod(own().c_str(), 0777);
    EXPECT_EQ(chosen(std::nullopt), std::nullopt);
    ::chmod(own().c_str(), 0700);
    EXPECT_EQ(chosen(std::nullopt), own());
    fs::remove(own());
    fs::create_symlink(folderWithMode("elsewhere", 0700), own());
    EXPECT_EQ(chosen(std::nullopt), std::nullopt);
}

// Our own folder, here as in every test of the channel's folder, lies in
// a test's first scratch folder in the program's TMPDIR: as deep as it lies
// in any test, and deepest when the run's own folder is that TMPDIR's
// (an ordinary user's run; Scripts.SocketRoom runs this test so whoever runs
// the tests).
TEST_F(InstanceChannelFolder, OurOwnFolderHoldsItsSocketsForTheLongestUserId)
{
    // The largest uid_t is no user's (chown takes it for "unchanged").
    const uid_t longestId = std::numeric_limits<uid_t>::max() - 1;
    ASSERT_EQ(std::to_string(longestId), "4294967294");
    const fs::path own = InstanceChannelFiles::ownFolder(temporary(), longestId);
    const InstanceChannelFiles channel(own, name);
    // The kernel's address holds the path and its NUL; Qt keeps a byte more.
    const std::size_t longestPath = sizeof(sockaddr_un::sun_path) - 2;
    for (const fs::path& socket : {channel.socket(), channel.binding()})
        EXPECT_LE(socket.native().size(), longestPath) << socket;
    // And Qt listens there: the channel's longer name, the binding.
    fs::create_directory(own);
    QLocalServer server;
    EXPECT_TRUE(server.listen(QString::fromStdString(channel.binding().string())))
        << channel.binding() << ": " << server.errorString().toStdString();
}

// The room the tests ask of a socket's path (SocketRoom.h) is what Qt needs:
// at paths of each length around the socket address's size, a test finds
// no room just where Qt cannot listen there or a client cannot reach it.
TEST(SocketRoom, NoRoomJustWhereQtCannotListenOrConnect)
{
    const test::TempFolder folder;
    const std::size_t folderLength = folder.path().native().size();
    const std::size_t addressSize = sizeof(sockaddr_un::sun_path);
    ASSERT_LT(folderLength + 8, addressSize) << "the temporary folder leaves too little room to test";
    bool served = false;
    bool refused = false;
    for (std::size_t length = addressSize - 4; length <= addressSize + 1; ++length) {
        SCOPED_TRACE("a path of " + std::to_string(length) + " bytes");
        const fs::path socket = folder.path() / std::string(length - folderLength - 1, 's');
        const QString name = QString::fromStdString(socket.string());
        QLocalServer server;
        QLocalSocket client;
        const bool serves = server.listen(name) && (client.connectToServer(name), client.waitForConnected(test::mustHappenWithinMs));
        EXPECT_EQ(test::noRoomForSocket(socket).has_value(), !serves)
            << server.errorString().toStdString() << " / " << client.errorString().toStdString();
        served = served || serves;
        refused = refused || !serves;
    }
    EXPECT_TRUE(served && refused) << "the lengths tried do not span the limit";
}

TEST_F(InstanceChannelFolder, FoldersOfAnotherUserAreNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user takes root";
    const fs::path theirs = folderWithMode("theirs", 0700);
    ASSERT_EQ(::chown(theirs.c_str(), otherUser, otherUser), 0);
    EXPECT_EQ(chosen(theirs.string()), own());
    fs::remove(own());
    fs::create_directories(own());
    ASSERT_EQ(::chown(own().c_str(), otherUser, otherUser), 0);
    EXPECT_EQ(chosen(std::nullopt), std::nullopt);
}

} // namespace
} // namespace zorv
