// Command dispatch and enabling: the table, the beep for a disabled command,
// the dialog closed first, enabling edge cases, menu items and dialog keys.
#include "DocumentTestSupport.h"

#include "app/document/CommandMenuItem.h"
#include "app/document/DocumentCommandTable.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/system/Beep.h"
#include "settings/Preferences.h"
#include "settings/PreferencesModel.h"

#include "app/saving/SavePanelFields.h"
#include "support/SettingLanded.h"

#include <QAction>
#include <QFileDialog>
#include <QWidget>

#include <gtest/gtest.h>

using namespace zorv;
using namespace zorv::test;

namespace {

using E = EditorCommand;
using Dialog = AudioEditorModel::Dialog;

// Each test starts from a saved mono document of 44100 frames, named take.wav in the test folder,
// with a recording player and a fake window standing in for the real ones.
class DocumentCommands : public testing::Test {
protected:
    // The clipboard is static and outlives a document, so it is emptied before and after each
    // test. Otherwise whether Paste is enabled would depend on which test ran earlier.
    void SetUp() override
    {
        AudioEditorModel::clipboard.clear();
        document = openedDocument(player, folder, rampBuffer(44100, 1, 44100), &windows);
    }
    void TearDown() override { AudioEditorModel::clipboard.clear(); }
    AudioEditorModel& model() { return document->model(); }
    // The counter keeps running, so tests compare it with a reading taken just before the command
    // instead of expecting a fixed value.
    std::uint64_t beeps() const { return platform::beepCount(); }

    RecordingPlayer player;
    TestFolder folder;
    FakeWindows windows;
    // Declared last so that it is released first: members are destroyed in reverse order, and the
    // document was opened with the player, folder and windows above.
    std::shared_ptr<AudioDocument> document;
};

TEST(DocumentCommandTable, HoldsEveryCommandOnceInDeclarationOrder)
{
    const auto& entries = DocumentCommandTable::entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Comparing by position checks membership and order together: two swapped rows fail at
        // both of their indexes, which the message prints.
        EXPECT_EQ(entries[i].command, EditorCommand::allCases()[i]) << i;
        EXPECT_NE(entries[i].enabled, nullptr);
        EXPECT_NE(entries[i].action, nullptr);
    }
}

TEST_F(DocumentCommands, TheSaveCommandsWriteWithoutABeep)
{
    QWidget shown;
    windows.last->parent = &shown;
    std::vector<QString> panels;
    // Answers each dialog in place of a user and accepts it. A dialog that is not a file panel
    // counts as a failure and is rejected, so an unexpected alert cannot pass as a successful
    // save.
    document->runDialog = [&](QDialog& dialog) {
        auto* panel = qobject_cast<QFileDialog*>(&dialog);
        if (!panel) {
            ADD_FAILURE() << "an alert was shown";
            return int(QDialog::Rejected);
        }
        panels.push_back(panel->windowTitle());
        // Only Save As gets a new name. Save Selection keeps the name the panel proposes, which is
        // how the test sees "take selection.wav" derived from take.wav.
        if (panel->windowTitle() == QStringLiteral("Save As"))
            SavePanelFields::setName(*panel, QStringLiteral("copy.wav"));
        return int(QDialog::Accepted);
    };
    const auto original = folder.path("take.wav");
    // Silencing part of the ramp makes the buffer differ from the file, so the comparison after
    // Save proves that something was written. The selection stays in place and later gives Save
    // Selection its 100 frames.
    model().select({0, 100});
    model().silence();
    const auto before = beeps();

    document->perform(E::save);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(AudioDocument::readContents(original).buffer, model().buffer.peek());
    document->perform(E::saveSelection);
    EXPECT_EQ(AudioDocument::readContents(folder.path("take selection.wav")).buffer.frameCount(), 100);
    document->perform(E::saveAs);
    // Save As also moves the document to the new file, whereas Save Selection before it only wrote
    // a separate one.
    EXPECT_EQ(document->fileURL(), folder.path("copy.wav"));
    EXPECT_EQ(AudioDocument::readContents(folder.path("copy.wav")).buffer, model().buffer.peek());

    EXPECT_EQ(beeps(), before);
    // Save contributes no entry, because a document that already has a file is written without
    // asking. The other two appear in the order they were performed.
    EXPECT_EQ(panels, (std::vector<QString>{QStringLiteral("Save Selection As"), QStringLiteral("Save As")}));
}

