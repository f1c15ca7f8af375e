/*
 * Checks the menu that waveMenu() builds for a point in the waveform: which items it offers for a
 * given model state, and what triggering them does to that model. The tests set slices, loop
 * points or a selection on a fresh model, ask for a menu at an x position, then compare titles or
 * trigger an item. Because 1,000 frames fill 1,000 points, an x position is also a frame number. A
 * null menu means there is nothing to offer. Some tests change the model after the menu is built,
 * so an item has to cope with state that has moved on.
 */
#include "ui/body/AudioEditorMenuItem.h"
#include "ui/body/AudioEditorWaveMenu.h"

#include "BodyTestSupport.h"
#include "settings/ShortcutStore.h"

#include <gtest/gtest.h>

#include <QMenu>

namespace zorv::ui {
namespace {

// Separators become "--", so one list comparison covers the titles, their order and their
// grouping.
QStringList titles(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions())
        out << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return out;
}

// Matches the whole title and gives null when there is none. Callers dereference the result at
// once, so ask only for a title the menu must contain.
QAction* item(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// A 1,000-frame file in a 1,000-point area.
class WaveMenuTest : public ::testing::Test {
protected:
    void SetUp() override { model.loadSilence(1000); }
    test::BodyModel model;
};

TEST_F(WaveMenuTest, slicerOnInsideTheSelectionAndOnASlice)
{
    model->slicerEnabled.set(true);
    model->slices.set({FrameRange{0, 400}, FrameRange{400, 1000}});
    model->selection.set(FrameRange{100, 300});
    // Frame 200 lies in both the selection 100–300 and the slice 0–400, so both groups of items
    // appear with a separator between them.
    const auto menu = waveMenu(*model, 200, 1000);
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu.get()), (QStringList{"Add slice", "--", "Play slice", "Select slice", "Remove slice"}));
    // Outside the selection and every slice: no menu.
    model->slices.set({FrameRange{0, 100}});
    EXPECT_FALSE(waveMenu(*model, 800, 1000));
}

TEST_F(WaveMenuTest, slicerOffInsideTheLoopOfAFileWithLoopPoints)
{
    model->loopPoints.set(FrameRange{100, 600});
    model->selection.set(FrameRange{200, 300});
    // Frame 250 is inside the selection 200–300 and also inside the loop 100–600.
    const auto menu = waveMenu(*model, 250, 1000);
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu.get()),
              (QStringList{"Set loop markers here", "--", "Select loop", "Remove loop markers"}));
    // After the loop end: the rest of the file.
    const auto after = waveMenu(*model, 800, 1000);
    ASSERT_TRUE(after);
    EXPECT_EQ(titles(after.get()), (QStringList{"Select after loop end", "Remove loop markers"}));
    item(*after, "Select after loop end")->trigger();
    EXPECT_EQ(model->selection.peek(), (FrameRange{600, 1000}));
    // Before the loop start: nothing.
    EXPECT_FALSE(waveMenu(*model, 50, 1000));
}

TEST_F(WaveMenuTest, withoutLoopPointsOnlyTheSelectionOffersALoop)
{
    model->selection.set(FrameRange{200, 300});
    const auto menu = waveMenu(*model, 250, 1000);
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu.get()), QStringList{"Set loop markers here"});
    EXPECT_FALSE(waveMenu(*model, 600, 1000));
    // Set after the menu was built: choosing the item must clear this notice as well as set the
    // loop.
    model->loopFindNotice.set("No loop found");
    item(*menu, "Set loop markers here")->trigger();
    EXPECT_EQ(model->loopPoints.peek(), (FrameRange{200, 300}));
    EXPECT_FALSE(model->loopFindNotice.peek());
}

TEST_F(WaveMenuTest, loopEndingAtTheLastFrameOffersNothingAfterIt)
{
    model->loopPoints.set(FrameRange{100, 1000});
    // Frame 999 is still inside the loop, and the loop ends where the file does, so there is no
    // "Select after loop end".
    const auto menu = waveMenu(*model, 999, 1000);
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu.get()), (QStringList{"Select loop", "Remove loop markers"}));
}

TEST_F(WaveMenuTest, removingLoopMarkersCanBeUndone)
{
    model->loopPoints.set(FrameRange{100, 600});
    const auto menu = waveMenu(*model, 300, 1000);
    ASSERT_TRUE(menu);
    item(*menu, "Remove loop markers")->trigger();
    EXPECT_FALSE(model->loopPoints.peek());
    model->undo();
    EXPECT_EQ(model->loopPoints.peek(), (FrameRange{100, 600}));
    // Chosen again once the loop is gone: nothing, no new undo step.
    const auto steps = model->undoStack.peek().size();
    // The step count was read before this direct change, so the comparison below also relies on
    // set() recording no undo step.
    model->loopPoints.set(std::nullopt);
    item(*menu, "Remove loop markers")->trigger();
    EXPECT_EQ(model->undoStack.peek().size(), steps);
}

TEST_F(WaveMenuTest, sliceItemsActOnTheSliceAndIgnoreAVanishedOne)
{
    model->slicerEnabled.set(true);
    model->slices.set({FrameRange{0, 400}, FrameRange{400, 1000}});
    const auto menu = waveMenu(*model, 500, 1000);
    ASSERT_TRUE(menu);
    item(*menu, "Select slice")->trigger();
    EXPECT_EQ(model->selection.peek(), (FrameRange{400, 1000}));
    model->selection.set(std::nullopt);
    // The menu still refers to the slice 400–1000, which is now gone. Its item must notice that
    // and leave the selection empty.
    model->slices.set({FrameRange{0, 400}});
    item(*menu, "Select slice")->trigger();
    EXPECT_FALSE(model->selection.peek());
}

TEST_F(WaveMenuTest, playSliceShowsTheCurrentShortcut)
{
    model->slicerEnabled.set(true);
    model->slices.set({FrameRange{0, 1000}});
    ShortcutStore& store = ShortcutStore::shared();
    // Kept so that the shared store can be put back as it was. The ASSERT below comes before the
    // store is changed, so an early return leaves nothing to restore.
    const auto original = store.shortcut(EditorCommand::playSliceUnderMouse);
    const auto menu = waveMenu(*model, 500, 1000);
    ASSERT_TRUE(menu);
    const QKeySequence shown = item(*menu, "Play slice")->shortcut();
    EXPECT_EQ(shown, original ? original->keySequence() : QKeySequence());

    store.store(std::nullopt, EditorCommand::playSliceUnderMouse);
    const auto without = waveMenu(*model, 500, 1000);
    EXPECT_TRUE(item(*without, "Play slice")->shortcut().isEmpty());
    store.store(original, EditorCommand::playSliceUnderMouse);
    // Every other item shows none.
    EXPECT_TRUE(item(*without, "Select slice")->shortcut().isEmpty());
}

} // namespace
} // namespace zorv::ui
