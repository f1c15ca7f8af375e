// The editor itself, started as a person starts it: a second start in the
// same session (the same runtime folder, the same display) hands its files to
// the editor that runs and ends, and the running editor opens them. What the
// running editor opened shows in its settings file's recent documents.
#include "app/document/DocumentTestSupport.h"
#include "app/startup/InstanceChannelFiles.h"
#include "app/startup/InstanceChannelName.h"
#include "app/startup/RawArguments.h"
#include "platform/defaults/UserDefaults.h"
#include "settings/Preferences.h"
#include "support/KilledWriter.h"
#include "support/SettingLanded.h"
#include "support/SocketRoom.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <csignal>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Generous: the editor is built with the sanitizers and runs beside other tests.
constexpr int startTimeoutMs = 60000;

// The line the process's main thread waits to write to its standard error,
// read from the kernel's record of the call it is in (its number, then its
// arguments) and from the process's memory; nothing when it does not wait in
// such a write.
std::optional<std::string> lineBeingWritten(qint64 pid)
{
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    std::string number;
    std::string fd;
    std::string address;
    std::string length;
    if (!(syscall >> number >> fd >> address >> length) || number != std::to_string(SYS_write) || fd != "0x2")
        return std::nullopt;
    std::string line(std::stoul(length, nullptr, 16), '\0');
    const int memory = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t read = ::pread(memory, line.data(), line.size(), off_t(std::stoull(address, nullptr, 16)));
    ::close(memory);
    if (read < 0)
        return std::nullopt;
    line.resize(std::size_t(read));
    return line;
}

class OneEditorPerSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto why = test::noRoomForSocket(InstanceChannelFiles(runtime(), channel_).binding()))
            GTEST_SKIP() << *why;
        fs::create_directories(runtime());
        ::chmod(runtime().c_str(), 0700);
        a_ = files_.writeWav("a.wav", test::rampBuffer(4410, 1, 44100));
        b_ = files_.writeWav("b.wav", test::rampBuffer(4410, 1, 44100));
    }

    void TearDown() override
    {
        for (const auto& [editor, settings] : started_) {
            if (HasFailure())
                std::cerr << "editor " << editor->arguments().join(' ').toStdString() << " said:\n"
                          << editor->readAllStandardError().toStdString() << '\n';
            // Ends one still running, whatever happened.
            editor->kill();
            editor->waitForFinished(startTimeoutMs);
        }
    }

    const fs::path& session() const { return session_.path(); }
    fs::path runtime() const { return session() / "runtime"; }
    fs::path folder() const { return a_.parent_path(); }

    enum class Display { offscreen, none };

    // Starts the editor in this session from the files' folder (or the one
    // given), with the arguments as bytes. Each start has a settings folder
    // of its own, so what an editor's settings file shows, that editor did.
    // Display::none: the X11 platform without a display to connect to.
    QProcess& start(const std::vector<std::string>& arguments, const fs::path& from = {},
                    const QString& program = QStringLiteral(ZORV_EDITOR_PROGRAM), Display display = Display::offscreen)
    {
        const fs::path settings = session() / ("config-" + std::to_string(started_.size()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           display == Display::offscreen ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
        for (const QString& name : {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")})
            if (display == Display::none)
                environment.remove(name);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime().string()));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(settings.string()));
        for (const auto& [name, value] : environment_)
            environment.insert(name, QString::fromStdString(value));
        auto editor = std::make_unique<QProcess>();
        editor->setProcessEnvironment(environment);
        if (standardError_ >= 0)
            editor->setChildProcessModifier([fd = standardError_] { ::dup2(fd, STDERR_FILENO); });
        editor->setWorkingDirectory(QString::fromStdString((from.empty() ? folder() : from).string()));
        test::startWithRawArguments(*editor, program, arguments);
        started_.push_back({std::move(editor), settings});
        return *started_.back().first;
    }

    // The recent documents in an editor's settings file, newest first.
    std::vector<fs::path> recent(const QProcess& editor) const
    {
        const auto started = std::find_if(started_.begin(), started_.end(),
                                          [&](const auto& start) { return start.first.get() == &editor; });
        QFile settings(QString::fromStdString((started->second / "Zorv Vired" / "Zorv Audio Editor.json").string()));
        if (!settings.open(QIODevice::ReadOnly))
            return {};
        std::vector<fs::path> files;
        const QJsonObject values = QJsonDocument::fromJson(settings.readAll()).object();
        for (const auto& file : values[QStringLiteral("recent_documents")].toArray()) {
            // A name that is not UTF-8 is kept as its bytes: {"$bytes": "<base64>"}.
            const QJsonValue bytes = file.toObject().value(QStringLiteral("$bytes"));
            files.emplace_back(bytes.isString() ? QByteArray::fromBase64(bytes.toString().toLatin1()).toStdString()
                                                : file.toString().toStdString());
        }
        return files;
    }

    // Polls the settings file until the recent documents are `expected`,
    // while the editor runs.
    bool recentBecomes(QProcess& editor, const std::vector<fs::path>& expected)
    {
        QDeadlineTimer deadline(startTimeoutMs);
        while (recent(editor) != expected && !deadline.hasExpired())
            if (editor.waitForFinished(20))
                break; // it ended
        return recent(editor) == expected;
    }

    // The recent documents once a later start's `file` opened in the editor:
    // what starts handed over before it is open by then (their files were
    // read while this start ran).
    std::vector<fs::path> recentOnceOpened(QProcess& editor, const fs::path& file)
    {
        QProcess& marker = start({file.string()});
        if (!endsWithZero(marker))
            return {};
        QDeadlineTimer deadline(startTimeoutMs);
        while (!deadline.hasExpired() && (recent(editor).empty() || recent(editor).front() != file))
            if (editor.waitForFinished(20))
                break; // it ended
        return recent(editor);
    }

    // Polls until an editor's channel listens in the session, while the
    // editor runs.
    bool listens(QProcess& editor) const
    {
        const auto socketThere = [&] {
            std::error_code error;
            for (const auto& entry : fs::recursive_directory_iterator(runtime(), error))
                if (entry.is_socket())
                    return true;
            return false;
        };
        QDeadlineTimer deadline(startTimeoutMs);
        while (!socketThere() && !deadline.hasExpired())
            if (editor.waitForFinished(20))
                break; // it ended
        return socketThere();
    }

    // Whether a connection to an editor's channel waits to be accepted: the
    // kernel lists it by the name the editor's socket is bound to, in the
    // state SS_CONNECTING (02) until the editor accepts it.
    bool connectionWaits() const
    {
        std::ifstream sockets("/proc/net/unix");
        std::string line;
        std::getline(sockets, line); // the heading
        while (std::getline(sockets, line)) {
            std::istringstream fields(line);
            std::string number, references, protocol, flags, type, state, inode, path;
            if (fields >> number >> references >> protocol >> flags >> type >> state >> inode >> path
                && state == "02" && path.starts_with(runtime().string() + "/"))
                return true;
        }
        return false;
    }

    // The status the editor ended with by itself in time; -1 when it did not.
    static int exitStatus(QProcess& editor)
    {
        if (!editor.waitForFinished(startTimeoutMs) || editor.exitStatus() != QProcess::NormalExit)
            return -1;
        return editor.exitCode();
    }
    static bool endsWithZero(QProcess& editor) { return exitStatus(editor) == 0; }

    // The settings a start will have (the next one: config-N).
    fs::path settingsOfStart(std::size_t start) const
    {
        return session() / ("config-" + std::to_string(start)) / "Zorv Vired" / "Zorv Audio Editor.json";
    }

    // The editor's channel, on the offscreen platform.
    const std::string channel_ = InstanceChannelName::of("offscreen", "");
    fs::path a_;
    fs::path b_;
    // Where the starts write their errors, when set (else to the test).
    int standardError_ = -1;
    // More of the environment every start is given.
    std::vector<std::pair<QString, std::string>> environment_;

private:
    // A short name: our own runtime folder, two levels down, must leave
    // room for the socket names in a socket address.
    test::TempFolder session_;
    test::TestFolder files_;
    // Each start with its settings folder.
    std::vector<std::pair<std::unique_ptr<QProcess>, fs::path>> started_;
};

