/*
 * Tests the steppers and mode buttons of the pitch and time dialog inside its real overlay.
 * Opening the dialog on the model makes the overlay build the panel once events are processed, and
 * the fixture then collects the four steppers by position. Mouse input on a stepper changes the
 * model at once, whereas a mode set on the model reaches the widgets only after another round of
 * events. The cycle stepper works in S950 mode and is disabled in clean mode, which is the mode
 * the dialog opens in.
 */
#include "editor/ModelTestSupport.h"
#include "support/MainLoop.h"
#include "ui/controls/AudioEditorStepperField.h"
#include "ui/support/ViewTestSupport.h"
#include "ui/view/AudioEditorDialogOverlay.h"
#include "ui/view/AudioEditorDialogPanel.h"
#include "ui/view/AudioEditorDialogRows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

namespace zorv::ui {
namespace {

// The pitch and time dialog's rows with the editor's own buttons.
class StretchRows : public ::testing::Test {
protected:
    // The order is fixed: the panel exists only after the dialog is opened and events have run,
    // and the steppers can be searched only then.
    void SetUp() override
    {
        ASSERT_TRUE(test::useBundledFont());
        model->load(test::rampBuffer(4000), {}, std::nullopt, std::nullopt, 0);
        overlay.resize(600, 400);
        overlay.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay, test::mustHappenWithinMs));
        model->openStretchDialog();
        QCoreApplication::processEvents();
        ASSERT_NE(overlay.panel(), nullptr);
        // The field has no meta-object of its own: found by its C++ type.
        for (QWidget* child : overlay.panel()->findChildren<QWidget*>())
            if (auto* field = dynamic_cast<AudioEditorStepperField*>(child))
                steppers.push_back(field);
        // The tests address the steppers by index, so this order is part of what they rely on.
        ASSERT_EQ(steppers.size(), 4); // time, semitones, cents, cycle
    }

    // Two quick clicks: the stepper's double click.
    static void doubleClick(AudioEditorStepperField* field)
    {
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    }

    // A press, a single move and a release, starting at half the height of a 28-point field. A
    // negative dy is a drag upwards, which raises the value.
    static void drag(AudioEditorStepperField* field, int dy)
    {
        const QPoint start(10, 14);
        QTest::mousePress(field, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(field, start + QPoint(0, dy));
        QTest::mouseRelease(field, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, dy));
    }

    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    AudioEditorDialogSetup setup{AudioEditorTheme::standard(), AudioEditorLayout::documentWindow(), plainHelp(),
                                 editorButtonFactory(AudioEditorTheme::standard(), AudioEditorLayout::documentWindow())};
    // The function builds the panel when the dialog opens and reads setup at that moment, so setup
    // and the model are declared before the overlay and outlive it.
    AudioEditorDialogOverlay overlay{*model, [this](QWidget* parent) { return buildDialogPanel(*model, setup, parent); }};
    // Not owned: the widgets belong to the overlay's panel and are valid only while it exists.
    QList<AudioEditorStepperField*> steppers;
};

TEST_F(StretchRows, SteppersShowTheirValuesAndDoubleClickRestoresEachReset)
{
    using Model = AudioEditorModel;
    // The cycle stepper ignores the mouse in clean mode, so the mode is switched and the events
    // processed before the last case can pass.
    model->stretchMode.set(Model::StretchMode::s950);
    QCoreApplication::processEvents();
    struct Case {
        platform::Observable<int64_t> Model::*property;
        int64_t moved;
        int64_t reset;
        QSize size;
    };
    // In the order of the steppers, as the loop uses one index for both. Each moved value differs
    // from its reset value, so the double click has something to restore.
    const std::vector<Case> cases = {
        {&Model::stretchTimePercent, 250, 100, {96, 28}},
        {&Model::stretchSemitones, -7, 0, {96, 28}},
        {&Model::stretchCents, 33, 0, {96, 28}},
        {&Model::stretchCycle, 4000, 1000, {96, 28}},
    };
    // The value is set through a pointer to the model's member, then the stepper at the same index
    // is double-clicked.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        (model.get()->*cases[i].property).set(cases[i].moved);
        AudioEditorStepperField* field = steppers[static_cast<int>(i)];
        EXPECT_EQ(field->size(), cases[i].size) << i;
        doubleClick(field);
        EXPECT_EQ((model.get()->*cases[i].property).get(), cases[i].reset) << i;
    }
}

