/*
 * Checks the geometry, clicks, fill and tooltips of segmented choice groups. A group gets its
 * options together with a getter and a setter: it reads the current choice through the one and
 * reports a click through the other. The tests bind these to plain variables, so they can change
 * the value behind the group's back and see what it wrote. Divisions packages such a group for the
 * slice counts; the mode and brush tests bind local variables, declared before the group so that
 * they outlive it.
 */
#include "ui/controls/AudioEditorChoiceGroup.h"
#include "ui/controls/AudioEditorChoices.h"

#include "ui/support/ViewTestSupport.h"
#include "ui/kit/ViewKit.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <vector>

namespace zorv::ui {
namespace {

const AudioEditorLayout standard = AudioEditorLayout::documentWindow();

// A group bound to its own value, with a count of the writes. The callbacks capture this, so a
// Divisions must stay where it was built and not be moved.
struct Divisions {
    int64_t value = 16;
    int writes = 0;
    std::unique_ptr<AudioEditorChoiceGroup> group;

    Divisions()
    {
        test::useBundledFont();
        // makeChoiceGroup returns a plain pointer, and the unique_ptr takes ownership of it.
        group.reset(makeChoiceGroup<int64_t>(
            sliceDivisionOptions(), {[this] { return value; }, [this](int64_t v) { value = v, ++writes; }},
            divisionSegmentWidth(standard), AudioEditorTheme::standard(), standard));
        // At 180 × 24 each segment is 30 points wide, so a click at x lands in segment x / 30.
        group->resize(group->sizeHint());
    }
};

TEST(AudioEditorChoiceGroup, DivisionSegmentsAreThirtyPointsWideWhateverTheirTitles)
{
    Divisions rig;
    ASSERT_EQ(rig.group->count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rig.group->segmentRect(i), QRectF(30.0 * i, 0, 30, 24));
    EXPECT_EQ(rig.group->sizeHint(), QSize(180, 24));
    // 75 / 30 = 2.5 falls in the third segment, which stands for 8 slices.
    EXPECT_EQ(rig.group->toolTipAt(QPointF(75, 12)), QStringLiteral("Divide the file into 8 equal slices. Resets the slices."));
}

TEST(AudioEditorChoiceGroup, ModeSegmentsAreTheirTitlePlusPadding)
{
    test::useBundledFont();
    AudioEditorSlicer::Mode mode = AudioEditorSlicer::Mode::transients;
    std::unique_ptr<AudioEditorChoiceGroup> group(makeChoiceGroup<AudioEditorSlicer::Mode>(
        sliceModeOptions(), {[&] { return mode; }, [&](AudioEditorSlicer::Mode m) { mode = m; }}, std::nullopt,
        AudioEditorTheme::standard(), standard));
    const QFont face = font(11, FontWeight::semibold);
    double x = 0;
    for (int i = 0; i < 3; ++i) {
        // The title measured in the 11-point semibold face, plus 10 points of padding on each
        // side.
        const double width = textWidth(face, sliceModeOptions()[static_cast<std::size_t>(i)].title) + 20;
        // Segments touch: each one starts where the widths before it add up to.
        EXPECT_DOUBLE_EQ(group->segmentRect(i).x(), x);
        EXPECT_DOUBLE_EQ(group->segmentRect(i).width(), width);
        x += width;
    }
    QTest::mouseClick(group.get(), Qt::LeftButton, Qt::NoModifier, group->segmentRect(2).center().toPoint());
    EXPECT_EQ(mode, AudioEditorSlicer::Mode::grid);
}

TEST(AudioEditorChoiceGroup, ClickOnTheSelectedSegmentWritesAgainAndAClickDraggedOffWritesNothing)
{
    Divisions rig;
    QTest::mouseClick(rig.group.get(), Qt::LeftButton, Qt::NoModifier, QPoint(105, 12)); // 16, selected
    EXPECT_EQ(rig.writes, 1);
    EXPECT_EQ(rig.value, 16);
    // 165 / 30 = 5.5 is the last segment, 64. This is the second write.
    QTest::mouseClick(rig.group.get(), Qt::LeftButton, Qt::NoModifier, QPoint(165, 12));
    EXPECT_EQ(rig.value, 64);
    // Pressed in the first segment and released in the second. Neither is chosen, so both the
    // value and the write count stay as they were.
    QTest::mousePress(rig.group.get(), Qt::LeftButton, Qt::NoModifier, QPoint(15, 12));
    QTest::mouseMove(rig.group.get(), QPoint(45, 12));
    QTest::mouseRelease(rig.group.get(), Qt::LeftButton, Qt::NoModifier, QPoint(45, 12));
    EXPECT_EQ(rig.value, 64);
    EXPECT_EQ(rig.writes, 2);
}

TEST(AudioEditorChoiceGroup, OnlyTheSegmentOfTheBoundValueIsFilledWithTheAccent)
{
    Divisions rig;
    const AudioEditorTheme& theme = AudioEditorTheme::standard();
    const QColor accent = opaqueThemeColor(theme, AudioEditorThemeColor::accentBg);
    const QColor fill = opaqueThemeColor(theme, AudioEditorThemeColor::topbarButtonBg);
    struct Case {
        int64_t value;
        int accented; // segment index, -1 for none
    };
    // 5 is not among the options, so no segment may be filled with the accent.
    for (const Case c : {Case{16, 3}, Case{2, 0}, Case{5, -1}}) {
        SCOPED_TRACE(c.value);
        // The group is not told of this change, so draw() has to read the bound value afresh.
        rig.value = c.value;
        // The probe point scales with the ratio: in the second segment it is (33, 4) at 1 and (66,
        // 8) at 2.
        for (double ratio : {1.0, 2.0}) {
            const QImage image = test::paintedImage(QSizeF(180, 24), ratio,
                                                    [&](QPainter& p, QSizeF size) { rig.group->draw(p, size); });
            for (int i = 0; i < 6; ++i) {
                // A pixel near the top-left of each segment, clear of the title.
                const QColor probe = image.pixelColor(static_cast<int>((30 * i + 3) * ratio), static_cast<int>(4 * ratio));
                EXPECT_EQ(probe, i == c.accented ? accent : fill) << "segment " << i << " ratio " << ratio;
            }
        }
    }
}

TEST(AudioEditorChoiceGroup, BrushTipsFollowTheHelpRule)
{
    test::useBundledFont();
    QString shortcut = QStringLiteral("X");
    // Captures the shortcut by reference, so every call uses its current text. An empty shortcut
    // adds no brackets.
    AudioEditorHelp help = [&](const QString& text, std::string_view command) {
        return command == "spectralSwapBrush" && !shortcut.isEmpty() ? text + " (" + shortcut + ")" : text;
    };
    AudioEditorSpectral::Brush brush = AudioEditorSpectral::Brush::attenuate;
    std::unique_ptr<AudioEditorChoiceGroup> group(makeChoiceGroup<AudioEditorSpectral::Brush>(
        brushOptions(help), {[&] { return brush; }, [&](AudioEditorSpectral::Brush b) { brush = b; }}, std::nullopt,
        AudioEditorTheme::standard(), standard));
    const QPointF first = group->segmentRect(0).center();
    EXPECT_TRUE(group->toolTipAt(first).endsWith(QStringLiteral("Swap the brushes (X)")));
    // Cleared after the group was built: the tip must be worked out when it is asked for, not kept
    // from construction.
    shortcut.clear();
    EXPECT_TRUE(group->toolTipAt(first).endsWith(QStringLiteral("Swap the brushes")));
}

} // namespace
} // namespace zorv::ui
