/*
 * Runs the shortcut recorder against a real store on a sandboxed settings file. Recording takes
 * two steps: setting the command to record, then capturing a shortcut, which ends the recording,
 * gives the shortcut to that command and may take it from another. The tests follow the result
 * through the store, the notice, the saved JSON and the posted notifications.
 */
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutStore.h"

#include "SettingsTestSupport.h"

#include "platform/observation/Observation.h"

#include <gtest/gtest.h>

using namespace zorv;

namespace {

constexpr std::uint64_t C = Shortcut::ctrl;
using Cmd = EditorCommand;

class ShortcutRecorderTest : public ::testing::Test {
protected:
    // Starts over as a new launch would, from the given JSON. It has to be stored before the new
    // store is made, because that is where the store gets its shortcuts.
    void launchWith(std::string_view storedJson)
    {
        sandbox.setBytes("shortcuts", storedJson);
        // The recorder was made on the store about to be replaced, so it goes first and never
        // outlives it.
        recorder.reset();
        store = std::make_unique<ShortcutStore>(sandbox.defaults(), sandbox.notifications());
        recorder = std::make_unique<ShortcutRecorder>(*store);
    }

    // Members are made in this order and destroyed in reverse, so the sandbox outlives the counter
    // and the store, and the store outlives the recorder.
    test::SettingsSandbox sandbox;
    test::PostCounter posts{sandbox.notifications(), "ZorvShortcutsDidChange"};
    std::unique_ptr<ShortcutStore> store = std::make_unique<ShortcutStore>(sandbox.defaults(), sandbox.notifications());
    std::unique_ptr<ShortcutRecorder> recorder = std::make_unique<ShortcutRecorder>(*store);
};

} // namespace

TEST_F(ShortcutRecorderTest, RecordingAShortcutInUseTakesItAwayWithANotice)
{
    recorder->recording.set(Cmd::revert);
    recorder->capture({"s", C});

    EXPECT_EQ(recorder->recording.peek(), std::nullopt);
    EXPECT_EQ(store->shortcut(Cmd::revert), (Shortcut{"s", C}));
    EXPECT_EQ(store->shortcut(Cmd::save), std::nullopt);
    EXPECT_EQ(recorder->notice.peek(), "Ctrl+S was used by \u201CSave\u201D, which now has no shortcut.");
    // The entry for save has no key, which records that its default was taken away; leaving the
    // entry out would bring Ctrl+S back. The modifiers of revert are the stored form of Ctrl.
    EXPECT_EQ(sandbox.bytesText("shortcuts"), R"({"revert":{"key":"s","modifiers":1048576},"save":{"modifiers":0}})");
    // Two commands changed, yet listeners hear of it once.
    ASSERT_EQ(posts.objects.size(), 1u);
    EXPECT_EQ(posts.objects[0], store.get());
}

TEST_F(ShortcutRecorderTest, RecordingAFreeShortcutClearsTheNotice)
{
    recorder->notice.set("an earlier notice");
    recorder->recording.set(Cmd::stereo);
    recorder->capture({"k", C});
    EXPECT_EQ(recorder->recording.peek(), std::nullopt);
    EXPECT_EQ(store->shortcut(Cmd::stereo), (Shortcut{"k", C}));
    EXPECT_EQ(recorder->notice.peek(), std::nullopt);
    EXPECT_EQ(posts.objects.size(), 1u);
}

TEST_F(ShortcutRecorderTest, RecordingTheCommandsOwnShortcutChangesNothingButStillSaves)
{
    recorder->notice.set("an earlier notice");
    recorder->recording.set(Cmd::save);
    recorder->capture({"s", C});
    EXPECT_TRUE(store->overrides().empty());
    EXPECT_EQ(recorder->notice.peek(), std::nullopt);
    EXPECT_EQ(sandbox.bytesText("shortcuts"), "{}");
    EXPECT_EQ(posts.objects.size(), 1u);
}