TEST_F(OneEditorPerSession, ALaterStartHandsItsFilesToTheRunningEditor)
{
    QProcess& editor = start({"a.wav"});
    ASSERT_TRUE(recentBecomes(editor, {a_}));

    // Named from its own folder, as a shell passes it.
    QProcess& second = start({"b.wav"});
    EXPECT_TRUE(endsWithZero(second));
    EXPECT_TRUE(recentBecomes(editor, {b_, a_}));

    // A file open already: the running editor takes it again (its window
    // comes forward) and nothing else starts.
    QProcess& third = start({a_.string()});
    EXPECT_TRUE(endsWithZero(third));
    EXPECT_TRUE(recentBecomes(editor, {a_, b_}));

    // Without files: the reopen event.
    QProcess& bare = start({});
    EXPECT_TRUE(endsWithZero(bare));
    EXPECT_EQ(editor.state(), QProcess::Running);

    editor.terminate();
    EXPECT_TRUE(editor.waitForFinished(startTimeoutMs));
}

TEST_F(OneEditorPerSession, AfterTheEditorWasKilledTheNextStartIsTheEditor)
{
    QProcess& killed = start({"a.wav"});
    ASSERT_TRUE(recentBecomes(killed, {a_}));
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(startTimeoutMs));

    QProcess& next = start({"b.wav"});
    ASSERT_TRUE(recentBecomes(next, {b_}));
    EXPECT_EQ(next.state(), QProcess::Running);
    // It serves: a further start is handed over to it, not run on its own.
    QProcess& further = start({"a.wav"});
    ASSERT_TRUE(endsWithZero(further));
    EXPECT_TRUE(recentBecomes(next, {a_, b_}));
}

TEST_F(OneEditorPerSession, HelpVersionAndUnknownOptionsAreNotFiles)
{
    QProcess& editor = start({"a.wav"});
    ASSERT_TRUE(recentBecomes(editor, {a_}));
    // A file whose name begins with "-" is still a file.
    const fs::path dashed = folder() / "-x.wav";
    fs::copy_file(b_, dashed);

    QProcess& help = start({"--help"});
    EXPECT_EQ(exitStatus(help), 0);
    EXPECT_TRUE(help.readAllStandardOutput().startsWith("Usage: zorv-audio-editor"));
    QProcess& version = start({"--version"});
    EXPECT_EQ(exitStatus(version), 0);
    EXPECT_EQ(version.readAllStandardOutput().toStdString(), "Zorv Audio Editor " ZORV_PROJECT_VERSION "d\n");
    QProcess& unknown = start({"--frobnicate", "b.wav"});
    EXPECT_EQ(exitStatus(unknown), 2);
    EXPECT_TRUE(unknown.readAllStandardError().contains("--frobnicate"));

    // Qt's own options are Qt's, not files and not mistakes.
    QProcess& qtOption = start({"-platform", "offscreen", "-x.wav"});
    EXPECT_TRUE(endsWithZero(qtOption));
    // None of them was handed over but the file.
    EXPECT_TRUE(recentBecomes(editor, {dashed, a_}));
}

TEST_F(OneEditorPerSession, AfterDoubleDashEveryNameIsAFile)
{
    QProcess& editor = start({"a.wav"});
    ASSERT_TRUE(recentBecomes(editor, {a_}));
    // Named as the editor's option and as one of Qt's, which Qt would take
    // out of argv wherever it stood.
    const fs::path help = folder() / "--help";
    const fs::path reverse = folder() / "-reverse";
    fs::copy_file(b_, help);
    fs::copy_file(b_, reverse);

    QProcess& first = start({"--", "--help"});
    ASSERT_EQ(exitStatus(first), 0);
    EXPECT_TRUE(first.readAllStandardOutput().isEmpty());
    QProcess& second = start({"--", "-reverse"});
    ASSERT_EQ(exitStatus(second), 0);
    EXPECT_EQ(recentOnceOpened(editor, b_), (std::vector<fs::path>{b_, reverse, help, a_}));
}

TEST_F(OneEditorPerSession, AnUnknownOptionWithoutADisplayIsSaid)
{
    QProcess& unknown = start({"--frobnicate", "a.wav"}, {}, QStringLiteral(ZORV_EDITOR_PROGRAM), Display::none);
    EXPECT_EQ(exitStatus(unknown), 2);
    EXPECT_TRUE(unknown.readAllStandardError().contains("“--frobnicate”"));
    // Qt's options with their values are passed over as Qt would take them.
    QProcess& qtOptions = start({"-style", "fusion", "--qwindowtitle", "-t", "-q"}, {},
                                QStringLiteral(ZORV_EDITOR_PROGRAM), Display::none);
    EXPECT_EQ(exitStatus(qtOptions), 2);
    EXPECT_TRUE(qtOptions.readAllStandardError().contains("“-q”"));
}