TEST_F(StretchRows, DragStepsFollowEachRowsDistance)
{
    model->stretchMode.set(AudioEditorModel::StretchMode::s950);
    QCoreApplication::processEvents();
    drag(steppers[1], -5); // ten points a semitone: the first step after half
    // 5 ÷ 10 is half a semitone, which already rounds up to 1.
    EXPECT_EQ(model->stretchSemitones.get(), 1);
    drag(steppers[2], -6); // two points a cent
    // 6 ÷ 2 = 3 cents.
    EXPECT_EQ(model->stretchCents.get(), 3);
    drag(steppers[3], 3); // ten frames a point, downwards
    // 3 points down at 10 frames each, from the reset value: 1000 − 30 = 970.
    EXPECT_EQ(model->stretchCycle.get(), 970);

    // No stepper of the dialog scrolls.
    for (AudioEditorStepperField* field : steppers) {
        const int64_t before = model->stretchTimePercent.get();
        QWheelEvent event(QPointF(5, 5), field->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(field, &event);
        EXPECT_EQ(model->stretchTimePercent.get(), before);
    }
    // Still the value from the drag, although the wheel has passed over this stepper too.
    EXPECT_EQ(model->stretchSemitones.get(), 1);
}

TEST_F(StretchRows, CycleStepperIsDimmedAndDeafInCleanMode)
{
    ASSERT_EQ(model->stretchMode.get(), AudioEditorModel::StretchMode::clean);
    AudioEditorStepperField* cycle = steppers[3];
    // The same effect object is read again after the mode change: the row alters its opacity and
    // does not replace it.
    auto* dimming = qobject_cast<QGraphicsOpacityEffect*>(cycle->graphicsEffect());
    ASSERT_NE(dimming, nullptr);
    EXPECT_FALSE(cycle->isEnabled());
    EXPECT_DOUBLE_EQ(dimming->opacity(), 0.35);
    drag(cycle, -20);
    doubleClick(cycle);
    EXPECT_EQ(model->stretchCycle.get(), 1000);
    // 1000 is also the reset value, so a double click that worked would not show there. At 1500 it
    // would.
    model->stretchCycle.set(1500);
    doubleClick(cycle);
    EXPECT_EQ(model->stretchCycle.get(), 1500);

    model->stretchMode.set(AudioEditorModel::StretchMode::s950);
    QCoreApplication::processEvents();
    EXPECT_TRUE(cycle->isEnabled());
    EXPECT_DOUBLE_EQ(dimming->opacity(), 1.0);
    drag(cycle, -2);
    // The drag goes on from the value set above: 1500 + 2 · 10 = 1520.
    EXPECT_EQ(model->stretchCycle.get(), 1520);
}

TEST_F(StretchRows, ModeButtonsAreEditorButtonsSwitchedOnByTheModel)
{
    std::vector<QAbstractButton*> modes;
    for (QAbstractButton* b : overlay.panel()->findChildren<QAbstractButton*>())
        if (b->text() == QStringLiteral("Clean") || b->text() == QStringLiteral("S950"))
            modes.push_back(b);
    ASSERT_EQ(modes.size(), 2u);
    // The search gives no promise about which button comes first, so the two are told apart by
    // their text. The casts also show that the panel used the editor's button factory and not
    // plain buttons.
    auto* clean = dynamic_cast<EditorButton*>(modes[0]->text() == QStringLiteral("Clean") ? modes[0] : modes[1]);
    auto* s950 = dynamic_cast<EditorButton*>(clean == modes[0] ? modes[1] : modes[0]);
    ASSERT_NE(clean, nullptr);
    ASSERT_NE(s950, nullptr);
    EXPECT_TRUE(clean->isActive());
    EXPECT_FALSE(s950->isActive());
    QTest::mouseClick(s950, Qt::LeftButton);
    // The model changes within the click; the buttons' switched-on state follows it after the
    // events below.
    EXPECT_EQ(model->stretchMode.get(), AudioEditorModel::StretchMode::s950);
    QCoreApplication::processEvents();
    EXPECT_FALSE(clean->isActive());
    EXPECT_TRUE(s950->isActive());
    // A click on the switched-on button leaves it on (the model decides).
    QTest::mouseClick(s950, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(s950->isActive());
}

} // namespace
} // namespace zorv::ui
