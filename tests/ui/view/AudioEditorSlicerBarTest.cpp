/*
 * Drives the slicer bar through real mouse, wheel and key events and compares the outcome with the
 * model, which holds the slicer's settings. Controls write to the model at once, while the bar
 * follows a model change only after the main loop has run, so tests wait with settles before they
 * look up a field. Changing the mode swaps the bar's items, and a field that the mode does not use
 * is looked up as null. Focus of the name field is shared with the test through a two-way binding.
 */
#include "ui/view/AudioEditorSlicerBar.h"

#include "editor/ModelTestSupport.h"
#include "support/MainLoop.h"
#include "ui/controls/AudioEditorChoiceGroup.h"
#include "ui/controls/AudioEditorSlicerBarLayout.h"
#include "ui/controls/AudioEditorSlicerStatus.h"
#include "ui/controls/AudioEditorSlicesNameField.h"
#include "ui/controls/AudioEditorStepperField.h"
#include "ui/kit/ViewKit.h"
#include "ui/support/ViewTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zorv::ui {
namespace {

using Field = AudioEditorSlicerField;
using Mode = AudioEditorSlicer::Mode;

// A shown bar, wide enough that no item is dropped, over a model with the slicer switched on.
class SlicerBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::useBundledFont());
        model->load(test::rampBuffer(8000), {}, std::nullopt, std::nullopt, 0);
        model->toggleSlicer();
        // The bar reads and writes the focus through this pair of functions, so a test can set
        // focused to move the focus and read it to see what the bar reported.
        const ValueBinding<bool> focus{[this] { return focused.get(); }, [this](bool on) { focused.set(on); }};
        bar = std::make_unique<AudioEditorSlicerBar>(
            *model, AudioEditorSlicerBar::Setup{AudioEditorTheme::standard(), AudioEditorLayout::documentWindow(),
                                                plainHelp(), {}, focus});
        bar->resize(1600, 36);
        bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get(), test::mustHappenWithinMs));
    }

    // Runs the main loop until the condition holds and returns false if it never does in the time
    // allowed, so callers have to check the result.
    bool settles(const std::function<bool()>& done) { return test::runMainLoopUntil(done); }

    // One notch of a plain wheel over the field; whether the field took it.
    static bool notch(AudioEditorStepperField& field, int direction)
    {
        QWheelEvent event(QPointF(5, 5), field.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120 * direction),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // A Qt event starts out accepted. Without this line a field that left the event alone
        // would seem to have taken it.
        event.setAccepted(false);
        QApplication::sendEvent(&field, &event);
        return event.isAccepted();
    }

    // The bar comes last, so it is destroyed before the model and the observable that it and its
    // binding refer to.
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    platform::Observable<bool> focused{false};
    std::unique_ptr<AudioEditorSlicerBar> bar;
};

TEST_F(SlicerBar, EachModeShowsItsOwnItemsAtOnce)
{
    struct Case {
        Mode mode;
        std::vector<Field> shown;
        std::vector<Field> hidden;
        bool divisions;
        std::size_t items; // mode choice, the mode's items, fade, name, button, status
    };
    // The two fades share one item, which makes four items common to the modes after their own.
    // The totals are 9, 7 and 8; as they differ, the count also tells when the bar has been
    // rebuilt for the new mode.
    const std::vector<Case> cases = {
        {Mode::transients, {Field::sensitivity, Field::preRoll, Field::tail, Field::transientLength},
         {Field::threshold, Field::offset}, false, 1 + 4 + 4},
        {Mode::stripSilence, {Field::threshold, Field::minSilence}, {Field::sensitivity, Field::gridLength}, false,
         1 + 2 + 4},
        {Mode::grid, {Field::offset, Field::gridLength}, {Field::minSilence, Field::tail}, true, 1 + 3 + 4},
    };
    for (const Case& c : cases) {
        model->sliceMode.set(c.mode);
        ASSERT_TRUE(settles([&] { return bar->items().size() == c.items; })) << int(c.mode);
        for (Field f : c.shown)
            EXPECT_NE(bar->field(f), nullptr) << int(c.mode) << " " << int(f);
        for (Field f : c.hidden)
            EXPECT_EQ(bar->field(f), nullptr) << int(c.mode) << " " << int(f);
        EXPECT_NE(bar->field(Field::fadeIn), nullptr);
        EXPECT_NE(bar->field(Field::fadeOut), nullptr);
        EXPECT_EQ(bar->divisionChoice() != nullptr, c.divisions);
        EXPECT_EQ(bar->items().back(), bar->status());
        // Gives the new items' layout its turn before asking which of them were dropped.
        QCoreApplication::processEvents();
        for (QWidget* item : bar->items())
            EXPECT_FALSE(bar->barLayout()->isDropped(item)) << int(c.mode);
    }
}

