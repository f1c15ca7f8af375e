// The editor itself, started as a person starts it: a second start in the
// same session (the same runtime folder, the same display) hands its files to
// the editor that runs and ends, and the running editor opens them. What the
// running editor opened shows in its settings file's recent documents.
#include "app/document/DocumentTestSupport.h"
#include "platform/UserDefaults.h"
#include "support/KilledWriter.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Generous: the editor is built with the sanitizers and runs beside other tests.
constexpr int startTimeoutMs = 60000;

class OneEditorPerSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session_.isValid());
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

    fs::path session() const { return fs::path(session_.path().toStdString()); }
    fs::path runtime() const { return session() / "runtime"; }
    fs::path folder() const { return a_.parent_path(); }

    // Starts the editor in this session from the files' folder. Each start
    // has a settings folder of its own, so what an editor's settings file
    // shows, that editor did.
    QProcess& start(const QStringList& arguments)
    {
        const fs::path settings = session() / ("config-" + std::to_string(started_.size()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime().string()));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(settings.string()));
        auto editor = std::make_unique<QProcess>();
        editor->setProcessEnvironment(environment);
        editor->setWorkingDirectory(QString::fromStdString(folder().string()));
        editor->start(QStringLiteral(ZORV_EDITOR_PROGRAM), arguments);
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
        for (const auto& file : values[QStringLiteral("recent_documents")].toArray())
            files.emplace_back(file.toString().toStdString());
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

    // Ends when the editor ended by itself in time with status 0.
    static bool endsWithZero(QProcess& editor)
    {
        return editor.waitForFinished(startTimeoutMs) && editor.exitStatus() == QProcess::NormalExit
            && editor.exitCode() == 0;
    }

    fs::path a_;
    fs::path b_;

private:
    QTemporaryDir session_;
    test::TestFolder files_;
    // Each start with its settings folder.
    std::vector<std::pair<std::unique_ptr<QProcess>, fs::path>> started_;
};

TEST_F(OneEditorPerSession, ALaterStartHandsItsFilesToTheRunningEditor)
{
    QProcess& editor = start({QStringLiteral("a.wav")});
    ASSERT_TRUE(recentBecomes(editor, {a_}));

    // Named from its own folder, as a shell passes it.
    QProcess& second = start({QStringLiteral("b.wav")});
    EXPECT_TRUE(endsWithZero(second));
    EXPECT_TRUE(recentBecomes(editor, {b_, a_}));

    // A file open already: the running editor takes it again (its window
    // comes forward) and nothing else starts.
    QProcess& third = start({QString::fromStdString(a_.string())});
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
    QProcess& killed = start({QStringLiteral("a.wav")});
    ASSERT_TRUE(recentBecomes(killed, {a_}));
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(startTimeoutMs));

    QProcess& next = start({QStringLiteral("b.wav")});
    EXPECT_TRUE(recentBecomes(next, {b_}));
    EXPECT_EQ(next.state(), QProcess::Running);
}

TEST_F(OneEditorPerSession, AnEditorStoppedInTheMiddleOfWritingTheSettingsKeepsNoneFromStarting)
{
    // The settings of the first start, locked by an editor stopped in the
    // middle of writing them.
    const fs::path settings = session() / "config-0" / "Zorv Vired" / "Zorv Audio Editor.json";
    auto stopped = std::make_unique<test::KilledWriter>([&] {
        test::KilledWriter::stopAtFileSize(64);
        platform::UserDefaults(settings).set("stopped", std::string(4096, 'x'));
    });
    ASSERT_TRUE(stopped->stopped());

    QProcess& editor = start({QStringLiteral("a.wav")});
    ASSERT_TRUE(listens(editor));
    QProcess& second = start({QStringLiteral("b.wav")});
    EXPECT_TRUE(endsWithZero(second)) << "the editor did not take the files";
    EXPECT_TRUE(recent(editor).empty()) << "written while the lock was held";

    // Once the lock is free, the next write carries what waited.
    stopped.reset();
    QProcess& third = start({QStringLiteral("b.wav")});
    EXPECT_TRUE(endsWithZero(third));
    EXPECT_TRUE(recentBecomes(editor, {b_, a_}));
}

} // namespace
} // namespace zorv
