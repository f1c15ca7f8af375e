/*
 * Checks the equaliser graph both as a picture and as an editor. The fixture holds a model, a
 * layout, a theme and a graph widget built from them. Painting tests change the model, draw a
 * scene straight into an image and compare single pixels with blended theme colours. Editing tests
 * send mouse events to the widget and read the result back from the model, where a press makes a
 * node active, moves change the settings and the release ends the drag. Probe points and expected
 * values follow from the fixed graph size, so the numbers are tied to it.
 */
#include "ui/eq/EqResponseGraph.h"

#include "dsp/eq/EqModel.h"
#include "settings/AudioEditorTheme.h"
#include "support/MainLoop.h"
#include "ui/support/ViewTestSupport.h"
#include "ui/eq/EqGraphGeometry.h"
#include "ui/eq/EqGraphPainter.h"
#include "ui/eq/EqGraphReadout.h"
#include "ui/kit/ViewKit.h"

#include <QEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace zorv {
namespace {

namespace geo = EqGraphGeometry;

// A graph 626 x 200 points: an area 600 wide left of the 26-point ruler.
constexpr int graphWidth = 626;
// At the +-20 dB range this makes 5 points per dB, with 0 dB at y = 100. Across, the 600 points
// span a factor of 1000 from 20 Hz, so 60 points multiply a frequency by 1000^0.1, about 1.995.
constexpr int graphHeight = 200;

// `top` laid over `bottom` (opaque) by its alpha.
QColor over(const QColor& bottom, const QColor& top)
{
    // The result is opaque, so calls can be nested to stack several layers, the lowest one
    // innermost.
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + bottom.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + bottom.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// The tolerance takes up rounding in the blending; callers pass 0 where bare background must be
// untouched. Alpha is not compared.
void expectColour(const QColor& got, const QColor& want, int tolerance = 2)
{
    EXPECT_NEAR(got.red(), want.red(), tolerance) << got.name().toStdString() << " vs " << want.name().toStdString();
    EXPECT_NEAR(got.green(), want.green(), tolerance);
    EXPECT_NEAR(got.blue(), want.blue(), tolerance);
}

std::vector<float> sineBlock(double hz, double rate)
{
    // Each call starts at phase zero, so pushing the same tone repeatedly feeds identical blocks.
    std::vector<float> samples(EqAnalyzer::blockSize);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.8 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return samples;
}

class EqResponseGraphTest : public ::testing::Test {
protected:
    EqResponseGraphTest()
    {
        test::useBundledFont();
        // Sets the size without showing the window, since most tests here work on a graph they
        // never show.
        graph.resize(graphWidth, graphHeight);
    }

    EqGrid grid() const { return graph.grid(); }
    // Worked out from the current settings at each call, so it follows a band that has been
    // dragged. Rounding to a whole pixel does not spoil the exact values expected of drags,
    // because a drag counts travel from the press point and not the distance to the handle's
    // centre.
    QPoint handle(int64_t node) const { return geo::handlePoint(grid(), model.settings(), node).toPoint(); }

    // Paints through paintEqGraph without going through the widget, so a test can choose the pixel
    // ratio. The scene is filled anew on each call and therefore shows the model as it is at that
    // moment.
    QImage paintScene(double ratio) const
    {
        return test::paintedImage(QSizeF(graphWidth, graphHeight), ratio, [&](QPainter& painter, QSizeF size) {
            EqGraphScene scene;
            scene.settings = model.settings();
            scene.dbRange = model.dbRange.peek();
            scene.sampleRate = model.sampleRate.peek();
            scene.activeNode = model.activeNode.peek();
            scene.analyzer = &model.analyzer();
            paintEqGraph(painter, size, scene, theme, layout.dbRulerWidth);
        });
    }

    EqModel model;
    EqLayout layout;
    EqTheme theme{AudioEditorTheme::standard()};
    // Declared last because members are built in order and this one needs the three above. It is
    // also destroyed first, so the model it reacts to outlives it.
    EqResponseGraph graph{model, layout, theme};
};

TEST_F(EqResponseGraphTest, AnalyserWashesAppearWithDataInTheirOwnColours)
{
    // Above 1 kHz, between the -10 and -15 dB lines and clear of the labels.
    const double x = geo::xForHz(grid(), 1100);
    const double y = 160;
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const auto probe = [&](const QImage& image) {
            return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
        };
        // The second pass needs this: the spectra from the first would still be there and tint the
        // background checked next.
        model.analyzer().reset(EqAnalyzer::Point::input);
        model.analyzer().reset(EqAnalyzer::Point::output);
        expectColour(probe(paintScene(ratio)), theme.graphBg, 0);

        // After twelve halvings 1/4096 of the gap is left, too little to show in the colour.
        for (int i = 0; i < 12; ++i) // the spectrum rises half the way per block
            model.analyzer().push(EqAnalyzer::Point::input, sineBlock(1100, 48000));
        expectColour(probe(paintScene(ratio)), over(theme.graphBg, theme.analyzerIn));

        for (int i = 0; i < 12; ++i)
            model.analyzer().push(EqAnalyzer::Point::output, sineBlock(1100, 48000));
        // The input wash lies beneath the output wash; with translucent colours the order changes
        // the blend.
        expectColour(probe(paintScene(ratio)), over(over(theme.graphBg, theme.analyzerIn), theme.analyzerOut));
    }
}

TEST_F(EqResponseGraphTest, GridLinesFallOnWholePixels)
{
    EqSettings settings;
    settings.gainDb = 5.9; // the summed curve on y = 70 ... 71, its fill down to 100: clear of the probes
    model.set(settings);
    const QImage image = paintScene(1);
    const int y = 30; // between the +15 and +10 dB lines
    // 1 kHz falls at x = 339.79 and 400 Hz at 260.20, so the lines belong in columns 340 and 260.
    // A line left at its fractional place would smear into a neighbouring column, which the checks
    // on either side would catch.
    const int at1k = static_cast<int>(std::round(geo::xForHz(grid(), 1000)));
    const int at400 = static_cast<int>(std::round(geo::xForHz(grid(), 400)));
    expectColour(image.pixelColor(at1k, y), over(theme.graphBg, theme.graphGrid), 1);
    expectColour(image.pixelColor(at1k - 1, y), theme.graphBg, 0);
    expectColour(image.pixelColor(at1k + 1, y), theme.graphBg, 0);
    // The 400 Hz line is a minor one, drawn at half the grid's opacity; the line at -5 dB below is
    // treated alike.
    expectColour(image.pixelColor(at400, y), over(theme.graphBg, ui::withOpacity(theme.graphGrid, 0.5)), 1);
    // Column 10 stands near 22 Hz, left of the 30 Hz line. Row 100 is 0 dB and row 125 is 100 + 5
    // x 5, or -5 dB.
    expectColour(image.pixelColor(10, 100), over(theme.graphBg, theme.zeroLine), 1);
    expectColour(image.pixelColor(10, 101), theme.graphBg, 0);
    expectColour(image.pixelColor(10, 125), over(theme.graphBg, ui::withOpacity(theme.graphGrid, 0.5)), 1);
}

TEST_F(EqResponseGraphTest, TheSummedResponseIsALineOverAFillDownToTheZeroLine)
{
    // +5.9 dB over +-20 dB in 200 points puts the line on y = 70 ... 71 exactly.
    EqSettings settings;
    settings.gainDb = 5.9;
    model.set(settings);
    // Halfway along the logarithmic scale, about 632 Hz.
    const int x = 300; // clear of every grid line
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = paintScene(ratio);
        const auto at = [&](double y) {
            return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
        };
        // Height 70.5 is row 70 at ratio 1 and row 141 at ratio 2, both inside the line.
        expectColour(at(70.5), theme.curve);
        expectColour(at(85), over(theme.graphBg, theme.curveFill));
        expectColour(at(65), theme.graphBg, 0);
        expectColour(at(120), theme.graphBg, 0);
    }

