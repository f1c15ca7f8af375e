/*
 * Checks the two toolbar layouts on real widgets: what is hidden when space runs out, what
 * returns, and the exact rectangles given to the rest. Tests fill a bare bar with Sized widgets of
 * known measures, show it, and call layOut for a width before reading geometry. A dropped widget
 * is both hidden and moved far to the left, and a layout brings back only what it dropped itself,
 * not what the owner hid.
 */
#include "ui/controls/AudioEditorSlicerBarLayout.h"
#include "ui/controls/AudioEditorTopBarLayout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include <memory>

namespace zorv::ui {
namespace {

// A widget with a chosen ideal size and minimum width.
class Sized final : public QWidget {
public:
    Sized(QSize ideal, int minWidth)
        : ideal_(ideal)
        , minWidth_(minWidth)
    {
        // Makes the widget a stop in the focus chain, like a real control, so that being hidden is
        // what takes it out.
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override { return ideal_; }
    QSize minimumSizeHint() const override { return {minWidth_, ideal_.height()}; }

private:
    QSize ideal_;
    int minWidth_;
};

// A negative minWidth means that the widget cannot shrink below its ideal width. It is returned
// without a parent, for a layout to take over.
Sized* sized(int width, int height = 20, int minWidth = -1)
{
    return new Sized({width, height}, minWidth < 0 ? width : minWidth);
}

// Showing or hiding a child posts a new layout request, so the events are run and the layout
// activated again before geometry is read.
void layOut(QWidget& bar, int width, int height = 40)
{
    bar.resize(width, height);
    bar.layout()->activate();
    QApplication::processEvents();
    bar.layout()->activate();
}

TEST(AudioEditorTopBarLayout, DropsTheFirstRightHandItemOnePointBelowTheFullWidthAndHidesIt)
{
    QWidget bar;
    auto* layout = new AudioEditorTopBarLayout(&bar);
    layout->setGap(5);
    layout->setGroupGap(12);
    Sized* left = sized(50);
    Sized* right0 = sized(40);
    Sized* right1 = sized(30);
    layout->addWidget(left);
    layout->addWidget(right0, true);
    layout->addWidget(right1, true);
    bar.show();

    const int full = 50 + 12 + 40 + 5 + 30;
    // The ideal width counts a gap between all items plus the group gap.
    EXPECT_EQ(layout->sizeHint().width(), full + 5);
    layOut(bar, full);
    EXPECT_FALSE(right0->isHidden());
    // The right group of 40 + 5 + 30 ends at the bar's edge, so it starts 75 before it. A height
    // of 20 centred in 40 gives y = 10.
    EXPECT_EQ(right0->geometry(), QRect(full - 75, 10, 40, 20));
    EXPECT_EQ(right1->geometry().right(), full - 1);

    layOut(bar, full - 1);
    EXPECT_TRUE(right0->isHidden());
    EXPECT_TRUE(layout->isDropped(right0));
    EXPECT_EQ(right0->geometry().left(), -100000);
    EXPECT_EQ(right1->geometry().right(), full - 2);
    // Hidden, so neither clicks nor the focus chain reach it.
    EXPECT_FALSE(right0->isVisible());

    // Widening by one point has to undo the drop, so the layout must not mistake its own hiding
    // for the owner's.
    layOut(bar, full);
    EXPECT_FALSE(right0->isHidden());
    EXPECT_FALSE(layout->isDropped(right0));
}

TEST(AudioEditorTopBarLayout, AWidgetItsOwnerHidIsLeftOutAndStaysHidden)
{
    QWidget bar;
    auto* layout = new AudioEditorTopBarLayout(&bar);
    layout->setGap(5);
    Sized* a = sized(50);
    Sized* b = sized(30);
    Sized* c = sized(20);
    layout->addWidget(a);
    layout->addWidget(b);
    layout->addWidget(c);
    // Hidden by its owner before the first layout. At a width of 400 there is plenty of room, but
    // the layout must not show it, and only one gap is counted: 50 + 5 = 55.
    b->hide();
    bar.show();
    layOut(bar, 400);
    EXPECT_TRUE(b->isHidden());
    EXPECT_EQ(c->geometry().left(), 55);
}

TEST(AudioEditorSlicerBarLayout, ABarWhoseFirstItemDoesNotFitShowsNothing)
{
    QWidget bar;
    auto* layout = new AudioEditorSlicerBarLayout(&bar);
    layout->setGap(7);
    layout->setTrailingGap(10);
    Sized* first = sized(100, 20, 60);
    Sized* second = sized(30);
    Sized* status = sized(40);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(status, true);
    bar.show();

    // One point less than the first item's minimum of 60. Nothing after it is shown either, not
    // even the narrower second item or the trailing one.
    layOut(bar, 59);
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second), static_cast<QWidget*>(status)}) {
        EXPECT_TRUE(w->isHidden());
        EXPECT_EQ(w->geometry().left(), -100000);
    }
    // Unfitted items keep their minimum width, not the ideal of 100.
    EXPECT_EQ(first->geometry().width(), 60);
}

TEST(AudioEditorSlicerBarLayout, GrowsFittedItemsAndPinsTheTrailingItemRight)
{
    QWidget bar;
    auto* layout = new AudioEditorSlicerBarLayout(&bar);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setGap(7);
    layout->setTrailingGap(10);
    Sized* a = sized(50, 24, 40);
    auto* name = new QLineEdit; // shrinks below its ideal width
    Sized* status = sized(60, 16);
    layout->addWidget(a);
    layout->addWidget(name);
    layout->addWidget(status, true);
    bar.show();

    // The line edit's minimum depends on font and style, so the expected widths are built from it
    // instead of fixed numbers.
    const int nameMin = std::min(name->minimumSizeHint().width(), name->sizeHint().width());
    ASSERT_LT(nameMin, name->sizeHint().width());
    // Inner width: need = 40 + 7 + nameMin + 7 + 60 + 3, plus 15 spare.
    const int inner = 40 + 7 + nameMin + 7 + 60 + 3 + 15;
    // The extra 20 is the two side margins of 10.
    layOut(bar, inner + 20, 36);
    // The first item takes 10 of the spare, the field the other 5.
    EXPECT_EQ(a->geometry(), QRect(10, 6, 50, 24));
    EXPECT_EQ(name->geometry().left(), 10 + 50 + 7);
    EXPECT_EQ(name->geometry().width(), nameMin + 5);
    EXPECT_EQ(status->geometry(), QRect(10 + inner - 60, 10, 60, 16));
    EXPECT_FALSE(status->isHidden());
}

} // namespace
} // namespace zorv::ui
