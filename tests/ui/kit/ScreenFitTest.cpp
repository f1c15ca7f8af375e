// Windows kept on their screen: the fit of a frame to an available area, and
// a window fitted again once the platform reports the frame around it.

#include "ui/kit/ScreenFit.h"
#include "ui/kit/ScreenFitter.h"

#include "support/TestScreens.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <vector>

namespace zorv::ui {
namespace {

TEST(ScreenFit, ShrinksAndMovesAFrameIntoTheAvailableArea)
{
    // An 800 × 500 area below a 30-high top panel; a title bar 20 high and
    // edges 1 wide, so the content may be at most 798 × 449.
    const QRect area(0, 30, 800, 470);
    const QMargins frame(1, 20, 1, 1);
    const QSize minimum(760, 380);
    struct Case {
        const char* what;
        QRect window;
        QSize minimum;
        QRect expected;
    };
    const std::vector<Case> cases = {
        {"inside: left alone", QRect(10, 60, 700, 300), minimum, QRect(10, 60, 700, 300)},
        {"touching every edge: left alone", QRect(1, 50, 798, 449), minimum, QRect(1, 50, 798, 449)},
        {"larger both ways: the whole area", QRect(-400, -60, 1200, 620), minimum, QRect(1, 50, 798, 449)},
        {"too tall only: the width and left edge stay", QRect(20, 100, 700, 620), minimum, QRect(20, 50, 700, 449)},
        {"off the right: moved in", QRect(300, 60, 700, 300), minimum, QRect(99, 60, 700, 300)},
        {"off the left: moved in", QRect(-50, 60, 700, 300), minimum, QRect(1, 60, 700, 300)},
        {"below the bottom: moved up", QRect(10, 400, 700, 300), minimum, QRect(10, 199, 700, 300)},
        // The title bar may not hide under the top panel or above the screen.
        {"title bar above the area: moved down", QRect(10, 40, 700, 300), minimum, QRect(10, 50, 700, 300)},
        // Shrunk no further than the minimum; where that does not fit, the
        // frame's top-left corner is the area's, so the title bar stays in reach.
        {"minimum wider than the area", QRect(-300, 60, 1200, 300), QSize(900, 200), QRect(1, 60, 900, 300)},
        {"minimum taller than the area", QRect(10, 200, 700, 620), QSize(640, 500), QRect(10, 50, 700, 500)},
        {"minimum larger both ways", QRect(300, 300, 1200, 620), QSize(980, 600), QRect(1, 50, 980, 600)},
        // A side already shorter than its minimum is no reason to grow it.
        {"shorter than its minimum: kept", QRect(10, 60, 700, 300), QSize(760, 380), QRect(10, 60, 700, 300)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenFit::fit(c.window, c.minimum, frame, area), c.expected) << c.what;
}

TEST(ScreenFit, FitsToTheAreaOfAScreenAnywhereOnTheDesktop)
{
    // The small screen right of a large one, no decorations reported yet.
    const QRect area(1920, 0, 800, 500);
    EXPECT_EQ(ScreenFit::fit(QRect(1522, -40, 1200, 620), {760, 380}, {}, area), QRect(1920, 0, 800, 500));
    EXPECT_EQ(ScreenFit::fit(QRect(2600, 300, 700, 330), {640, 260}, {}, area), QRect(2020, 170, 700, 330));
    EXPECT_EQ(ScreenFit::fit(QRect(2000, 100, 980, 360), {800, 280}, {2, 2, 2, 2}, area),
              QRect(1922, 100, 800, 360));
}

TEST(ScreenFit, FindsTheScreenAFrameIsOn)
{
    QWidget window;
    struct Case {
        const char* what;
        QRect frame;
        QRect expected;
    };
    const Case cases[] = {
        {"centre on the small screen", QRect(2000, 100, 700, 300), test::smallScreen},
        {"centre on the large screen", QRect(1500, 100, 700, 300), test::largeScreen},
        {"centre off both, mostly over the small one", QRect(1900, 320, 700, 400), test::smallScreen},
        {"off every screen: the window's own", QRect(5000, 5000, 100, 100), window.screen()->availableGeometry()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenFit::availableArea(c.frame, window), c.expected) << c.what;
}

// A window fitted before it is shown has no decorations to fit with: once
// the platform gives it its frame (the offscreen one pretends a thin one),
// the window moves so that the frame is on the screen too.
TEST(ScreenFitter, FitsTheWindowAgainWhenItsDecorationsBecomeKnown)
{
    QWidget window;
    window.setMinimumSize(300, 200);
    std::vector<QRect> told;
    auto* fitter = new ScreenFitter(window, [&](const QRect& frame) { told.push_back(frame); });
    const QRect screen = test::smallScreen;
    window.setGeometry(screen.x() - 100, screen.y() - 50, 1200, 620);
    fitter->fit();
    EXPECT_EQ(window.geometry(), screen);
    ASSERT_EQ(told.size(), 1u);

    window.show();
    QApplication::processEvents();
    ASSERT_NE(window.frameGeometry(), window.geometry()) << "the platform gives no frame to test with";
    EXPECT_TRUE(screen.contains(window.frameGeometry()));
    EXPECT_EQ(window.frameGeometry(), screen);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told.back(), window.geometry());

    // A move of the user's, even off the screen, is left alone.
    window.move(screen.x() + 400, screen.y() + 300);
    QApplication::processEvents();
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(screen.x() + 400, screen.y() + 300));
    EXPECT_EQ(told.size(), 2u);
}

// A window whose size depends on its screen is told the area and the
// decorations before each fit, again once the platform reports its frame, and
// the fit then places the size it took.
TEST(ScreenFitter, TellsTheSizingTheAreaAndDecorationsBeforeEachFit)
{
    QWidget window;
    auto* fitter = new ScreenFitter(window);
    struct Told {
        QRect area;
        QMargins decorations;
    };
    std::vector<Told> told;
    fitter->setSizing([&](const QRect& area, const QMargins& decorations) {
        told.push_back({area, decorations});
        window.resize(300, area.height() - decorations.top() - decorations.bottom());
    });
    const QRect screen = test::smallScreen;
    window.setGeometry(screen.x() + 100, screen.y() + 100, 300, 900);
    fitter->fit();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].area, screen);
    EXPECT_EQ(told[0].decorations, QMargins());
    EXPECT_EQ(window.geometry(), QRect(screen.x() + 100, screen.y(), 300, screen.height()));

    window.show();
    QApplication::processEvents();
    const QMargins frame = ScreenFit::decorations(window);
    ASSERT_FALSE(frame.isNull()) << "the platform gives no frame to test with";
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].area, screen);
    EXPECT_EQ(told[1].decorations, frame);
    EXPECT_EQ(window.geometry(), QRect(screen.x() + 100, screen.y() + frame.top(), 300,
                                       screen.height() - frame.top() - frame.bottom()));
}

} // namespace
} // namespace zorv::ui