TEST_F(SlicerBar, ClickingAModeSegmentSwapsTheRows)
{
    AudioEditorChoiceGroup* modes = bar->modeChoice();
    // Segment 2 is the grid mode. The model changes within the click, but the division choice
    // appears only once the main loop has run.
    QTest::mouseClick(modes, Qt::LeftButton, Qt::NoModifier, modes->segmentRect(2).center().toPoint());
    EXPECT_EQ(model->sliceMode.get(), Mode::grid);
    ASSERT_TRUE(settles([&] { return bar->divisionChoice() != nullptr; }));
    // Six division segments, 30 points each, the model's count highlighted.
    AudioEditorChoiceGroup* divisions = bar->divisionChoice();
    EXPECT_EQ(divisions->count(), 6);
    EXPECT_EQ(divisions->segmentRect(1).width(), 30);
    QTest::mouseClick(divisions, Qt::LeftButton, Qt::NoModifier, divisions->segmentRect(1).center().toPoint());
    // The second segment stands for four divisions.
    EXPECT_EQ(model->sliceDivisions.get(), 4);
}

TEST_F(SlicerBar, OffsetShowsItsSignAndFieldsStopAtTheirBounds)
{
    model->sliceMode.set(Mode::grid);
    ASSERT_TRUE(settles([&] { return bar->field(Field::offset) != nullptr; }));
    AudioEditorStepperField& offset = *bar->field(Field::offset);
    // The offset moves by 10 a notch: from 0 to 10, then two notches down to −10.
    ASSERT_TRUE(notch(offset, +1));
    EXPECT_EQ(model->sliceGridOffset.get(), 10);
    EXPECT_EQ(slicerFieldInfo(Field::offset).format(10), QStringLiteral("+10 smp"));
    ASSERT_TRUE(notch(offset, -1));
    ASSERT_TRUE(notch(offset, -1));
    EXPECT_EQ(model->sliceGridOffset.get(), -10);
    EXPECT_EQ(slicerFieldInfo(Field::offset).format(0), QStringLiteral("0 smp"));

    // Set close to the bound: a full step would give 10,005, and the field stops at 10,000.
    model->sliceGridOffset.set(9995);
    notch(offset, +1);
    EXPECT_EQ(model->sliceGridOffset.get(), 10000);

    // The offset reference must not be used from here on, as this mode has no offset field.
    model->sliceMode.set(Mode::transients);
    ASSERT_TRUE(settles([&] { return bar->field(Field::tail) != nullptr; }));
    model->sliceTailDb.set(-7);
    notch(*bar->field(Field::tail), +1);
    notch(*bar->field(Field::tail), +1);
    // −6 is the upper bound: the first notch arrives there and the second changes nothing.
    EXPECT_EQ(model->sliceTailDb.get(), -6);
}

TEST_F(SlicerBar, TheThresholdIgnoresTheWheelWhileTheOtherFieldsStepByOneNotch)
{
    model->sliceMode.set(Mode::stripSilence);
    ASSERT_TRUE(settles([&] { return bar->field(Field::threshold) != nullptr; }));
    const int64_t threshold = model->sliceThresholdDb.get();
    // The field leaves the event unaccepted, and the value read beforehand shows that it did not
    // act on it either.
    EXPECT_FALSE(notch(*bar->field(Field::threshold), +1));
    EXPECT_EQ(model->sliceThresholdDb.get(), threshold);
    EXPECT_TRUE(notch(*bar->field(Field::minSilence), +1));
    EXPECT_EQ(model->sliceMinSilenceMs.get(), 60);
    EXPECT_TRUE(notch(*bar->field(Field::fadeOut), +1));
    EXPECT_EQ(model->sliceFadeOutSamples.get(), 1);
}