TEST_F(OneEditorPerSession, AStartFromADeletedFolderHandsOverWhatItCanName)
{
    QProcess& editor = start({"a.wav"});
    ASSERT_TRUE(recentBecomes(editor, {a_}));
    const fs::path gone = folder() / "gone";
    fs::create_directories(gone);
    // A shell waits in the folder until it is gone, then starts the editor.
    QProcess& later = start({"-c", "while [ -d \"$PWD\" ]; do sleep 0.05; done; exec \"$0\" \"$@\"",
                             ZORV_EDITOR_PROGRAM, b_.string(), "take.wav"},
                            gone, QStringLiteral("/bin/sh"));
    ASSERT_TRUE(later.waitForStarted(startTimeoutMs));
    fs::remove(gone);
    // The name it could not make absolute is said by the start, which ends with 1.
    EXPECT_EQ(exitStatus(later), 1);
    EXPECT_TRUE(later.readAllStandardError().contains("take.wav"));
    EXPECT_TRUE(recentBecomes(editor, {b_, a_}));
}

TEST_F(OneEditorPerSession, AnOptionOfQtsMissingItsValueIsSaidWhateverFilesThereAre)
{
    QProcess& editor = start({"a.wav"});
    ASSERT_TRUE(recentBecomes(editor, {a_}));
    const fs::path platform = folder() / "-platform";
    const fs::path style = folder() / "-style";
    fs::copy_file(b_, platform);
    fs::copy_file(b_, style);

    QProcess& missing = start({"-platform"});
    EXPECT_EQ(exitStatus(missing), 2);
    EXPECT_TRUE(missing.readAllStandardError().contains("“-platform” needs a value"));
    // Named as files, they are files.
    QProcess& afterEnd = start({"--", "-platform"});
    EXPECT_TRUE(endsWithZero(afterEnd));
    EXPECT_TRUE(recentBecomes(editor, {platform, a_}));
    QProcess& withFolder = start({"./-style"});
    EXPECT_TRUE(endsWithZero(withFolder));
    EXPECT_TRUE(recentBecomes(editor, {style, platform, a_}));

    // Without a display: said before Qt could end the process.
    for (const std::string option : {"-display", "-style"}) {
        SCOPED_TRACE(option);
        QProcess& alone = start({option}, {}, QStringLiteral(ZORV_EDITOR_PROGRAM), Display::none);
        EXPECT_EQ(exitStatus(alone), 2);
        EXPECT_TRUE(alone.readAllStandardError().contains(("“" + option + "” needs a value").c_str()));
    }
}

TEST_F(OneEditorPerSession, AnEditorStartedFromADeletedFolderKeepsWhatItOpensByItsAbsolutePath)
{
    // A shell waits in the folder until it is gone, then starts the editor.
    const auto startFromGone = [&](const std::string& name) -> QProcess& {
        const fs::path gone = folder() / "gone";
        fs::create_directories(gone);
        QProcess& started = start({"-c", "while [ -d \"$PWD\" ]; do sleep 0.05; done; exec \"$0\" \"$@\"",
                                   ZORV_EDITOR_PROGRAM, name},
                                  gone, QStringLiteral("/bin/sh"));
        EXPECT_TRUE(started.waitForStarted(startTimeoutMs));
        fs::remove(gone);
        return started;
    };
    QProcess& editor = startFromGone("../a.wav");
    EXPECT_TRUE(recentBecomes(editor, {a_}));
    // A later start from such a folder hands the file over by that path too.
    QProcess& later = startFromGone("../b.wav");
    EXPECT_TRUE(endsWithZero(later));
    EXPECT_TRUE(recentBecomes(editor, {b_, a_}));
}

