// The place of a side panel over its document window, and the text that
// remembers it.

#include "app/shell/PanelFrame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zorv {
namespace {

using PanelFrame::Offset;

// Pieces that are no finite number are dropped before counting, and exactly four must remain. So
// "50 100 wide 650 300" is accepted, while "50 100 650 300 7" has five numbers and gives nothing.
TEST(PanelFrame, ReadsExactlyFourNumbersSkippingPiecesThatAreNone)
{
    struct Case {
        const char* saved;
        std::optional<Offset> expected;
    };
    const Offset usual{50, 100, 650, 300};
    // Fractions come back unrounded, as 50.6 shows; rounding is left to place(). The two huge
    // values differ: 1e300 fits a double, so it counts as a number and spoils the whole text,
    // whereas 1e400 overflows, is skipped like a word, and leaves four good numbers.
    const Case cases[] = {
        {"50 100 650 300", usual},
        {"50 100 wide 650 300", usual},
        {"  50   100 650  300 ", usual},
        {"50 100 nan 650 inf 300", usual},
        {"+50 100 650 300", usual},
        {"50.6 -20 1e3 300", Offset{50.6, -20, 1000, 300}},
        {"50 100 650", std::nullopt},
        {"50 100 650 300 7", std::nullopt},
        {"", std::nullopt},
        {"a b c d", std::nullopt},
        // Only spaces separate: a tab leaves "50\t100" as one piece that is no number.
        {"50\t100 650 300", std::nullopt},
        // Numbers no screen has are no frame: the text is ignored.
        {"50 100 1e300 300", std::nullopt},
        {"-200000 100 650 300", std::nullopt},
        {"1e400 50 100 650 300", Offset{50, 100, 650, 300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelFrame::parse(c.saved), c.expected) << '"' << c.saved << '"';
}

TEST(PanelFrame, WritesWholeNumbersRelativeToTheParent)
{
    const QRect parent(100, 100, 1200, 620);
    // The position is the panel's minus the parent's, 150 - 100 = 50 and 200 - 100 = 100, and the
    // size follows unchanged. A panel left of or above its parent gives negative numbers.
    EXPECT_EQ(PanelFrame::format(QRect(150, 200, 650, 300), parent), "50 100 650 300");
    EXPECT_EQ(PanelFrame::format(QRect(40, 60, 700, 330), parent), "-60 -40 700 330");
    EXPECT_EQ(PanelFrame::format(QRect(100, 100, 640, 260), parent), "0 0 640 260");
}

TEST(PanelFrame, PlacesFromTheDefaultsOrTheSavedText)
{
    const QRect parent(100, 100, 1200, 620);
    // The first size is the default, used when no frame can be read; the second is the minimum,
    // which raises a saved size only.
    const PanelFrame::Placement loop{{700, 330}, {640, 260}};
    // Large enough that keeping the panel on the screen changes none of the results below.
    const QRect roomy(0, 0, 4000, 3000);
    struct Case {
        const char* what;
        PanelFrame::Placement sizes;
        std::optional<std::string_view> saved;
        QRect expected;
    };
    // Edges are position plus size, not QRect::right(), which is one less. For the default loop
    // panel x is 1300 - 30 - 700 = 570 and y is 720 - 40 - 330 = 350. Saved offsets are added to
    // the parent's corner and then rounded: 100 + 50.5 gives 151, and 100 + 99.4 gives 199.
    const Case cases[] = {
        // 30 in from the right edge (1300), bottom 40 above the bottom edge (720).
        {"nothing saved", loop, std::nullopt, QRect(570, 350, 700, 330)},
        {"four numbers", loop, "50 100 650 300", QRect(150, 200, 650, 300)},
        {"five pieces, four numbers", loop, "50 100 x 650 300", QRect(150, 200, 650, 300)},
        {"three numbers", loop, "50 100 650", QRect(570, 350, 700, 330)},
        {"raised to the minimum", loop, "50 100 10 10", QRect(150, 200, 640, 260)},
        {"the default is not raised", {{500, 200}, {640, 260}}, std::nullopt, QRect(770, 480, 500, 200)},
        {"half numbers round", loop, "50.5 99.4 650 300", QRect(151, 199, 650, 300)},
        {"the equaliser's defaults", {{980, 360}, {800, 280}}, std::nullopt, QRect(290, 320, 980, 360)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelFrame::place(parent, c.sizes, c.saved, roomy), c.expected) << c.what;
}

TEST(PanelFrame, KeepsThePanelInsideTheAvailableGeometry)
{
    const QRect parent(100, 100, 1200, 620);
    const PanelFrame::Placement loop{{700, 330}, {640, 260}};
    struct Case {
        const char* what;
        const char* saved;
        std::optional<QRect> available;
        QRect expected;
    };
    // The panel is moved, never shrunk. In the first case x would be 5100 and is held at 1920 -
    // 650 = 1270, while y would be -800 and becomes 0. When the panel is too large for both edges
    // to fit, the right edge wins over the left, 800 - 1000 = -200, and the top wins over the
    // bottom.
    const Case cases[] = {
        {"beyond the right and above the top", "5000 -900 650 300", QRect(0, 0, 1920, 1080),
         QRect(1270, 0, 650, 300)},
        {"beyond the left and below the bottom", "-500 2000 650 300", QRect(0, 0, 1920, 1080),
         QRect(0, 780, 650, 300)},
        {"a screen that does not start at 0", "3000 -100 700 330", QRect(1920, 40, 1280, 1000),
         QRect(2500, 40, 700, 330)},
        // Larger than the screen: the right and the top edges stay on it.
        {"larger than the screen", "0 0 1000 700", QRect(0, 0, 800, 600), QRect(-200, 0, 1000, 700)},
        {"no screen, no clamping", "5000 -900 650 300", std::nullopt, QRect(5100, -800, 650, 300)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelFrame::place(parent, loop, c.saved, c.available), c.expected) << c.what;
}

TEST(PanelFrame, AWrittenFrameComesBackWhereItWas)
{
    const QRect parent(300, 200, 1000, 600);
    const PanelFrame::Placement eq{{980, 360}, {800, 280}};
    // The round trip is exact only because these panels are at least the minimum size, the second
    // one exactly so, and lie wholly inside the available area. The second also has negative
    // offsets, -200 and -180.
    for (const QRect& panel : {QRect(320, 250, 900, 300), QRect(100, 20, 800, 280), QRect(1200, 790, 1000, 400)}) {
        const std::string saved = PanelFrame::format(panel, parent);
        EXPECT_EQ(PanelFrame::place(parent, eq, saved, QRect(0, 0, 4000, 3000)), panel) << saved;
    }
}

} // namespace
} // namespace zorv
