// A document on a disk that answers every call, but slowly: a FAT stick
// through FUSE whose slices folder holds a thousand files, its file system
// looking through them all for each name it is asked about. A look through
// that folder takes seconds in all and each call a few milliseconds: the
// slice export waits for it to the end, the windows going on meanwhile,
// and only a disk that stops answering altogether is refused within the
// patience.
#include "DocumentTestSupport.h"

#include "support/AlertAnswers.h"
#include "app/document/DocumentController.h"
#include "support/FatStick.h"
#include "support/HangGuard.h"
#include "support/MainLoop.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace zorv {
namespace {

using namespace test;
namespace fs = std::filesystem;

constexpr int kEarlierSlices = 1000;

class SlowDisk : public testing::Test {
protected:
    void SetUp() override
    {
        if (stick.whyNot())
            GTEST_SKIP() << *stick.whyNot();
        // As another computer left them: names of the old short form, which
        // fusefat looks up without long names.
        const fs::path earlier = folder.path("take.slices");
        fs::create_directory(earlier);
        for (int i = 1; i <= kEarlierSlices; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "TAKE%04d.WAV", i);
            std::ofstream(earlier / name).close();
        }
        ASSERT_TRUE(stick.copyIn(earlier)) << "mcopy (mtools) could not write the earlier slices into the stick's image";
        onStick = stick.path() / "take.wav";
        const ByteString bytes = AudioFileCodec::encodeWAV(rampBuffer(4410, 1, 44100), pcm16);
        std::ofstream(onStick, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
        bool done = false;
        controller.openDocument(onStick, [&](std::shared_ptr<AudioDocument> document, std::optional<std::string>) {
            document_ = std::move(document);
            done = true;
        });
        ASSERT_TRUE(runMainLoopUntil([&] { return done; })) << "the document on the stick did not open";
        ASSERT_TRUE(document_);
        static_cast<FakeWindow*>(document_->window())->parent = &shown;
        AudioEditorModel& model = document_->model();
        model.sliceMode.set(AudioEditorSlicer::Mode::grid);
        model.toggleSlicer();
        model.sliceDivisions.set(2);
        model.slicesName.set("take");
        ASSERT_TRUE(document_->isEnabled(EditorCommand::saveSlices));
    }
    void TearDown() override { stick.resume(); }

    // What Save Slices asked, answering Cancel, and how many times a timer of
    // 20 ms ticked before it asked; how long it took, in ms.
    struct Asked {
        std::vector<AskedAlert> alerts;
        int ticksBefore = -1;
        qint64 took = 0;
    };
    Asked saveSlices(const char* what, std::chrono::seconds limit)
    {
        Asked asked;
        int ticks = 0;
        const DialogRunner answer = answeringAlerts(QStringLiteral("Cancel"), asked.alerts);
        document_->runDialog = [&](QDialog& dialog) {
            asked.ticksBefore = ticks;
            return answer(dialog);
        };
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(20);
        QElapsedTimer elapsed;
        elapsed.start();
        {
            const HangGuard guard(what, limit, [this] { stick.tearDown(); });
            document_->perform(EditorCommand::saveSlices);
        }
        asked.took = elapsed.elapsed();
        return asked;
    }

    std::size_t entriesIn(const fs::path& path) const
    {
        return std::size_t(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
    }

    TestFolder folder;
    FatStick stick{folder.path(""), 4096};
    RecordingPlayer player;
    FakeWindows windows;
    DocumentController controller{windows.factory(), player, folder.defaults()};
    QWidget shown;
    fs::path onStick;
    std::shared_ptr<AudioDocument> document_;
};

TEST_F(SlowDisk, ASliceExportOverAThousandEarlierSlicesAsksToReplaceThemAndAStoppedDiskIsStillRefused)
{
    const Asked slow = saveSlices("a slice export on a slow stick", std::chrono::seconds(300));
    ASSERT_EQ(slow.alerts.size(), 1u);
    EXPECT_EQ(slow.alerts[0].text.toStdString(), "Replace the slices in “take.slices”?");
    EXPECT_EQ(slow.alerts[0].detail.toStdString(),
        "The folder already holds 1000 audio files. They will be moved to the Trash.");
    // Ticks of 20 ms all through the look; a busy machine drops a few.
    EXPECT_GE(slow.ticksBefore, 10) << "the timer did not tick while the export looked, " << slow.took << " ms";
    stick.resume();
    EXPECT_EQ(entriesIn(stick.path() / "take.slices"), std::size_t(kEarlierSlices)) << "Cancel changed the folder";

    ASSERT_TRUE(stick.stopAnswering(onStick)) << "the stick still answers";
    const Asked stopped = saveSlices("a slice export on a stopped stick", HangGuard::fewDeadlinesLimit);
    ASSERT_EQ(stopped.alerts.size(), 1u);
    EXPECT_EQ(stopped.alerts[0].text.toStdString(), "The disk of the folder “stick” does not answer.");
    // A second of patience, on a busy machine.
    EXPECT_LT(stopped.took, 5000);
    // A window held for that second would run one tick at most.
    EXPECT_GE(stopped.ticksBefore, 3) << "the timer did not tick while the export waited";
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";
}

} // namespace
} // namespace zorv