TEST_F(DocumentCommands, ADisabledCommandBeepsAndLeavesTheDialogOpen)
{
    model().openGainDialog();
    ASSERT_EQ(model().dialog.peek(), Dialog::gain);
    const auto before = beeps();
    document->perform(E::fadeIn); // no selection
    // The enabled check has to come before the dialog is closed. If the dialog closed first, a
    // refused command would still discard what the user had entered there.
    EXPECT_EQ(beeps(), before + 1);
    EXPECT_EQ(model().dialog.peek(), Dialog::gain);
    // An empty undo stack shows that the fade did not run in addition to the beep.
    EXPECT_TRUE(model().undoStack.peek().empty());
}

TEST_F(DocumentCommands, AnEnabledCommandClosesTheDialogWithoutApplyingThenRuns)
{
    model().openGainDialog();
    // A pending gain of 6 dB would change the samples if closing the dialog applied it, so the
    // unchanged buffer below proves that the value was dropped.
    model().gainDb.set(6);
    const AudioEditorBuffer before = model().buffer.peek();
    document->perform(E::selectAll);
    EXPECT_EQ(model().dialog.peek(), std::nullopt);
    // The end of a range is exclusive: 0 to 44100 covers all 44100 frames.
    EXPECT_EQ(model().selection.peek(), (FrameRange{0, 44100}));
    EXPECT_EQ(model().buffer.peek(), before);
}

TEST_F(DocumentCommands, EditCommandsReachTheModel)
{
    document->perform(E::selectAll);
    document->perform(E::copy);
    EXPECT_FALSE(AudioEditorModel::clipboard.isEmpty());
    model().select({0, 1000});
    // The trailing underscore is there because delete is a C++ keyword. Removing 1000 of 44100
    // frames leaves 43100, the count that Redo must bring back after Undo restores the full
    // length.
    document->perform(E::delete_);
    EXPECT_EQ(model().frameCount(), 43100);
    document->perform(E::undo);
    EXPECT_EQ(model().frameCount(), 44100);
    document->perform(E::redo);
    EXPECT_EQ(model().frameCount(), 43100);
    document->perform(E::goToEnd);
    // The end position is one past the last frame, so the cursor equals the frame count.
    EXPECT_EQ(model().cursorFrame.peek(), 43100);
    document->perform(E::stereo);
    EXPECT_EQ(model().buffer.peek().channels, 2);
}

TEST_F(DocumentCommands, ZoomCommandsAndTheirLimits)
{
    // A fresh document is at zoom 1, the lower limit, so there is nothing to zoom out to.
    EXPECT_FALSE(document->isEnabled(E::zoomOut));
    document->perform(E::zoomIn);
    EXPECT_EQ(model().zoom.peek(), 2);
    EXPECT_TRUE(document->isEnabled(E::zoomOut));
    document->perform(E::zoomOut);
    EXPECT_EQ(model().zoom.peek(), 1);

    // Setting the value directly reaches the limits without stepping there. At 36 only zooming in
    // is blocked, at -12 zooming out is, and at 0 Reset has nothing to do.
    model().verticalZoomDb.set(36);
    EXPECT_FALSE(document->isEnabled(E::verticalZoomIn));
    EXPECT_TRUE(document->isEnabled(E::verticalZoomOut));
    model().verticalZoomDb.set(-12);
    EXPECT_FALSE(document->isEnabled(E::verticalZoomOut));
    document->perform(E::verticalZoomReset);
    EXPECT_EQ(model().verticalZoomDb.peek(), 0);
    EXPECT_FALSE(document->isEnabled(E::verticalZoomReset));
}

