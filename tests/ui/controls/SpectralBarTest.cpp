/*
 * Drives the spectral bar as a real widget over a real editor model and checks its level text,
 * mask buttons, steppers, hint, narrow layout and background pixels. Rig builds model and bar
 * together; a test then changes the model or sends mouse and wheel events to a control, and reads
 * the result on the other side. Label texts and button states are awaited with runMainLoopUntil,
 * while values written by the steppers are read from the model at once. The mask and hint tests
 * load audio first and then toggle the spectral mode, because the states they look for depend on
 * an analysis.
 */
#include "ui/controls/AudioEditorSpectralBar.h"

#include "editor/AudioEditorModel.h"
#include "editor/ModelTestSupport.h"
#include "support/MainLoop.h"
#include "ui/controls/AudioEditorChoiceGroup.h"
#include "ui/controls/AudioEditorSlicerBarLayout.h"
#include "ui/controls/AudioEditorStepperField.h"
#include "ui/kit/AudioEditorTextLabel.h"
#include "ui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <memory>
#include <vector>

namespace zorv::ui {
namespace {

struct Rig {
    // Members are destroyed in reverse order, so the bar goes before the model it refers to, and
    // the model before the sandbox that made it.
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    std::unique_ptr<AudioEditorSpectralBar> bar;

    explicit Rig(AudioEditorSpectralActions actions = {})
    {
        test::useBundledFont();
        const AudioEditorLayout layout = AudioEditorLayout::documentWindow();
        // A test that passes no actions gets the ones bound to this rig's model, so its button
        // clicks change the real mask.
        if (!actions.setSpectrum)
            actions = AudioEditorSpectralActions::of(*model);
        bar = std::make_unique<AudioEditorSpectralBar>(*model, std::move(actions), AudioEditorTheme::standard(), layout,
                                                       plainHelp(), plainButtonFactory(AudioEditorTheme::standard(), layout));
        // The hint test computes the right edge from this width of 1200, so the two must change
        // together.
        bar->resize(1200, 36);
        bar->show();
    }

