// The editor itself ended by SIGTERM or by its display going away while
// another program holds the settings lock: as when it quits, what it could
// not write is kept in a journal beside the settings for the next editor.
#include "app/document/DocumentTestSupport.h"
#include "support/HeldLock.h"
#include "support/SanitizedXClient.h"
#include "support/XDisplay.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Generous: the editor is built with the sanitizers and runs beside other tests.
constexpr int waitMs = 60000;

class UnplannedEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session_.isValid());
        fs::create_directories(runtime());
        ::chmod(runtime().c_str(), 0700);
        fs::create_directories(settings().parent_path());
        a_ = files_.writeWav("a.wav", test::rampBuffer(4410, 1, 44100));
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "the editor said:\n" << said_ << '\n';
        editor_.kill();
        editor_.waitForFinished(waitMs);
    }

    fs::path session() const { return fs::path(session_.path().toStdString()); }
    fs::path runtime() const { return session() / "runtime"; }
    fs::path settings() const { return session() / "config" / "Zorv Vired" / "Zorv Audio Editor.json"; }

    // Starts the editor on a file of the test's folder (a.wav) on the Qt
    // platform given.
    void start(const QString& platform, const QString& display = {}, const QString& file = QStringLiteral("a.wav"))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (!display.isEmpty()) {
            environment.insert(QStringLiteral("DISPLAY"), display);
            test::easeSanitizersForX(environment);
        }
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime().string()));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((session() / "config").string()));
        editor_.setProcessEnvironment(environment);
        editor_.setWorkingDirectory(QString::fromStdString(a_.parent_path().string()));
        editor_.start(QStringLiteral(ZORV_EDITOR_PROGRAM), {file});
    }

    // Waits, while the editor runs, until it said that it could not write
    // its settings, the lock being held.
    bool toldTheLockIsHeld()
    {
        QDeadlineTimer deadline(waitMs);
        while (said_.find("is held by another program") == std::string::npos && !deadline.hasExpired()
               && editor_.state() != QProcess::NotRunning) {
            editor_.waitForReadyRead(20);
            said_ += editor_.readAllStandardError().toStdString();
        }
        return said_.find("is held by another program") != std::string::npos;
    }

    // How the editor ended by itself in time: its status, or -1.
    int endStatus()
    {
        const bool ended = editor_.waitForFinished(waitMs);
        said_ += editor_.readAllStandardError().toStdString();
        return ended && editor_.exitStatus() == QProcess::NormalExit ? editor_.exitCode() : -1;
    }

    // Waits, while the editor runs, until its settings have file in Open
    // Recent.
    bool openedInTime(const fs::path& file)
    {
        QDeadlineTimer deadline(waitMs);
        while (!deadline.hasExpired() && editor_.state() != QProcess::NotRunning) {
            std::ifstream in(settings());
            const std::string text(std::istreambuf_iterator<char>(in), {});
            if (text.find(file.string()) != std::string::npos)
                return true;
            editor_.waitForReadyRead(50);
            said_ += editor_.readAllStandardError().toStdString();
        }
        return false;
    }

    // The text of the journals beside the settings.
    std::string journals() const
    {
        std::string text;
        const std::string prefix = settings().filename().string() + ".pending-";
        for (const auto& entry : fs::directory_iterator(settings().parent_path()))
            if (entry.path().filename().string().starts_with(prefix)) {
                std::ifstream in(entry.path());
                text.append(std::istreambuf_iterator<char>(in), {});
            }
        return text;
    }

    fs::path a_;
    QProcess editor_;
    std::string said_;
    test::TestFolder files_;

private:
    QTemporaryDir session_;
};

TEST_F(UnplannedEnd, SigtermKeepsTheSettingsLikeQuit)
{
    test::HeldLock lock(settings());
    ASSERT_TRUE(lock.held());
    start(QStringLiteral("offscreen"));
    ASSERT_TRUE(toldTheLockIsHeld());

    editor_.terminate();
    EXPECT_EQ(endStatus(), 128 + 15);
    EXPECT_NE(journals().find("\"key\""), std::string::npos) << journals();
}

// A file-size limit (`ulimit -f`) below what the start writes (the sound
// server's shared memory) and below the size of the file opened: the editor
// opens the file and runs on until it is ended.
TEST_F(UnplannedEnd, AFileSizeLimitEndsNothing)
{
    constexpr rlim_t limit = 1 << 20;
    const fs::path big = files_.writeWav("big.wav", test::rampBuffer(600000, 2, 44100));
    ASSERT_GT(fs::file_size(big), limit);
    editor_.setChildProcessModifier([] {
        rlimit fileSize {};
        ::getrlimit(RLIMIT_FSIZE, &fileSize);
        fileSize.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
    });
    start(QStringLiteral("offscreen"), {}, QStringLiteral("big.wav"));

    EXPECT_TRUE(openedInTime(big));
    ASSERT_EQ(editor_.state(), QProcess::Running)
        << (editor_.exitStatus() == QProcess::CrashExit ? "ended by signal " : "ended with status ")
        << editor_.exitCode();
    editor_.terminate();
    EXPECT_EQ(endStatus(), 128 + 15);
}

TEST_F(UnplannedEnd, ALostDisplayKeepsTheSettingsLikeQuit)
{
    test::XDisplay display;
    if (!display.started())
        GTEST_SKIP() << display.whyNot();
    test::HeldLock lock(settings());
    ASSERT_TRUE(lock.held());
    start(QStringLiteral("xcb"), QString::fromStdString(display.name()));
    ASSERT_TRUE(toldTheLockIsHeld());

    display.lose();
    EXPECT_NE(endStatus(), -1);
    EXPECT_NE(journals().find("\"key\""), std::string::npos) << journals();
}

} // namespace
} // namespace zorv