TEST_F(DocumentCommands, EnablingFollowsTheDocumentsState)
{
    RecordingPlayer otherPlayer;
    auto empty = AudioDocument::create(otherPlayer, folder.defaults());
    // With a filled clipboard, Paste can only be disabled by the empty document. The opened
    // document, sharing the same clipboard, has it enabled.
    AudioEditorModel::clipboard.set(rampBuffer(10, 1, 44100));
    // An empty document: reset vertical zoom is the only view command without audio.
    empty->model().verticalZoomDb.set(3);
    EXPECT_TRUE(empty->isEnabled(E::verticalZoomReset));
    EXPECT_FALSE(empty->isEnabled(E::paste));
    EXPECT_FALSE(empty->isEnabled(E::playStop));
    EXPECT_FALSE(empty->isEnabled(E::saveAs)); // no contents
    EXPECT_FALSE(empty->isEnabled(E::stereo));
    EXPECT_TRUE(empty->isEnabled(E::open));
    EXPECT_TRUE(document->isEnabled(E::paste));

    // Mono and stereo.
    EXPECT_FALSE(document->isEnabled(E::mono));
    EXPECT_TRUE(document->isEnabled(E::stereo));
    // Converting changes the channel count from 1 to 2, which swaps the two commands: the one
    // matching the current layout is the disabled one.
    document->perform(E::stereo);
    EXPECT_TRUE(document->isEnabled(E::mono));
    EXPECT_FALSE(document->isEnabled(E::stereo));

    // A sheet on the window disables Save As and Save Selection.
    model().select({0, 10});
    EXPECT_TRUE(document->isEnabled(E::saveAs));
    EXPECT_TRUE(document->isEnabled(E::saveSelection));
    // The selection and contents stay as they were, so the sheet alone accounts for both commands
    // turning off.
    windows.last->sheet = true;
    EXPECT_FALSE(document->isEnabled(E::saveAs));
    EXPECT_FALSE(document->isEnabled(E::saveSelection));

    // Loop editing commands need the mode.
    EXPECT_FALSE(document->isEnabled(E::findLoop));
    EXPECT_FALSE(document->isEnabled(E::playLoopJoint));
    model().toggleEditLoop();
    EXPECT_TRUE(document->isEnabled(E::playLoopJoint));
    // The mode is not enough for the crossfade. It becomes available once loop points and a
    // crossfade step are set as well.
    EXPECT_FALSE(document->isEnabled(E::applyLoopCrossfade));
    model().loopPoints.set(FrameRange{4410, 20000});
    model().loopCrossfadeStep.set(6);
    EXPECT_TRUE(document->isEnabled(E::applyLoopCrossfade));

    // Neither the slicer nor the spectral mode has been turned on in this document, so their
    // commands stay disabled.
    EXPECT_FALSE(document->isEnabled(E::playSliceUnderMouse));
    EXPECT_FALSE(document->isEnabled(E::spectralSwapBrush));
}

// The commands of a range: some need a selection, the others work on the
// whole file without one.
TEST_F(DocumentCommands, RangeCommandsNeedASelectionOrWorkOnTheWholeFile)
{
    const struct {
        EditorCommand command;
        bool withoutSelection;
    } cases[] = {
        {E::copy, false}, {E::selectNone, false}, {E::fadeIn, false}, {E::fadeOut, false}, {E::silence, false},
        {E::trim, false}, {E::zoomSelection, false}, {E::gain, true}, {E::normalize, true}, {E::reverse, true},
        {E::timeStretch, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command.rawValue()));
        // The previous row left a selection behind, so it is cleared before each check. Commands
        // are only queried here, never performed, which keeps the audio the same for all rows.
        model().selectNone();
        EXPECT_EQ(document->isEnabled(c.command), c.withoutSelection);
        model().select({0, 10});
        EXPECT_TRUE(document->isEnabled(c.command));
    }
}

TEST_F(DocumentCommands, RevertAndSaveSlicesNeedAFile)
{
    // Brings a document to a state where only the file can make a difference: edited, with a named
    // set of slices ready to save. A failed ASSERT leaves this lambda only, and the test carries
    // on after it.
    const auto prepare = [](AudioDocument& d) {
        d.model().select({0, 100});
        d.model().silence();
        // The edit was made on the model directly, so the edited state is brought up to date by
        // hand before it is asserted.
        d.updateEditedState();
        d.model().sliceMode.set(AudioEditorSlicer::Mode::grid);
        d.model().toggleSlicer();
        d.model().slicesName.set("beat");
        ASSERT_TRUE(d.isDocumentEdited());
        ASSERT_TRUE(d.model().canSaveSlices());
    };
    prepare(*document);
    EXPECT_TRUE(document->isEnabled(E::revert));
    EXPECT_TRUE(document->isEnabled(E::saveSlices));

    RecordingPlayer otherPlayer;
    auto untitled = AudioDocument::create(otherPlayer, folder.defaults());
    // Loads the same ramp without a file, so the two documents differ in that respect when
    // prepared alike.
    untitled->model().load(rampBuffer(44100, 1, 44100), {}, std::nullopt, std::nullopt, 0);
    prepare(*untitled);
    EXPECT_FALSE(untitled->isEnabled(E::revert));
    EXPECT_FALSE(untitled->isEnabled(E::saveSlices));
}