    bool levelReads(const char* text)
    {
        // Pumps the main loop until the label matches. A false result means that the text never
        // appeared while waiting, not merely that it differed at one moment.
        return test::runMainLoopUntil([&] { return bar->levelLabel()->text() == QString::fromUtf8(text); });
    }
};

TEST(AudioEditorSpectralBar, LevelTextFollowsBrushAndIntensity)
{
    Rig rig;
    struct Case {
        AudioEditorSpectral::Brush brush;
        int64_t intensity;
        const char* text;
    };
    using B = AudioEditorSpectral::Brush;
    // The brush gives the sign: 50 reads -6.0 dB or +6.0 dB. Full attenuation is a gain of zero,
    // hence minus infinity, while full accentuation ends at +12.0 dB. Zero carries no sign.
    const std::vector<Case> cases = {
        {B::attenuate, 50, "-6.0 dB"}, {B::accentuate, 50, "+6.0 dB"}, {B::accentuate, 0, "0 dB"},
        {B::attenuate, 100, "-∞ dB"},  {B::accentuate, 100, "+12.0 dB"},
    };
    for (const auto& c : cases) {
        // Both properties are set for each case, so a case does not depend on what the one before
        // it left in the shared model.
        rig.model->spectralBrush.set(c.brush);
        rig.model->spectralIntensity.set(c.intensity);
        EXPECT_TRUE(rig.levelReads(c.text)) << c.text;
    }
}

TEST(AudioEditorSpectralBar, ClearIsDisabledAfterClearingAndResetUntilTheMaskChanges)
{
    Rig rig;
    rig.model->load(test::rampBuffer(4096), {}, std::nullopt, std::nullopt, 0);
    rig.model->toggleSpectral();
    // An assertion rather than an expectation, because a disabled button ignores the clicks below
    // and the later checks would then say nothing.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return rig.bar->clearButton()->isEnabled(); }));
    ASSERT_TRUE(rig.model->spectral.get().has_value());
    EXPECT_FALSE(rig.bar->resetButton()->isEnabled()); // a new state's mask is all 1

    // Clearing brings the mask to all 0, where a second clear would change nothing. So Clear goes
    // disabled and Reset, disabled at all 1, becomes available; the click on Reset swaps them
    // back.
    QTest::mouseClick(rig.bar->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(test::runMainLoopUntil([&] { return !rig.bar->clearButton()->isEnabled(); }));
    EXPECT_TRUE(rig.bar->resetButton()->isEnabled());

    QTest::mouseClick(rig.bar->resetButton(), Qt::LeftButton);
    EXPECT_TRUE(test::runMainLoopUntil([&] { return !rig.bar->resetButton()->isEnabled(); }));
    EXPECT_TRUE(rig.bar->clearButton()->isEnabled());
}

TEST(AudioEditorSpectralBar, ButtonsCallTheMaskOperationWithZeroAndOne)
{
    // Declared before the rig because the bar's action writes into it by reference, so it has to
    // outlive the bar.
    std::vector<float> calls;
    Rig rig({[] { return true; }, [] { return true; }, [&](float gain) { calls.push_back(gain); }});
    // No audio is loaded here. A disabled button would not pass the click on, so the recorded
    // gains also show that the stub actions are enough to enable both buttons.
    QTest::mouseClick(rig.bar->clearButton(), Qt::LeftButton);
    QTest::mouseClick(rig.bar->resetButton(), Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<float>{0.0f, 1.0f}));
}

TEST(AudioEditorSpectralBar, SteppersWriteTheModelAndDoubleClickRestoresTheirDefaults)
{
    Rig rig;
    struct Case {
        AudioEditorStepperField* field;
        platform::Observable<int64_t>* property;
        int64_t reset;
        int64_t lower;
        int64_t upper;
    };
    for (const Case c : {Case{rig.bar->sizeField(), &rig.model->spectralBrushSize, 40, 4, 400},
                         Case{rig.bar->intensityField(), &rig.model->spectralIntensity, 50, 0, 100}}) {
        double now = 0;
        c.field->setClock([&] { return now; });
        // Starts at 5 for size and 1 for intensity, away from the defaults 40 and 50, so that a
        // double click without effect would be noticed.
        c.property->set(c.lower + 1);
        QTest::mouseClick(c.field, Qt::LeftButton, Qt::NoModifier, QPoint(10, 12));
        // The field takes time from the injected clock, so the gap between the two clicks is
        // exactly 0.1 s however slowly the test runs.
        now += 0.1;
        QTest::mouseClick(c.field, Qt::LeftButton, Qt::NoModifier, QPoint(10, 12));
        EXPECT_EQ(c.property->get(), c.reset);
        // Even at one unit per notch, 200 notches would go far below the lower bound from 40 or
        // 50, so the value has to stop there.
        for (int i = 0; i < 200; ++i) {
            QWheelEvent notch(QPointF(10, 12), QPointF(10, 12), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(c.field, &notch);
        }
        EXPECT_EQ(c.property->get(), c.lower);
    }
}

TEST(AudioEditorSpectralBar, HintReadsAnalyzingUntilThereIsAnAnalysisAndSitsAtTheRightEdge)
{
    Rig rig;
    ASSERT_TRUE(test::runMainLoopUntil([&] { return rig.bar->hintLabel()->text() == QStringLiteral("Analyzing…"); }));
    rig.model->load(test::rampBuffer(4096), {}, std::nullopt, std::nullopt, 0);
    rig.model->toggleSpectral();
    EXPECT_TRUE(test::runMainLoopUntil([&] { return rig.bar->hintLabel()->text().startsWith("Drag = paint"); }));
    // Both ways to select over the spectrogram: Alt-drag, and the middle
    // button where the window manager keeps Alt-drag for itself.
    EXPECT_EQ(rig.bar->hintLabel()->text(),
              QStringLiteral("Drag = paint · right drag = other brush · Alt or middle drag = select"));
    // The new hint text changes the label's width. Activating the layout applies that now instead
    // of on a later event.
    rig.bar->layout()->activate();
    // QRect::right() is the last column inside the rectangle, so a margin of 10 in a width of 1200
    // gives 1189, not 1190.
    EXPECT_EQ(rig.bar->hintLabel()->geometry().right(), 1200 - 10 - 1);
    EXPECT_EQ(rig.bar->brushChoice()->geometry().left(), 10);
}

TEST(AudioEditorSpectralBar, ANarrowBarDropsItemsFromTheRight)
{
    Rig rig;
    rig.bar->resize(300, 36);
    rig.bar->layout()->activate();
    QApplication::processEvents();
    // isHidden() reads the widget's own hidden flag, which is what dropping an item sets, rather
    // than whether it can be seen on screen.
    EXPECT_FALSE(rig.bar->brushChoice()->isHidden());
    EXPECT_TRUE(rig.bar->hintLabel()->isHidden());
    EXPECT_TRUE(rig.bar->resetButton()->isHidden());
}

TEST(AudioEditorSpectralBar, BackgroundAndTopLine)
{
    Rig rig;
    const QImage image = test::grabbed(*rig.bar);
    const AudioEditorTheme& theme = AudioEditorTheme::standard();
    // The OR fills the low byte, the alpha, so that the colour compares equal to an opaque grabbed
    // pixel.
    const QColor bg = AudioEditorTheme::color(theme.rgba(AudioEditorThemeColor::topbarBg) | 0xFF);
    // Column 5 lies in the left margin of 10, where no control covers the background.
    EXPECT_EQ(image.pixelColor(5, 20), bg);
    // The 1-point line of button text at 10 % over the background.
    const QColor line = image.pixelColor(5, 0);
    const QColor text = AudioEditorTheme::color(theme.rgba(AudioEditorThemeColor::topbarButtonText));
    // Blending is rounded to whole colour levels, so one level of difference is allowed.
    EXPECT_NEAR(line.red(), bg.red() + (text.red() - bg.red()) * 0.1, 1.0);
    EXPECT_EQ(image.pixelColor(5, 1), bg);
}

} // namespace
} // namespace zorv::ui