TEST_F(OneEditorPerSession, ANameThatIsNotUtf8OpensFromTheCommandLineAndThroughTheHandOver)
{
    const fs::path first = folder() / "caf\xe9.wav";
    const fs::path second = folder() / "ol\xe9.wav";
    fs::copy_file(a_, first);
    fs::copy_file(b_, second);
    // Only a file that opened is in the recent documents, by its bytes.
    QProcess& editor = start({"caf\xe9.wav"});
    ASSERT_TRUE(recentBecomes(editor, {first}));
    QProcess& later = start({"ol\xe9.wav"});
    EXPECT_TRUE(endsWithZero(later));
    EXPECT_TRUE(recentBecomes(editor, {second, first}));
}

TEST_F(OneEditorPerSession, AnEditorStoppedInTheMiddleOfWritingTheSettingsKeepsNoneFromStarting)
{
    // The settings of the first start, locked by an editor stopped in the
    // middle of writing them.
    const fs::path settings = session() / "config-0" / "Zorv Vired" / "Zorv Audio Editor.json";
    auto stopped = std::make_unique<test::KilledWriter>([&] {
        test::KilledWriter::stopAtFileSize(64);
        platform::UserDefaults writer(settings);
        writer.set("stopped", std::string(4096, 'x'));
        // The write stopped: waited for until the writer is killed, so the
        // lock stays held.
        writer.flush();
    });
    ASSERT_TRUE(stopped->stopped());

    QProcess& editor = start({"a.wav"});
    ASSERT_TRUE(listens(editor));
    QProcess& second = start({"b.wav"});
    EXPECT_TRUE(endsWithZero(second)) << "the editor did not take the files";
    EXPECT_TRUE(recent(editor).empty()) << "written while the lock was held";

    // Once the lock is free, the next write carries what waited.
    stopped.reset();
    QProcess& third = start({"b.wav"});
    EXPECT_TRUE(endsWithZero(third));
    EXPECT_TRUE(recentBecomes(editor, {b_, a_}));
}

// An editor with nothing on screen ends by itself, and a start made as it
// ends is never told its files were taken without their being opened. The
// editor is held right after its decision, at the line it writes then, by a
// full pipe for its errors: a start made meanwhile finds no editor to take
// its files and, as the editor cannot end before the start gives up, ends
// with 1.
TEST_F(OneEditorPerSession, AStartAsAnEditorWithNothingOnScreenEndsIsNeverToldItWasTaken)
{
    test::setAndLand(settingsOfStart(0), Preferences::emptyWindowAtLaunchKey, false);
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    // One page, full but for a few bytes: a line waits there until read.
    // The test fills it through an end of its own that never blocks.
    ::fcntl(pipe[1], F_SETPIPE_SZ, 4096);
    const int filling = ::open(("/proc/self/fd/" + std::to_string(pipe[1])).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filling, 0);
    const auto fill = [&] {
        const int capacity = ::fcntl(pipe[1], F_GETPIPE_SZ);
        int held = 0;
        ::ioctl(pipe[0], FIONREAD, &held);
        const std::string filler(std::size_t(std::max(capacity - 8 - held, 0)), '.');
        (void)::write(filling, filler.data(), filler.size());
    };
    fill();
    standardError_ = pipe[1];
    QProcess& editor = start({});
    standardError_ = -1;
    std::string said;
    const auto drain = [&] {
        char piece[4096];
        for (ssize_t got; (got = ::read(pipe[0], piece, sizeof piece)) > 0;)
            said.append(piece, std::size_t(got));
        ::close(pipe[0]);
    };
    ASSERT_TRUE(editor.waitForStarted(startTimeoutMs));
    // Held at the line it writes once it decided to end; lines before it
    // are let through.
    QDeadlineTimer deadline(startTimeoutMs);
    bool held = false;
    while (!held && !deadline.hasExpired() && !editor.waitForFinished(5)) {
        const std::optional<std::string> line = lineBeingWritten(editor.processId());
        held = line && line->find("no file to open") != std::string::npos;
        if (line && !held) {
            char piece[4096];
            said.append(piece, std::size_t(std::max<ssize_t>(::read(pipe[0], piece, sizeof piece), 0)));
            fill();
        }
    }
    ::close(filling);
    ::close(pipe[1]);
    if (!held) {
        drain();
        FAIL() << "the editor was never held at the line it writes as it ends; it said:\n" << said;
    }

    QProcess& later = start({"b.wav"});
    // Held, the editor cannot end before the start's patience runs out.
    ASSERT_TRUE(later.waitForFinished(startTimeoutMs));
    std::thread reader(drain);
    EXPECT_EQ(exitStatus(editor), 0) << "the editor did not end by itself";
    reader.join();
    EXPECT_TRUE(said.find("no file to open") != std::string::npos) << said;
    if (later.exitCode() == 0)
        EXPECT_EQ(recent(editor), std::vector<fs::path>{b_}) << "told it was taken, and never opened";
    else
        EXPECT_EQ(later.exitCode(), 1);
}