TEST_F(DocumentCommands, PlayStopAndThePlayJointCommandGoThroughTheModelsCallbacks)
{
    document->perform(E::playStop);
    EXPECT_TRUE(document->ownPlaybackRunning());
    // The title follows playback: the same command reads Stop while this document plays and Play
    // once it has stopped.
    EXPECT_EQ(document->menuDecoration(E::playStop).title, "Stop");
    document->perform(E::playStop);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(document->menuDecoration(E::playStop).title, "Play");

    model().toggleEditLoop();
    model().loopPoints.set(FrameRange{0, 30000});
    document->perform(E::playLoopJoint);
    // The recorder keeps the play requests in order, so the last entry is the one made by this
    // command, and it covers the whole loop.
    EXPECT_EQ(player.plays.back().range, (FrameRange{0, 30000}));
}

TEST_F(DocumentCommands, ModeCommandsEndTextEditingAndCarryCheckMarks)
{
    const struct {
        E command;
        // A reference to the model's own flag, so each check reads the live value and not a copy
        // taken when the table was built.
        platform::Observable<bool>& flag;
    } modes[] = {{E::slicer, model().slicerEnabled}, {E::editLoop, model().editLoopEnabled},
                 {E::spectral, model().spectralEnabled}, {E::loop, model().loopEnabled}, {E::eq, model().eqEnabled}};
    for (const auto& mode : modes) {
        // The mark is optional, and an empty optional does not equal false. The comparison
        // therefore also requires that a mode command has a mark at all.
        EXPECT_EQ(document->menuDecoration(mode.command).checked, false) << mode.command.rawValue();
        document->perform(mode.command);
        EXPECT_TRUE(mode.flag.peek()) << mode.command.rawValue();
        EXPECT_EQ(document->menuDecoration(mode.command).checked, true) << mode.command.rawValue();
        // Switches the mode off again so that the next one starts without it.
        document->perform(mode.command);
    }
    // Five modes performed twice make ten calls, yet text editing ends six times, so some of these
    // commands leave a text field alone.
    EXPECT_EQ(windows.last->textEditingEnded, 6);
    // Undo is not a toggle and keeps its fixed title, so both values are absent, which is
    // different from an unchecked mark.
    EXPECT_FALSE(document->menuDecoration(E::undo).checked.has_value());
    EXPECT_FALSE(document->menuDecoration(E::undo).title.has_value());
}

TEST_F(DocumentCommands, FollowPlayheadFlipsThePreferenceAtOnce)
{
    const bool before = Preferences::followPlayhead();
    document->perform(E::followPlayhead);
    EXPECT_EQ(Preferences::followPlayhead(), !before);
    EXPECT_EQ(document->menuDecoration(E::followPlayhead).checked, !before);
    // The second flip also puts the preference back, since it is not part of the document and
    // would carry over into other tests.
    document->perform(E::followPlayhead);
    EXPECT_EQ(Preferences::followPlayhead(), before);
}

// Another editor on the same settings turns Follows Playhead over; once this
// editor's settings have taken its change (at this editor's next write of
// any setting), the command flips the value shown, not one read earlier.
TEST_F(DocumentCommands, FollowPlayheadFlipsWhatAnotherEditorLastStored)
{
    platform::UserDefaults& mine = platform::UserDefaults::standard();
    const bool before = Preferences::followPlayhead();
    // Two flips leave the value unchanged but make the command use the preference once before the
    // other editor writes it, so a value remembered from here would show up below.
    document->perform(E::followPlayhead);
    document->perform(E::followPlayhead);
    ASSERT_EQ(Preferences::followPlayhead(), before);

    test::setAndLand(mine.path(), Preferences::followPlayheadKey, !before);
    // An unrelated setting is written and removed again, purely to cause the write at which the
    // other editor's change is taken in.
    mine.set("another_setting", true);
    mine.remove("another_setting");
    ASSERT_TRUE(mine.flush());
    ASSERT_EQ(Preferences::followPlayhead(), !before) << "this editor's settings took the other's change";
    EXPECT_EQ(document->menuDecoration(E::followPlayhead).checked, !before);

    // If the value was false, the other editor stored true and this flip must give false. Flipping
    // the earlier false would give true and fail.
    document->perform(E::followPlayhead);
    EXPECT_EQ(Preferences::followPlayhead(), before);
    EXPECT_EQ(document->menuDecoration(E::followPlayhead).checked, before);
    ASSERT_TRUE(mine.flush());
    // A second settings object on the same path reads what the flush stored, not what the first
    // one holds in memory.
    EXPECT_EQ(Preferences::followPlayhead(platform::UserDefaults(mine.path())), before) << "as stored";
}

