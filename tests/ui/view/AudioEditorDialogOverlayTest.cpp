/*
 * Drives the dialog overlay as a user would: the model opens a dialog, events are processed so the
 * overlay can build and show its panel, then clicks and keys go to the real widgets. Results are
 * read back from the model, as the open dialog, the undo stack and the sample values. Settle after
 * opening a dialog and before looking up its controls.
 */
#include "ui/view/AudioEditorDialogOverlay.h"

#include "editor/ModelTestSupport.h"
#include "platform/system/Beep.h"
#include "ui/controls/AudioEditorNumberField.h"
#include "ui/kit/AudioEditorTextLabel.h"
#include "ui/support/ViewTestSupport.h"
#include "ui/view/AudioEditorDbField.h"
#include "ui/view/AudioEditorDialogPanel.h"
#include "ui/view/AudioEditorDialogRows.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace zorv::ui {
namespace {

// Starts from 100 mono samples of 0.25 at 1000 Hz, a value the tests compare against to tell
// whether an edit was applied. The overlay's panel builder captures the fixture and uses the model
// and setup, so both must stay declared before the overlay.
class DialogOverlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::useBundledFont());
        SampleVector samples(100, 0.25f);
        model->load(AudioEditorBuffer(std::move(samples), 1, 1000), {}, std::nullopt, std::nullopt, 0);
        overlay.resize(600, 400);
    }

    // Matches the exact button text at any depth below the overlay. It returns null when nothing
    // matches, so assert the result before clicking.
    QAbstractButton* button(const QString& title) const
    {
        for (QAbstractButton* b : overlay.findChildren<QAbstractButton*>())
            if (b->text() == title)
                return b;
        return nullptr;
    }

    void settle() { QCoreApplication::processEvents(); }

    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    AudioEditorDialogSetup setup{AudioEditorTheme::standard(), AudioEditorLayout::documentWindow(), plainHelp(),
                                 plainButtonFactory(AudioEditorTheme::standard(),
                                                    AudioEditorLayout::documentWindow())};
    AudioEditorDialogOverlay overlay{*model, [this](QWidget* parent) { return buildDialogPanel(*model, setup, parent); }};
};

TEST_F(DialogOverlay, ShowsWhileADialogIsOpenWithThePanelCentred)
{
    EXPECT_TRUE(overlay.isHidden());
    EXPECT_EQ(overlay.panel(), nullptr);
    model->openGainDialog();
    settle();
    ASSERT_NE(overlay.panel(), nullptr);
    EXPECT_FALSE(overlay.isHidden());
    const QRect panel = overlay.panel()->geometry();
    // The overlay is 600 by 400, so its middle is (300, 200). One pixel of slack covers integer
    // centring, as QRect::center() rounds.
    EXPECT_NEAR(panel.center().x(), 300, 1);
    EXPECT_NEAR(panel.center().y(), 200, 1);

    model->dialog.set(std::nullopt);
    settle();
    EXPECT_TRUE(overlay.isHidden());
}

