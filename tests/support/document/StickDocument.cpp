/*
 * Gives tests a document that lives on a stick whose answers can be held back, and measures what
 * saving its slices does to the main thread meanwhile. A test writes a WAV file there and opens it
 * through the controller, switches the slicer on, then exports, getting back the alerts shown, the
 * time taken and whether the main loop kept turning.
 */
#include "support/document/StickDocument.h"

#include "support/TickWhileHeld.h"
#include "support/MainLoop.h"

#include <QElapsedTimer>
#include <QTimer>

#include <fstream>
#include <optional>
#include <string>

namespace zorv::test {

void StickDocument::SetUp()
{
    if (stick.whyNot())
        GTEST_SKIP() << *stick.whyNot();
}

// GoogleTest calls this after a skipped or failed test too, so a stick left held by a failed
// assertion is still resumed.
void StickDocument::TearDown() { stick.resume(); }

void StickDocument::writeWav(const std::filesystem::path& file, const AudioEditorBuffer& buffer)
{
    const ByteString bytes = AudioFileCodec::encodeWAV(buffer, pcm16);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::shared_ptr<AudioDocument> StickDocument::open(const std::filesystem::path& file)
{
    std::shared_ptr<AudioDocument> opened;
    bool done = false;
    // The answer comes through a callback, so the main loop is run until it sets done; a null
    // document still counts as an answer.
    controller.openDocument(file, [&](std::shared_ptr<AudioDocument> document, std::optional<std::string>) {
        opened = std::move(document);
        done = true;
    });
    EXPECT_TRUE(runMainLoopUntil([&] { return done; })) << file << " did not open";
    if (opened)
        static_cast<FakeWindow*>(opened->window())->parent = &shown;
    return opened;
}

std::shared_ptr<AudioDocument> StickDocument::openTake()
{
    writeWav(onStick, rampBuffer(4410, 1, 44100));
    return open(onStick);
}

void StickDocument::prepareSlices(AudioDocument& document)
{
    AudioEditorModel& model = document.model();
    model.sliceMode.set(AudioEditorSlicer::Mode::grid);
    model.toggleSlicer();
    model.sliceDivisions.set(2);
    model.slicesName.set("take");
    ASSERT_TRUE(document.isEnabled(EditorCommand::saveSlices));
}

StickDocument::SliceExport StickDocument::exportSlices(AudioDocument& document, const QString& button,
    const char* what, std::chrono::seconds limit)
{
    SliceExport result;
    bool asked = false;
    const DialogRunner answer = answeringAlerts(button, result.alerts);
    const DialogRunner before = document.runDialog;
    // Noting the dialog before answering it stops the ticks from counting: an alert's own event
    // loop would let the timer fire even if the export had blocked the main thread.
    document.runDialog = [&](QDialog& dialog) {
        asked = true;
        return answer(dialog);
    };
    const TickWhileHeld tick([&] { return !asked; });
    QElapsedTimer elapsed;
    elapsed.start();
    {
        // The guard covers the export alone and is gone before the results are read.
        const HangGuard guard = guardFor(what, limit);
        document.perform(EditorCommand::saveSlices);
    }
    result.took = elapsed.elapsed();
    result.tickedWhileHeld = tick.ticked();
    // What answered the alerts goes with this call.
    document.runDialog = before;
    return result;
}

HangGuard StickDocument::guardFor(const char* what, std::chrono::seconds limit)
{
    return HangGuard(what, limit, [this] { stick.tearDown(); });
}

} // namespace zorv::test