TEST_F(DocumentCommands, SwapBrushAndCloseAndOpen)
{
    // Swapping the brush is disabled outside the spectral mode, so the mode is turned on first.
    model().toggleSpectral();
    document->perform(E::spectralSwapBrush);
    EXPECT_EQ(model().spectralBrush.peek(), AudioEditorSpectral::Brush::accentuate);
    document->perform(E::spectralSwapBrush);
    EXPECT_EQ(model().spectralBrush.peek(), AudioEditorSpectral::Brush::attenuate);

    document->perform(E::close);
    // The fake window only counts the request, which leaves the document usable for the Open
    // command below.
    EXPECT_EQ(windows.last->closes, 1);
    int panels = 0;
    document->onOpenPanel = [&] { ++panels; };
    document->perform(E::open);
    EXPECT_EQ(panels, 1);
}

TEST_F(DocumentCommands, MenuItemsNamingNoCommandAreLeftToTheirOwner)
{
    QAction plain;
    plain.setData(QStringLiteral("selectAll")); // not marked as a command item
    // The result has three outcomes: nothing when the item names no known command, otherwise true
    // or false for whether that command is enabled.
    EXPECT_EQ(CommandMenuItem::validate(*document, plain), std::nullopt);
    QAction unknown;
    CommandMenuItem::mark(unknown, "noSuchCommand");
    EXPECT_EQ(CommandMenuItem::validate(*document, unknown), std::nullopt);

    QAction play;
    CommandMenuItem::mark(play, "playStop");
    EXPECT_EQ(CommandMenuItem::validate(*document, play), true);
    EXPECT_EQ(play.text(), QStringLiteral("Play"));
    QAction copy;
    CommandMenuItem::mark(copy, "copy");
    // Copy is a known command but nothing is selected, so the answer is false and not empty.
    EXPECT_EQ(CommandMenuItem::validate(*document, copy), false);
    QAction loop;
    CommandMenuItem::mark(loop, "loop");
    CommandMenuItem::perform(*document, loop);
    EXPECT_EQ(CommandMenuItem::validate(*document, loop), true);
    // A QAction can only be checked when it is checkable, and the test never makes it so; the menu
    // item helpers have to.
    EXPECT_TRUE(loop.isChecked());

    const auto before = model().loopEnabled.peek();
    document->performEditorCommand("noSuchCommand");
    EXPECT_EQ(model().loopEnabled.peek(), before);
}

// ---- Dialog keys ----------------------------------------------------------

struct KeyCase {
    // Becomes the suffix of the test name, so it must be unique and made of letters and digits
    // only.
    const char* name;
    Dialog dialog;
    Shortcut key;
    const char* characters;
    bool fieldFocused;
    // True when the dialog handling takes the key, even just to swallow it. False passes it on,
    // for instance to the focused text field.
    bool consumed;
    bool stillOpen;
};

class DialogKeys : public DocumentCommands, public testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeys, AreRoutedByDialogKindAndFocus)
{
    const KeyCase& c = GetParam();
    switch (c.dialog) {
    case Dialog::gain: model().openGainDialog(); break;
    case Dialog::normalize: model().openNormalizeDialog(); break;
    // The mono dialog does not open for mono audio, so the document is converted to stereo first.
    case Dialog::mono: document->perform(E::stereo); model().openMonoDialog(); break;
    case Dialog::timeStretch: model().openStretchDialog(); break;
    }
    // Without an open dialog the expected routing would mean nothing, so the test stops here if
    // opening failed.
    ASSERT_EQ(model().dialog.peek(), c.dialog);
    EXPECT_EQ(document->handleDialogKey(c.key, c.characters, c.fieldFocused), c.consumed);
    EXPECT_EQ(model().dialog.peek().has_value(), c.stillOpen);
}