TEST_F(DialogOverlay, ABackdropClickClosesWithoutApplyingAPanelClickDoesNot)
{
    model->openGainDialog();
    settle();
    AudioEditorDialogPanel* panel = overlay.panel();
    ASSERT_NE(panel, nullptr);

    // Inside the panel's padding, away from every control.
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_TRUE(model->dialog.get().has_value());

    // Taken before the click, so the check is that closing adds no step, whatever the stack held.
    const auto undoSteps = model->undoStack.get().size();
    // Near the overlay's corner, outside the centred panel, so the click lands on the backdrop.
    QTest::mouseClick(&overlay, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(model->dialog.get().has_value());
    EXPECT_EQ(model->undoStack.get().size(), undoSteps);
    EXPECT_FLOAT_EQ(model->buffer.get().sample(0, 0), 0.25f);
}

TEST_F(DialogOverlay, GainRefusesAnUnfinishedValueAndAppliesACommaDecimalAsOneStep)
{
    model->openGainDialog();
    settle();
    auto* box = overlay.findChild<AudioEditorDbField*>();
    ASSERT_NE(box, nullptr);
    AudioEditorNumberField* field = box->field();
    // Selects the opening value so that the typed text replaces it instead of being added to it.
    field->selectAll();
    QTest::keyClicks(field, "6,");
    EXPECT_EQ(model->dialogText.get(), "6,");

    // Both counts are compared as differences, so earlier beeps or steps do not matter.
    const auto beeps = platform::beepCount();
    const auto undoSteps = model->undoStack.get().size();
    ASSERT_NE(button("OK"), nullptr);
    QTest::mouseClick(button("OK"), Qt::LeftButton);
    // A refused value beeps once and leaves the dialog open with its text untouched, so the user
    // can finish typing.
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_TRUE(model->dialog.get().has_value());
    EXPECT_EQ(model->dialogText.get(), "6,");

    // Continues the kept text to "6,5", read as 6.5 dB. The gain is 10^(6.5 / 20) ≈ 2.113, so 0.25
    // becomes about 0.528.
    QTest::keyClicks(field, "5");
    QTest::mouseClick(button("OK"), Qt::LeftButton);
    EXPECT_FALSE(model->dialog.get().has_value());
    EXPECT_EQ(model->undoStack.get().size(), undoSteps + 1);
    EXPECT_NEAR(model->buffer.get().sample(50, 0), 0.25 * std::pow(10.0, 6.5 / 20.0), 1e-5);
}

TEST_F(DialogOverlay, CancelClosesWithoutApplying)
{
    model->openNormalizeDialog();
    settle();
    ASSERT_NE(button("Cancel"), nullptr);
    QTest::mouseClick(button("Cancel"), Qt::LeftButton);
    EXPECT_FALSE(model->dialog.get().has_value());
    EXPECT_FLOAT_EQ(model->buffer.get().sample(0, 0), 0.25f);
}

TEST_F(DialogOverlay, MonoChoicesFollowTheModelAndAClickOnTheChosenOneWritesNothing)
{
    // Replaces the fixture's mono buffer with 100 stereo frames, so that there is a left channel
    // to choose.
    model->load(AudioEditorBuffer(SampleVector(200, 0.1f), 2, 1000), {}, std::nullopt, std::nullopt, 0);
    model->openMonoDialog();
    settle();
    ASSERT_NE(button("Mix"), nullptr);
    EXPECT_TRUE(button("Mix")->isChecked());
    EXPECT_FALSE(button("Left Channel")->isChecked());

    QTest::mouseClick(button("Left Channel"), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->monoSource.get(), AudioEditorMonoSource::left);
    EXPECT_TRUE(button("Left Channel")->isChecked());
    EXPECT_FALSE(button("Mix")->isChecked());

    bool told = false;
    // The first lambda's read is what gets tracked; the second would run on a write to that value.
    // Comparing the value alone could not reveal a write of the same choice.
    auto watch = platform::withObservationTracking([&] { (void)model->monoSource.get(); }, [&] { told = true; });
    QTest::mouseClick(button("Left Channel"), Qt::LeftButton);
    EXPECT_FALSE(told);
}

TEST_F(DialogOverlay, CycleRowIsDimmedAndAutoDisabledInCleanMode)
{
    model->openStretchDialog();
    settle();
    AudioEditorTextLabel* cycle = nullptr;
    // The label is found by its text, which therefore has to match the row title exactly.
    for (auto* label : overlay.findChildren<AudioEditorTextLabel*>())
        if (label->text() == "CYCLE")
            cycle = label;
    ASSERT_NE(cycle, nullptr);
    ASSERT_NE(button("Auto"), nullptr);
    EXPECT_DOUBLE_EQ(cycle->opacity(), 0.35);
    EXPECT_FALSE(button("Auto")->isEnabled());

    QTest::mouseClick(button("S950"), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->stretchMode.get(), AudioEditorModel::StretchMode::s950);
    // The label pointer found before the switch is read again here, so a mode change has to update
    // the row in place, not rebuild the panel.
    EXPECT_DOUBLE_EQ(cycle->opacity(), 1.0);
    EXPECT_TRUE(button("Auto")->isEnabled());
    EXPECT_TRUE(button("S950")->isChecked());
    EXPECT_FALSE(button("Clean")->isChecked());
}

TEST_F(DialogOverlay, BackdropIsDimmedBlack)
{
    model->openGainDialog();
    settle();
    const QImage image = test::grabbed(overlay);
    const QColor corner = image.pixelColor(2, 2);
    // Masks off alpha to compare the colour alone; the dimming is checked separately, with slack
    // because 0.35 has no exact 8-bit alpha (0.35 × 255 = 89.25).
    EXPECT_EQ(corner.rgb() & 0xFFFFFF, 0u);
    EXPECT_NEAR(corner.alphaF(), 0.35, 0.01);
}

} // namespace
} // namespace zorv::ui