TEST_F(ShortcutRecorderTest, CaptureWithoutRecordingIsIgnored)
{
    recorder->capture({"s", C});
    EXPECT_TRUE(store->overrides().empty());
    EXPECT_TRUE(posts.objects.empty());
    EXPECT_EQ(sandbox.bytesText("shortcuts"), "<none>");
}

TEST_F(ShortcutRecorderTest, OnlyTheFirstHolderInDeclarationOrderLosesTheShortcut)
{
    // Two holders of one shortcut exist only through an edited settings file.
    launchWith(R"({"undo":{"key":"q","modifiers":0},"redo":{"key":"q","modifiers":0}})");
    recorder->recording.set(Cmd::open);
    recorder->capture({"q", 0});
    EXPECT_EQ(store->shortcut(Cmd::undo), std::nullopt);
    // Undo is declared before redo and is the one to lose Q. Redo keeps it, so open and redo now
    // share the shortcut.
    EXPECT_EQ(store->shortcut(Cmd::redo), (Shortcut{"q", 0}));
    EXPECT_EQ(store->shortcut(Cmd::open), (Shortcut{"q", 0}));
    EXPECT_EQ(recorder->notice.peek(), "Q was used by \u201CUndo\u201D, which now has no shortcut.");

    // When the recording command is the first holder, nobody loses anything.
    launchWith(R"({"revert":{"key":"k","modifiers":0},"close":{"key":"k","modifiers":0}})");
    recorder->recording.set(Cmd::revert);
    recorder->capture({"k", 0});
    // Revert is declared before close, so the first holder found is the recording command itself
    // and the two go on sharing K.
    EXPECT_EQ(store->shortcut(Cmd::close), (Shortcut{"k", 0}));
    EXPECT_EQ(recorder->notice.peek(), std::nullopt);
}

// The reset button of the Shortcuts pane gives a command its default back
// by the same rule.
TEST_F(ShortcutRecorderTest, GivingADefaultBackTakesItFromItsNewHolder)
{
    recorder->recording.set(Cmd::revert);
    recorder->capture({"s", C});
    // give needs no recording in progress. The capture left an override on both commands, and this
    // call removes both: save returns to Ctrl+S and revert to having none.
    recorder->give(*Cmd(Cmd::save).defaultShortcut(), Cmd::save);
    EXPECT_FALSE(store->isCustom(Cmd::save));
    EXPECT_EQ(store->shortcut(Cmd::revert), std::nullopt);
    EXPECT_TRUE(store->overrides().empty()) << "both are back at their defaults";
    EXPECT_EQ(recorder->notice.peek(), "Ctrl+S was used by \u201CRevert to Saved\u201D, which now has no shortcut.");
    EXPECT_EQ(posts.objects.size(), 2u);
}

TEST_F(ShortcutRecorderTest, RecordingEndsBeforeTheShortcutsChange)
{
    recorder->recording.set(Cmd::revert);
    // The outer optional tells whether the callback ran, the inner one what was being recorded
    // then. With a single optional, a callback that never ran would look like a recording that had
    // ended.
    std::optional<std::optional<EditorCommand>> recordingWhenShortcutsChanged;
    const auto observation = platform::withObservationTracking(
        [&] { (void)store->overrides(); }, [&] { recordingWhenShortcutsChanged = recorder->recording.peek(); });
    recorder->capture({"s", C});
    ASSERT_TRUE(recordingWhenShortcutsChanged.has_value());
    EXPECT_EQ(*recordingWhenShortcutsChanged, std::nullopt);
}

TEST(ShortcutRecorderShared, TheSharedRecorderUsesTheSharedStore)
{
    EXPECT_EQ(&ShortcutRecorder::shared(), &ShortcutRecorder::shared());
    EXPECT_EQ(&ShortcutStore::shared(), &ShortcutStore::shared());
    EXPECT_EQ(ShortcutRecorder::shared().recording.peek(), std::nullopt);
    // This reads the standard defaults and not a sandbox, so it holds only while they store no
    // other shortcut for save.
    EXPECT_EQ(ShortcutStore::shared().shortcut(Cmd::save), (Shortcut{"s", C}));
}
