#include "ui/eq/EqKnob.h"

#include "dsp/eq/EqKnobID.h"
#include "dsp/eq/EqSettings.h"
#include "ui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorv {
namespace {

TEST(EqKnobTest, DialAngleSweepsFromLowerLeftOverTheTopToLowerRight)
{
    struct Case {
        double position;
        double degrees;
    };
    const Case cases[] = {{0, -140}, {0.5, 0}, {1, 140}, {-3, -140}, {7, 140}, {NAN, -140}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_DOUBLE_EQ(EqKnob::angleDegrees(c.position), c.degrees);
    }
    // The low cut's default of 30 Hz stands at ln 1.5 / ln 1000 of the way.
    EqSettings settings;
    const double lowCut = EqKnobID{-1, EqBandParam::freq}.normalized(settings);
    EXPECT_NEAR(lowCut, 0.0587, 1e-4);
    EXPECT_NEAR(EqKnob::angleDegrees(lowCut), -123.6, 0.05);
}

TEST(EqKnobTest, InputCircleIsHalfAgainAsWideAsTheKnob)
{
    const EqKnob knob{24, Qt::black, Qt::white, Qt::gray};
    const QRectF square(100, 100, 24, 24); // centre (112, 112); input radius 18
    EXPECT_TRUE(knob.takesInputAt(square, {112, 112}));
    EXPECT_TRUE(knob.takesInputAt(square, {130, 112}));
    EXPECT_TRUE(knob.takesInputAt(square, {112, 94}));
    EXPECT_FALSE(knob.takesInputAt(square, {130.5, 112}));
    EXPECT_FALSE(knob.takesInputAt(square, {126, 126})); // 19.8 points from the centre
}

TEST(EqKnobTest, DragMovesByTheVerticalTravelSinceTheLastEvent)
{
    // 120 points up from position 0: half the range, an eighth of that with Shift.
    {
        EqKnobDrag drag(0);
        EXPECT_DOUBLE_EQ(drag.change(-120, false), 0.5);
        EqSettings settings;
        EqKnobID{0, EqBandParam::freq}.apply(drag.position(), settings);
        EXPECT_NEAR(settings.bands[0].freqHz, 632.46, 0.01);
    }
    {
        EqKnobDrag drag(0);
        EXPECT_DOUBLE_EQ(drag.change(-120, true), 0.0625);
        EqSettings settings;
        EqKnobID{0, EqBandParam::freq}.apply(drag.position(), settings);
        EXPECT_NEAR(settings.bands[0].freqHz, 30.80, 0.01);
    }
    // Past the top the position holds, and turning back moves it at once.
    {
        EqKnobDrag drag(0.9);
        EXPECT_DOUBLE_EQ(drag.change(-100, false), 1.0);
        EXPECT_DOUBLE_EQ(drag.change(-76, false), 0.9);
    }
    // Shift pressed mid-drag changes the rate from then on, without a jump.
    {
        EqKnobDrag drag(0.5);
        EXPECT_DOUBLE_EQ(drag.change(24, false), 0.4);
        EXPECT_DOUBLE_EQ(drag.change(24, true), 0.4);
        EXPECT_DOUBLE_EQ(drag.change(216, true), 0.3);
    }
    // A start outside 0 ... 1 starts from the limited position.
    EXPECT_DOUBLE_EQ(EqKnobDrag(1.7).change(0, false), 1.0);
    EXPECT_DOUBLE_EQ(EqKnobDrag(-0.2).change(0, false), 0.0);
}

int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

TEST(EqKnobTest, PaintsBodyRingAndPointer)
{
    const QColor body(200, 40, 40), dial(250, 250, 250), ring(20, 20, 120);
    const EqKnob knob{24, body, dial, ring};
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        for (const double position : {0.0, 0.5, 1.0}) {
            SCOPED_TRACE(position);
            const QImage image = test::paintedImage(QSizeF(24, 24), ratio, [&](QPainter& painter, QSizeF) {
                knob.paint(painter, QRectF(0, 0, 24, 24), position);
            });
            const auto at = [&](double x, double y) {
                // The device pixel whose centre lies nearest to the point.
                return test::pixel(image, static_cast<int>(std::lround(x * ratio - 0.5)),
                                   static_cast<int>(std::lround(y * ratio - 0.5)));
            };
            // The pointer: from 3.5 points inside the rim, 0.28 × 24 long,
            // along its angle from straight up.
            const double a = EqKnob::angleDegrees(position) * M_PI / 180;
            const double r = 12 - 3.5 - 0.14 * 24; // middle of the pointer
            // (1.6 points wide, so antialiased: nearer the dial than the body)
            const QColor pointer = at(12 + r * std::sin(a), 12 - r * std::cos(a));
            EXPECT_LT(distance(pointer, dial), distance(pointer, body));
            // The ring inside the edge (on the left, clear of the pointer), the body in between.
            EXPECT_EQ(at(1.5, 12), ring);
            EXPECT_EQ(at(12.5, 19.5), body);
            // Outside the disc nothing.
            EXPECT_FALSE(test::painted(image, 0, 0));
        }
    }
}

} // namespace
} // namespace zorv