// A start the editor takes as SIGTERM ends it (a logout): its file is in
// the editor's Open Recent, or the start is not told it was taken. Not
// taken, it says so and ends with 1 (the editor took longer to end than it
// waits), or it finds the lock free and is the next editor, with its file.
TEST_F(OneEditorPerSession, AStartTakenAsTheEditorIsTerminatedIsInItsOpenRecent)
{
    QProcess& editor = start({"a.wav"});
    ASSERT_TRUE(recentBecomes(editor, {a_}));
    // Stopped, the editor takes the start's request only once it runs
    // again, with SIGTERM already waiting.
    ASSERT_EQ(::kill(pid_t(editor.processId()), SIGSTOP), 0);
    QProcess& later = start({"b.wav"});
    QDeadlineTimer deadline(startTimeoutMs);
    while (!connectionWaits() && !deadline.hasExpired())
        if (later.waitForFinished(20))
            break; // it ended
    ASSERT_TRUE(connectionWaits()) << "the later start never reached the editor";
    ASSERT_EQ(::kill(pid_t(editor.processId()), SIGTERM), 0);
    ASSERT_EQ(::kill(pid_t(editor.processId()), SIGCONT), 0);
    EXPECT_EQ(exitStatus(editor), 128 + SIGTERM);

    const std::vector<fs::path> itsOwn{b_};
    deadline.setRemainingTime(startTimeoutMs);
    while (later.state() != QProcess::NotRunning && recent(later) != itsOwn && !deadline.hasExpired())
        later.waitForFinished(20);
    if (later.state() != QProcess::NotRunning) {
        EXPECT_EQ(recent(later), itsOwn) << "neither ended nor opened its file";
        EXPECT_EQ(recent(editor), std::vector<fs::path>{a_}) << "opened by both";
        return;
    }
    const std::string said = later.readAllStandardError().toStdString();
    ASSERT_EQ(later.exitStatus(), QProcess::NormalExit) << said;
    if (later.exitCode() == 0) {
        EXPECT_EQ(recent(editor), (std::vector<fs::path>{b_, a_})) << "told it was taken, and never opened";
        return;
    }
    EXPECT_EQ(later.exitCode(), 1) << said;
    EXPECT_NE(said.find("did not answer"), std::string::npos) << said;
    EXPECT_EQ(recent(editor), std::vector<fs::path>{a_}) << "opened, though the start was told it was not";
}

TEST_F(OneEditorPerSession, ARuntimeFolderTooDeepForASocketGivesWayToOurOwn)
{
    // A socket's path is limited to about 108 bytes; the folder is deeper.
    const fs::path deep = runtime() / std::string(100, 'd');
    fs::create_directories(deep);
    ::chmod(deep.c_str(), 0700);
    // Our own folder in the temporary folder, the session's, must leave
    // room for the socket names in a socket address.
    const fs::path temporary = session();
    const fs::path own = InstanceChannelFiles::ownFolder(temporary, ::geteuid());
    if (const auto why = test::noRoomForSocket(InstanceChannelFiles(own, channel_).binding()))
        GTEST_SKIP() << *why;
    environment_ = {{QStringLiteral("XDG_RUNTIME_DIR"), deep.string()}, {QStringLiteral("TMPDIR"), temporary.string()}};

    QProcess& editor = start({"a.wav"});
    ASSERT_TRUE(recentBecomes(editor, {a_}));
    QProcess& second = start({"b.wav"});
    EXPECT_TRUE(endsWithZero(second)) << "the second start ran an editor of its own";
    EXPECT_TRUE(recentBecomes(editor, {b_, a_}));
    EXPECT_TRUE(fs::is_directory(temporary / ("zorv-audio-editor-" + std::to_string(::geteuid()))));
}

} // namespace
} // namespace zorv
