#pragma once

// Documents on a FAT stick through FUSE (FatStick.h), opened by a document
// controller of stand-in windows and player, for the tests of a disk that
// answers slowly or not at all; and their slice export, run watching
// whether the windows went on while a call of the export's waited on the
// stick.

#include "support/AlertAnswers.h"
#include "app/document/DocumentController.h"
#include "app/document/DocumentTestSupport.h"
#include "support/FatStick.h"
#include "support/HangGuard.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace zorv::test {

class StickDocument : public testing::Test {
protected:
    // Skips the test where no stick can be mounted.
    void SetUp() override;
    // Lets the stick answer again, whatever the test left.
    void TearDown() override;

    // Writes `buffer` to `file` as a 16-bit WAV file.
    static void writeWav(const std::filesystem::path& file, const AudioEditorBuffer& buffer);
    // Opens `file` through the controller, its window shown (`shown` the
    // parent of its alerts and panels).
    std::shared_ptr<AudioDocument> open(const std::filesystem::path& file);
    // Writes a tenth of a second of a ramp as the stick's take.wav and opens it.
    std::shared_ptr<AudioDocument> openTake();

    // Sets the document up for Save Slices: a grid of two slices named
    // "take", so that they go to take.slices beside its file.
    static void prepareSlices(AudioDocument& document);

    struct SliceExport {
        // Every alert it showed, each answered with the same button.
        std::vector<AskedAlert> alerts;
        // Whether a timer of the windows' ticked while a call of the
        // export's waited on the stick, before its first alert.
        bool tickedWhileHeld = false;
        // How long it took, in ms.
        qint64 took = 0;
    };
    // Runs Save Slices on `document`, answering `button`; past `limit` the
    // test program ends, saying `what`. A tick that sees a call held on the
    // stick (FuseWait.h) shows by its order, not by how many ticks came,
    // that the windows went on while the disk held the export: a call
    // already held when the export started is not the export's.
    SliceExport exportSlices(AudioDocument& document, const QString& button, const char* what,
        std::chrono::seconds limit = HangGuard::fewDeadlinesLimit);

    // Ends the test program, saying `what` and freeing the stick, where the
    // code it guards waits on the stick past `limit`.
    HangGuard guardFor(const char* what, std::chrono::seconds limit = HangGuard::fewDeadlinesLimit);

    TestFolder folder;
    FatStick stick{folder.path(""), 4096};
    RecordingPlayer player;
    FakeWindows windows;
    DocumentController controller{windows.factory(), player, folder.defaults()};
    QWidget shown;
    const std::filesystem::path onStick = stick.path() / "take.wav";
};

} // namespace zorv::test