TEST_F(SlicerBar, SaveSlicesNeedsANameThatIsNotBlank)
{
    model->sliceMode.set(Mode::grid);
    QAbstractButton* save = bar->saveButton();
    // With slices present, the name alone decides whether the button is enabled.
    ASSERT_FALSE(model->slices.get().empty());
    struct Case {
        const char* name;
        bool enabled;
    };
    for (const Case& c : {Case{"", false}, Case{" \t ", false}, Case{"Kick", true}}) {
        model->slicesName.set(c.name);
        EXPECT_TRUE(settles([&] { return save->isEnabled() == c.enabled; })) << '"' << c.name << '"';
    }
    model->slicesName.set("");
    // The last case left the button enabled, so this waits for a real change; the click must not
    // arrive before it.
    ASSERT_TRUE(settles([&] { return !save->isEnabled(); }));
    int saves = 0;
    // Counts calls of the save handler, to show that a click on the disabled button does not get
    // through.
    model->onSaveSlices = [&](const std::vector<FrameRange>&, const std::string&) { ++saves; };
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(saves, 0);
}

TEST_F(SlicerBar, ReturnInTheNameFieldGivesUpTheFocusAndKeepsTheName)
{
    // A widget has the keyboard focus only while its window is active.
    bar->activateWindow();
    AudioEditorSlicesNameField* name = bar->nameField();
    focused.set(true);
    ASSERT_TRUE(settles([&] { return name->hasFocus(); }));
    QTest::keyClicks(name, QStringLiteral("Loop"));
    // Typing reaches the model before Return is pressed; Return only ends the editing.
    EXPECT_EQ(model->slicesName.get(), "Loop");
    QTest::keyClick(name, Qt::Key_Return);
    // Return writes false through the binding during the key event, so no wait is needed here. The
    // second half of the test goes the other way, from the observable to the field, and has to
    // wait.
    EXPECT_FALSE(focused.get());
    EXPECT_FALSE(name->hasFocus());
    EXPECT_EQ(model->slicesName.get(), "Loop");

    // The view clearing its state (a mode button) takes the focus away too.
    focused.set(true);
    ASSERT_TRUE(settles([&] { return name->hasFocus(); }));
    focused.set(false);
    EXPECT_TRUE(settles([&] { return !name->hasFocus(); }));
}

TEST_F(SlicerBar, ANarrowingBarDropsTheStatusThenTheButtonThenTheNameRow)
{
    model->sliceMode.set(Mode::stripSilence);
    ASSERT_TRUE(settles([&] { return bar->field(Field::threshold) != nullptr; }));
    // Mode choice, threshold, minimum silence, fades, name row, button, status. The mode stays the
    // same from here on, so these pointers remain good while the bar narrows.
    const std::vector<QWidget*> items = bar->items();
    ASSERT_EQ(items.size(), 7u);
    QWidget* nameRow = items[4];
    QWidget* save = items[5];
    QWidget* status = items[6];
    ASSERT_EQ(save, bar->saveButton());
    // Narrowing five points at a time: the order in which items go.
    std::vector<QWidget*> order;
    // Records an item the first time it is found dropped. Items that go within one step are added
    // from left to right, so the expected order, which runs from the right, holds only if they go
    // at different widths; hence the small step.
    for (int width = 1600; width > 0 && order.size() < items.size(); width -= 5) {
        bar->resize(width, 36);
        QCoreApplication::processEvents();
        for (QWidget* item : items)
            if (bar->barLayout()->isDropped(item) && std::find(order.begin(), order.end(), item) == order.end())
                order.push_back(item);
    }
    // Guards the indexing below.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[0], status);
    EXPECT_EQ(order[1], save);
    EXPECT_EQ(order[2], nameRow);
    EXPECT_EQ(order.back(), items[0]); // the mode choice stays longest
}

TEST_F(SlicerBar, PaintsTheBarFillAndAFaintTopLine)
{
    const AudioEditorTheme theme = AudioEditorTheme::standard();
    const QImage image = test::grabbed(*bar);
    const QColor fill = opaqueThemeColor(theme, AudioEditorThemeColor::topbarBg);
    const int x = bar->width() - 200; // between the button and the status
    // Row 30 of 36 lies in the plain fill and row 0 is the line. rgb() leaves the alpha value out
    // of the comparison.
    EXPECT_EQ(image.pixelColor(x, 30).rgb(), fill.rgb());
    EXPECT_NE(image.pixelColor(x, 0).rgb(), fill.rgb());
}

} // namespace
} // namespace zorv::ui