constexpr auto shift = Shortcut::shift;
constexpr auto ctrl = Shortcut::ctrl;

// The rows contrast focus and dialog kind. With a focused field, Ctrl+C and a plain 5 go to the
// field while Ctrl+B is swallowed; without one, even an unused key is taken so that it cannot
// trigger a command behind the dialog.
INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeys,
    testing::Values(KeyCase{"escapeCancels", Dialog::gain, {"escape", 0}, "", false, true, false},
                    KeyCase{"upNudges", Dialog::gain, {"up", 0}, "", false, true, true},
                    KeyCase{"letterSwallowedByStepDialog", Dialog::mono, {"q", 0}, "q", false, true, true},
                    KeyCase{"rightStepsMono", Dialog::mono, {"right", 0}, "", false, true, true},
                    KeyCase{"commandKeySwallowedWithoutField", Dialog::gain, {"b", ctrl}, "b", false, true, true},
                    KeyCase{"copyGoesToTheField", Dialog::normalize, {"c", ctrl}, "c", true, false, true},
                    KeyCase{"otherCommandKeySwallowed", Dialog::normalize, {"b", ctrl}, "b", true, true, true},
                    KeyCase{"plainKeyGoesToTheField", Dialog::normalize, {"5", 0}, "5", true, false, true},
                    KeyCase{"shiftUpInStretch", Dialog::timeStretch, {"up", shift}, "", false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentCommands, DialogKeysStepTypeAndConfirm)
{
    model().openGainDialog();
    model().dialogText.set("0");
    // Up adds 1 and Shift+Up adds 10: 0 becomes +1, then +11, and Down brings it to +10. Results
    // carry an explicit plus sign.
    EXPECT_TRUE(document->handleDialogKey({"up", 0}, "", false));
    EXPECT_EQ(model().dialogText.peek(), "+1");
    EXPECT_TRUE(document->handleDialogKey({"up", shift}, "", false));
    EXPECT_EQ(model().dialogText.peek(), "+11");
    EXPECT_TRUE(document->handleDialogKey({"down", 0}, "", false));
    EXPECT_EQ(model().dialogText.peek(), "+10");
    // Left and right are text keys in a text dialog: typed ahead, never stepped.
    document->handleDialogKey({"right", 0}, "", false);
    // A step to the right would have turned +10 into +11, so this value is the one to exclude.
    EXPECT_NE(model().dialogText.peek(), "+11");
    // Cleared so that the digits typed next stand alone and do not extend the earlier number.
    model().dialogText.set("");

    EXPECT_TRUE(document->handleDialogKey({"3", 0}, "3", false));
    EXPECT_EQ(model().dialogText.peek(), "3");
    EXPECT_TRUE(document->handleDialogKey({"delete", 0}, "\x7f", false));
    EXPECT_EQ(model().dialogText.peek(), "");
    EXPECT_TRUE(document->handleDialogKey({"2", 0}, "2", false));
    const AudioEditorBuffer before = model().buffer.peek();
    EXPECT_TRUE(document->handleDialogKey({"return", 0}, "\r", false));
    EXPECT_EQ(model().dialog.peek(), std::nullopt);
    // The typed 2 is a gain that changes the samples, so Return has applied the value as well as
    // closed the dialog.
    EXPECT_NE(model().buffer.peek(), before);
}

TEST_F(DocumentCommands, ThePlayShortcutInADialogPlaysAndKeepsItOpen)
{
    model().openMonoDialog(); // not open for mono audio
    model().openGainDialog();
    EXPECT_TRUE(document->handleDialogKey({"space", 0}, " ", false));
    EXPECT_TRUE(document->ownPlaybackRunning());
    EXPECT_EQ(model().dialog.peek(), Dialog::gain);
    EXPECT_TRUE(document->handleDialogKey({"space", 0}, " ", false));
    EXPECT_FALSE(player.isPlaying());
    // Fails only if the key is taken and the dialog is gone afterwards. The call is a third press
    // of Space, not just a query.
    EXPECT_FALSE(document->handleDialogKey({"space", 0}, " ", false) && !model().dialog.peek());

    model().dialog.set(std::nullopt);
    // With no dialog open the same key is not handled here and is left to the normal shortcuts.
    EXPECT_FALSE(document->handleDialogKey({"space", 0}, " ", false));
}

} // namespace