    // Below 0 dB the fill hangs under the zero line instead.
    settings.gainDb = -5.9;
    // The line now lies around y = 129.5, so 115 is in the fill and 85, inside the fill before,
    // must be bare again.
    model.set(settings);
    const QImage image = paintScene(1);
    expectColour(image.pixelColor(x, 115), over(theme.graphBg, theme.curveFill));
    expectColour(image.pixelColor(x, 85), theme.graphBg, 0);
}

TEST_F(EqResponseGraphTest, RepaintsWhenWhatItDrewChanges)
{
    // Qt sends no paint events to a hidden widget, so the window has to be on screen before
    // counting starts.
    graph.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph, test::mustHappenWithinMs));
    int paints = 0;
    struct Counter : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                onPaint();
            // Returning false passes the event on to the graph; true would swallow the paint.
            return false;
        }
    } counter;
    counter.onPaint = [&] { ++paints; };
    graph.installEventFilter(&counter);

    // The entries run in order on the same model, each touching something the others leave alone.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"settings", [&] { EqSettings s = model.settings(); s.gainDb = 3; model.set(s); }},
        {"dB range", [&] { model.cycleDbRange(); }},
        {"sample rate", [&] { model.sampleRate.set(44100); }},
        {"active node", [&] { model.activeNode.set(1); }},
        {"analyser revision", [&] { model.analyzerRevision.set(7); }},
        {"hovered knob", [&] { graph.setHoverKnob(EqKnobID{2, EqBandParam::q}); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Every paint already asked for (the last change's too) happens
        // first, so that only this change can be counted.
        test::settleEvents();
        paints = 0;
        change();
        // A repaint is only scheduled by the change and arrives through the event loop. More than
        // one paint is accepted, since the window system may ask for its own.
        EXPECT_TRUE(test::runMainLoopUntil([&] { return paints > 0; }));
    }
    graph.removeEventFilter(&counter);
}

TEST_F(EqResponseGraphTest, DraggingABandHandleEditsThatBandAndShowsItsReadout)
{
    EqSettings settings;
    settings.bands[2].freqHz = 1200;
    model.set(settings);
    int reports = 0;
    model.onSettingsChanged = [&](const EqSettings&) { ++reports; };
    // Kept fixed for the whole drag, because handle(2) moves along with the band.
    const QPoint start = handle(2);
    // The readout's line: ending 8 points left of the ruler, 18 above the bottom.
    const auto readoutPixels = [&] {
        const QImage image = test::grabbed(graph);
        std::vector<QRgb> row;
        for (int x = 480; x < 592; ++x)
            row.push_back(image.pixel(x, graphHeight - 22));
        return row;
    };
    // Taken before the press, as the reference for both the readout appearing and its going away.
    const std::vector<QRgb> idle = readoutPixels();

    // Inside the disc, below the 0 dB line: the band is still off, so its
    // handle is drawn at 0.55 opacity, in the active colour while pressed.
    const auto discPixel = [&] { return test::grabbed(graph).pixelColor(handle(2) + QPoint(0, 2)); };
    QTest::mousePress(&graph, Qt::LeftButton, {}, start);
    // A press alone selects the node. The settings stay as they were, so no report is due until
    // the pointer moves.
    EXPECT_EQ(model.activeNode.peek(), 2);
    expectColour(discPixel(), over(theme.graphBg, ui::withOpacity(theme.nodeActive, 0.55)));
    EXPECT_EQ(reports, 0);

    QTest::mouseMove(&graph, start + QPoint(60, -40));
    const EqBand& band = model.settings().bands[2];
    EXPECT_TRUE(band.on);
    // 60 of 600 points is a tenth of the range, giving about 2394 Hz; 40 points up at 5 per dB
    // gives 8 dB. The move also switches the band on and leaves its Q alone.
    EXPECT_NEAR(band.freqHz, 1200 * std::pow(1000.0, 0.1), 1e-6);
    EXPECT_NEAR(band.gainDb, 8, 1e-9);
    EXPECT_EQ(band.q, 1);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(EqGraphReadout::text(model.settings(), 2).toStdString(), "2.39 kHz   +8.0 dB   Q 1.00");
    EXPECT_NE(readoutPixels(), idle);

    QTest::mouseRelease(&graph, Qt::LeftButton, {}, start + QPoint(60, -40));
    EXPECT_EQ(model.activeNode.peek(), std::nullopt);
    // The band's boost stays above the 0 dB line at y = 100, so the edit itself leaves row 178
    // unchanged and the comparison sees just the readout.
    EXPECT_EQ(readoutPixels(), idle);
    expectColour(discPixel(), theme.node); // on now, and no longer active
}

TEST_F(EqResponseGraphTest, ModifiersAreReadAtEachEvent)
{
    const QPoint start = handle(1);
    QTest::mousePress(&graph, Qt::LeftButton, {}, start);
    QTest::mouseMove(&graph, start + QPoint(0, -20)); // gain: 20 points of 200 over 40 dB
    EXPECT_NEAR(model.settings().bands[1].gainDb, 4, 1e-9);

    // Moves carry the modifiers held at that moment.
    QMouseEvent shifted(QEvent::MouseMove, QPointF(start + QPoint(0, -44)), graph.mapToGlobal(QPointF(start)),
                        Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    // With Shift the 24 points since the last event go to Q and not to gain: 24 / 240 of a
    // 100-fold range raises it from 1 to about 1.58. The gain keeps its 4 dB. The global position
    // stays at the start in both hand-made events, so the drag has to follow the local one.
    QApplication::sendEvent(&graph, &shifted);
    EXPECT_NEAR(model.settings().bands[1].gainDb, 4, 1e-9);
    EXPECT_NEAR(model.settings().bands[1].q, std::pow(100.0, 0.1), 1e-9);

    QMouseEvent fine(QEvent::MouseMove, QPointF(start + QPoint(80, -44)), graph.mapToGlobal(QPointF(start)),
                     Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(&graph, &fine);
    // The height is the same as in the last event, so this step is purely sideways. Alt divides
    // the travel by eight: 80 / 600 / 8 is 1/60 of the range, taking 200 Hz to about 224.4 Hz.
    EXPECT_NEAR(model.settings().bands[1].freqHz, 200 * std::pow(1000.0, 80.0 / 600 / 8), 1e-9);
    QTest::mouseRelease(&graph, Qt::LeftButton, {}, start + QPoint(80, -44));
}

// Alt-drag is the window manager's on many desktops: a middle-button drag is
// the fine drag there, eight times slower in both directions.
TEST_F(EqResponseGraphTest, AMiddleButtonDragIsTheFineDrag)
{
    const QPoint start = handle(1);
    // No modifier is held, so the button alone must select the slow rate. The 40 points up then
    // give 1 dB where a left-button drag would give 8.
    QTest::mousePress(&graph, Qt::MiddleButton, {}, start);
    EXPECT_EQ(model.activeNode.peek(), 1);
    QTest::mouseMove(&graph, start + QPoint(80, -40));
    EXPECT_NEAR(model.settings().bands[1].freqHz, 200 * std::pow(1000.0, 80.0 / 600 / 8), 1e-9);
    EXPECT_NEAR(model.settings().bands[1].gainDb, 8.0 / 8, 1e-9);
    QTest::mouseRelease(&graph, Qt::MiddleButton, {}, start + QPoint(80, -40));
    EXPECT_EQ(model.activeNode.peek(), std::nullopt);
}

TEST_F(EqResponseGraphTest, ACutDragOnlyMovesItsFrequency)
{
    const QPoint start = handle(-2);
    QTest::mousePress(&graph, Qt::LeftButton, {}, start);
    // A purely vertical move still switches the cut on but must not shift its frequency.
    QTest::mouseMove(&graph, start + QPoint(0, 50));
    EXPECT_TRUE(model.settings().highCut.on);
    EXPECT_DOUBLE_EQ(model.settings().highCut.freqHz, 16000);
    QTest::mouseMove(&graph, start + QPoint(-60, 50));
    // A tenth of the range to the left: 16000 / 1.995 is about 8019 Hz.
    EXPECT_NEAR(model.settings().highCut.freqHz, 16000 * std::pow(1000.0, -0.1), 1e-6);
    QTest::mouseRelease(&graph, Qt::LeftButton, {}, start + QPoint(-60, 50));
    // The 50 points of downward travel must not end up in the gain or in a band.
    EXPECT_EQ(model.settings().gainDb, 0);
    EXPECT_EQ(model.settings().bands, EqSettings{}.bands);
}

TEST_F(EqResponseGraphTest, ADoubleClickTogglesTheNearestNodeOnce)
{
    // About 4 points off the centre, so the node has to be found by nearness and not by an exact
    // hit.
    const QPoint near3 = handle(3) + QPoint(3, -3);
    // As Qt delivers it: press, release, then the second press as a double click.
    QTest::mouseClick(&graph, Qt::LeftButton, {}, near3);
    QTest::mouseDClick(&graph, Qt::LeftButton, {}, near3);
    EXPECT_EQ(model.activeNode.peek(), 3);
    QTest::mouseRelease(&graph, Qt::LeftButton, {}, near3);
    // A second toggle, on the release for example, would have switched the band off again.
    EXPECT_TRUE(model.settings().bands[3].on);
    EXPECT_EQ(model.activeNode.peek(), std::nullopt);

    // A plain click afterwards toggles nothing.
    QTest::mouseClick(&graph, Qt::LeftButton, {}, near3);
    EXPECT_TRUE(model.settings().bands[3].on);
    EXPECT_EQ(std::count_if(model.settings().bands.begin(), model.settings().bands.end(),
                            [](const EqBand& b) { return b.on; }),
              1);
}

TEST_F(EqResponseGraphTest, APressClearsTheHoveredKnob)
{
    int cleared = 0;
    graph.onHoverKnobCleared = [&] { ++cleared; };
    graph.setHoverKnob(EqKnobID{-3, EqBandParam::freq});
    // The press both empties the graph's own hover state and calls the callback; the second click
    // finds it empty and must stay silent.
    QTest::mouseClick(&graph, Qt::LeftButton, {}, QPoint(300, 100));
    EXPECT_EQ(graph.hoverKnob(), std::nullopt);
    EXPECT_EQ(cleared, 1);
    QTest::mouseClick(&graph, Qt::LeftButton, {}, QPoint(300, 100));
    EXPECT_EQ(cleared, 1); // nothing left to clear
}

TEST_F(EqResponseGraphTest, TheChipSitsLeftOfTheRulerAndKeepsItsClicks)
{
    auto* chip = new QPushButton(QStringLiteral("20dB"));
    chip->setFixedSize(30, 20);
    int clicks = 0;
    QObject::connect(chip, &QPushButton::clicked, [&] { ++clicks; });
    graph.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph, test::mustHappenWithinMs));
    // Added after the window is shown, and Qt does not show a child given to a visible parent by
    // itself. The click further down reaches the chip only if this call shows it.
    graph.setDbRangeChip(chip);
    EXPECT_EQ(chip->parentWidget(), &graph);
    // The right edge stays 4 points left of the ruler: 626 - 26 - 4 - 30 = 566. After the resize
    // it is 426 - 26 - 4 - 30 = 366, and a 44-point chip grows leftwards to 352.
    EXPECT_EQ(chip->geometry(), QRect(566, 6, 30, 20));

    graph.resize(426, graphHeight);
    EXPECT_EQ(chip->geometry(), QRect(366, 6, 30, 20));
    chip->setFixedSize(44, 20); // a longer text
    EXPECT_EQ(chip->geometry(), QRect(352, 6, 44, 20));

    // Through the window, as a real click finds its widget.
    QTest::mouseClick(graph.windowHandle(), Qt::LeftButton, {}, chip->geometry().center());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(model.settings(), EqSettings{});
    // A press that also reached the graph could count as the first half of a double click on a
    // node.
    EXPECT_EQ(graph.editing().lastTapNode(), std::nullopt);
}

TEST_F(EqResponseGraphTest, OtherButtonsDoNotEdit)
{
    QTest::mousePress(&graph, Qt::RightButton, {}, handle(2));
    // The settings must not change here, so handle(2) gives the same point in all three calls.
    QTest::mouseMove(&graph, handle(2) + QPoint(40, -40));
    QTest::mouseRelease(&graph, Qt::RightButton, {}, handle(2) + QPoint(40, -40));
    EXPECT_EQ(model.settings(), EqSettings{});
    EXPECT_EQ(model.activeNode.peek(), std::nullopt);
}

} // namespace
} // namespace zorv
