/*
 * Checks the texts that readoutTexts and levelText derive from the model: cursor, selection and
 * peak level, in the unit the model has set. The texts are computed afresh at each call, so a test
 * changes the model and asks again. The last test shows that computing them also registers the
 * model's values for observation.
 */
#include "ui/view/AudioEditorReadout.h"

#include "editor/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorv::ui {
namespace {

// The en dash that stands in for a value the model does not have.
const QString dash = QString(QChar(0x2013));

TEST(AudioEditorReadout, WithoutSelectionStartEndAndLengthAreDashes)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    model->load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 250);
    model->timeUnit.set(AudioEditorTimeUnit::samples);

    const AudioEditorReadoutTexts texts = readoutTexts(*model);
    EXPECT_EQ(texts.cursor, "250");
    EXPECT_EQ(texts.start, dash);
    EXPECT_EQ(texts.end, dash);
    EXPECT_EQ(texts.length, dash);
    EXPECT_EQ(texts.level, (AudioEditorLevelText{dash, false}));
}

TEST(AudioEditorReadout, SelectionInSamplesAndInSeconds)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    // One channel at 44,100 frames a second, long enough for a cursor position beyond one minute.
    model->load(AudioEditorBuffer(SampleVector(4'000'000, 0.0f), 1, 44100), {}, std::nullopt, FrameRange{100, 300},
                22050);

    model->timeUnit.set(AudioEditorTimeUnit::samples);
    AudioEditorReadoutTexts texts = readoutTexts(*model);
    EXPECT_EQ(texts.start, "100");
    EXPECT_EQ(texts.end, "300");
    // The end frame is not part of the selection: 300 − 100 = 200.
    EXPECT_EQ(texts.length, "200");

    model->timeUnit.set(AudioEditorTimeUnit::seconds);
    // 22,050 ÷ 44,100 = 0.5 seconds.
    EXPECT_EQ(readoutTexts(*model).cursor, "0.500 s");
    model->moveCursor(3'000'000);
    // 3,000,000 ÷ 44,100 = 68.027 seconds; from a minute on, the text turns to minutes and padded
    // seconds and drops the unit.
    EXPECT_EQ(readoutTexts(*model).cursor, "1:08.027");
}

TEST(AudioEditorReadout, LevelTextAndBadge)
{
    struct Case {
        float level;
        const char* text;
        bool clipped;
    };
    // The level is linear and the text is 20 · log10 of it, so 0.5 gives −6.02 and 1.2 gives
    // +1.58. The badge follows the rounded value: −0.04 dB is just below full scale yet counts as
    // clipped, while −0.07 dB does not.
    const Case cases[] = {
        {1.0f, "0 dB", true},
        {std::pow(10.0f, 0.04f / 20.0f), "0 dB", true},   // rounds to zero from above
        {std::pow(10.0f, -0.04f / 20.0f), "0 dB", true},  // and from below (−0 counts as zero)
        {std::pow(10.0f, -0.07f / 20.0f), "-0.1 dB", false}, // to the nearest tenth, not toward zero
        {0.5f, "-6.0 dB", false},
        {1.2f, "+1.6 dB", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const AudioEditorLevelText text = levelText(c.level);
        EXPECT_EQ(text.value, QString::fromUtf8(c.text));
        EXPECT_EQ(text.clipped, c.clipped);
    }
}

TEST(AudioEditorReadout, FollowsTheModelThroughObservation)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    model->load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0);
    bool changed = false;
    // The first function runs at once and its reads are recorded; the second is called during a
    // later write to one of them, so the flag can be checked without running the event loop.
    auto handle = platform::withObservationTracking([&] { (void)readoutTexts(*model); }, [&] { changed = true; });
    model->maxLevel.set(0.25f);
    EXPECT_TRUE(changed);
}

} // namespace
} // namespace zorv::ui
