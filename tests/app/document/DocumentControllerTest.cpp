// The registry of open documents: opening on a worker with the window made on
// the main thread, one document per file, errors, the current document and closing.
#include "DocumentTestSupport.h"

#include "app/document/DocumentController.h"
#include "platform/threads/Dispatch.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace zorv;
using namespace zorv::test;

namespace {

// What one completion delivered. A failed open also completes, with a null document, so done is
// kept apart from document and is what the waits look at.
struct Opened {
    std::shared_ptr<AudioDocument> document;
    std::optional<std::string> error;
    bool done = false;
    bool onMain = false;
};

class Controller : public testing::Test {
protected:
    // The returned completion holds result by reference, so the Opened passed in must stay alive
    // until the completion has run.
    DocumentController::OpenCompletion into(Opened& result)
    {
        return [&result](std::shared_ptr<AudioDocument> document, std::optional<std::string> error) {
            result = {std::move(document), std::move(error), true, platform::isMainThread()};
        };
    }
    void open(const std::filesystem::path& file, Opened& result)
    {
        controller.openDocument(file, into(result));
        EXPECT_FALSE(result.done) << "the completion ran inside openDocument";
        // The ASSERT leaves only this helper when it fails, so a test goes on to its own checks
        // with done still false.
        ASSERT_TRUE(runMainLoopUntil([&] { return result.done; }));
    }

    RecordingPlayer player;
    TestFolder folder;
    FakeWindows windows;
    // Declared last so that it is destroyed first: the window factory, player and folder it was
    // built from are still there while it goes.
    DocumentController controller{windows.factory(), player, folder.defaults()};
};

TEST_F(Controller, OpensAFileIntoADocumentWithItsWindowOnTheMainThread)
{
    Opened result;
    open(folder.writeWav("a.wav", rampBuffer(2000, 2, 48000)), result);
    ASSERT_TRUE(result.document) << result.error.value_or("");
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(result.onMain);
    EXPECT_EQ(result.document->model().frameCount(), 2000);
    EXPECT_FALSE(result.document->isDocumentEdited());
    ASSERT_EQ(windows.made, 1);
    EXPECT_EQ(result.document->window(), windows.last);
    EXPECT_EQ(controller.documents(), (std::vector<std::shared_ptr<AudioDocument>>{result.document}));
}

TEST_F(Controller, AFileOpenedAgainComesToTheFrontOnce)
{
    const auto file = folder.writeWav("a.wav", rampBuffer(100, 1, 44100));
    Opened first, second, third;
    controller.openDocument(file, into(first));
    // The extra "." makes a different text for the same file, so comparing the paths as written
    // would open it twice. The main loop has not run since the first request, so that one has not
    // completed yet.
    controller.openDocument(folder.path(".") / "a.wav", into(second)); // while the first read runs
    ASSERT_TRUE(runMainLoopUntil([&] { return first.done && second.done; }));
    EXPECT_EQ(first.document, second.document);
    open(file, third);
    EXPECT_EQ(third.document, first.document);
    EXPECT_EQ(controller.documents().size(), 1u);
    EXPECT_EQ(windows.made, 1);
    // Three requests add up to one raise and one window: a request that joins a read still running
    // is not counted as bringing an open document forward.
    EXPECT_EQ(windows.last->raised, 1);
}

TEST_F(Controller, AFileThatCannotBeReadReportsItsMessageAndOpensNothing)
{
    // The file exists but holds no frames, so this takes the route with a fixed message; the
    // missing file below is only asked for some message, whatever its words.
    const auto empty = folder.writeWav("empty.wav", AudioEditorBuffer(SampleVector(), 2, 44100));
    Opened result;
    open(empty, result);
    EXPECT_EQ(result.document, nullptr);
    EXPECT_EQ(result.error, "The file could not be read: the file has no audio.");
    Opened missing;
    open(folder.path("missing.wav"), missing);
    EXPECT_EQ(missing.document, nullptr);
    EXPECT_TRUE(missing.error.has_value());
    EXPECT_TRUE(controller.documents().empty());
    EXPECT_EQ(windows.made, 0);
}

TEST_F(Controller, ClosingForgetsTheDocumentAndStopsItsPlayback)
{
    Opened a, b;
    open(folder.writeWav("a.wav", rampBuffer(100, 1, 44100)), a);
    open(folder.writeWav("b.wav", rampBuffer(100, 1, 44100)), b);
    a.document->startPlayback();
    a.document->model().select({0, 10});
    // The silenced range leaves an unsaved edit, and closeDocument still closes at once without
    // asking.
    a.document->model().silence();

    controller.closeDocument(*a.document);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(a.document->window(), nullptr);
    EXPECT_EQ(controller.documents(), (std::vector<std::shared_ptr<AudioDocument>>{b.document}));
    // The file is still on disk; the lookup is by open documents only, so a later open would have
    // to read it again.
    EXPECT_EQ(controller.documentFor(folder.path("a.wav")), nullptr);
}

TEST_F(Controller, RevertReportsAFailureAndTheOpenCommandReachesThePanel)
{
    Opened a;
    const auto file = folder.writeWav("a.wav", rampBuffer(100, 1, 44100));
    open(file, a);
    // Removing the file leaves revert nothing to read, which is how the failure is made. The
    // optional it returns holds a value only for an error.
    std::filesystem::remove(file);
    EXPECT_TRUE(controller.revertDocumentToSaved(*a.document).has_value());

    int panels = 0;
    controller.onOpenPanel = [&] { ++panels; };
    // The command is given to the document, yet the handler set on the controller has to run,
    // once.
    a.document->perform(EditorCommand::open);
    EXPECT_EQ(panels, 1);
}

TEST(ControllerLifetime, AReadFinishingAfterTheControllerIsGoneIsDropped)
{
    RecordingPlayer player;
    TestFolder folder;
    FakeWindows windows;
    const auto file = folder.writeWav("a.wav", rampBuffer(100000, 2, 44100));
    bool called = false;
    {
        // The inner scope ends the controller before the main loop has had a chance to run, so the
        // completion cannot have been delivered earlier. The captured flag lives outside the scope
        // and outlasts any late call.
        DocumentController controller(windows.factory(), player, folder.defaults());
        controller.openDocument(file, [&](auto, auto) { called = true; });
    }
    // The read has finished and posted its result: let that run.
    platform::waitForBackgroundWork();
    settleEvents();
    EXPECT_FALSE(called);
    EXPECT_EQ(windows.made, 0);
}

} // namespace
