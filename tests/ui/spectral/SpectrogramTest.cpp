/*
 * Exercises the spectrogram drawing from the pure image up to the widget that hosts it. The image
 * tests build a uniform or hand-made level table plus a gain mask, render it over a frame window
 * and probe single pixels. The host tests go through the model instead: they set a spectral state,
 * then an analysis carrying that state's id, and read what the widget paints or how often it
 * rebuilt its picture. A last test paints the brush outline straight from the model's brush point.
 */
#include "ui/spectral/BrushOutline.h"
#include "ui/spectral/SpectrogramImage.h"
#include "ui/spectral/SpectrumHost.h"

#include "ui/support/ViewTestSupport.h"

#include "dsp/spectral/AudioEditorSpectralPalette.h"
#include "editor/ModelTestSupport.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace zorv::ui {
namespace {

using AudioEditorSpectral::Analysis;
using AudioEditorSpectral::Mask;

constexpr int kBands = 256;

// Gives every band of every column the same level, so a probe's expected colour does not depend on
// where it lands. The state id matters only to the host tests, where it must equal the model's
// state.
std::shared_ptr<Analysis> analysisOf(int64_t columns, uint8_t level, int64_t stateID = 1)
{
    return std::make_shared<Analysis>(stateID, columns,
                                      std::vector<uint8_t>(static_cast<std::size_t>(columns * kBands), level));
}

QColor paletteColor(int index)
{
    const auto& c = AudioEditorSpectral::palette()[static_cast<std::size_t>(index)];
    return {c.red, c.green, c.blue};
}

// Rebuilds the colour from red, green and blue alone, because QColor's equality also compares
// alpha.
QColor at(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return {c.red(), c.green(), c.blue()};
}

TEST(SpectrogramImage, levelsAndUnchangedGainsColourThroughThePalette)
{
    struct Case {
        uint8_t level;
        QColor expected;
    };
    // The two ends of the level scale. Ten columns of 100 frames fill the 1000-frame window
    // exactly, so no pixel lies beyond the data.
    for (const Case c : {Case{255, QColor(252, 255, 164)}, Case{0, QColor(0, 0, 4)}}) {
        const auto analysis = analysisOf(10, c.level);
        const Mask mask(10);
        const QImage image = SpectrogramImage{*analysis, mask, 100, 0, 1000}.build({64, 48});
        ASSERT_EQ(image.size(), QSize(64, 48));
        // The four corners and a middle point catch a picture that stops one row or column short.
        for (QPoint p : {QPoint(0, 0), QPoint(63, 0), QPoint(0, 47), QPoint(63, 47), QPoint(31, 24)})
            EXPECT_EQ(at(image, p.x(), p.y()), c.expected) << int(c.level) << " at " << p.x() << "," << p.y();
    }
}

TEST(SpectrogramImage, paletteIndexSpansMinus100ToMinus10Decibels)
{
    struct Case {
        float db;
        int index;
    };
    // The range is 90 dB wide: -55 gives 45 / 90 × 255 = 127.5, which is cut to 127, not rounded
    // up. Values outside the range clamp to 0 or 255.
    const Case cases[] = {{-120, 0}, {-100, 0}, {-55, 127}, {-10, 255}, {0, 255}, {-200, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SpectrogramImage::paletteIndex(c.db), c.index) << c.db;
}

TEST(SpectrogramImage, silencedCellsKeepThirtyPercentOfTheirColourAndRaisedOnesBrighten)
{
    const auto analysis = analysisOf(4, 200); // 200/255 × 120 − 120 ≈ −25.9 dB
    const QColor unedited = paletteColor(SpectrogramImage::paletteIndex(200.0f / 255.0f * 120.0f - 120.0f));
    struct Case {
        float gain;
        QColor expected;
    };
    // Gain 0 has no finite decibel value, so it is expected as a scaled colour rather than a
    // palette entry. Each channel is cut to an integer, and blue stays at 4 or more, the blue of
    // the palette's darkest colour.
    const QColor floor(static_cast<int>(unedited.red() * 0.3f), static_cast<int>(unedited.green() * 0.3f),
                       std::max(4, static_cast<int>(unedited.blue() * 0.3f)));
    // Gain 2 adds 20 × log10(2) ≈ 6.02 dB before the palette lookup, about 17 palette steps up.
    const Case cases[] = {
        {1.0f, unedited},
        {0.0f, floor},
        {2.0f, paletteColor(SpectrogramImage::paletteIndex(200.0f / 255.0f * 120.0f - 120.0f + 20.0f * std::log10(2.0f)))},
    };
    for (const Case& c : cases) {
        Mask mask(4);
        std::fill(mask.values.begin(), mask.values.end(), c.gain);
        const QImage image = SpectrogramImage{*analysis, mask, 100, 0, 400}.build({40, 30});
        EXPECT_EQ(at(image, 20, 15), c.expected) << c.gain;
    }
}

TEST(SpectrogramImage, zoomedOutAPixelShowsTheLoudestColumnItCovers)
{
    // 100 columns of 10 frames over 10 pixels: each pixel spans 10 columns.
    std::vector<uint8_t> levels(100 * kBands, 0);
    // Levels are stored column after column, 256 bands each, so column 37 starts at 37 * kBands.
    for (int band = 0; band < kBands; ++band)
        levels[static_cast<std::size_t>(37 * kBands + band)] = 255; // one loud column in pixel 3
    const Analysis analysis(1, 100, levels);
    const Mask mask(100);
    const QImage image = SpectrogramImage{analysis, mask, 10, 0, 1000}.build({10, 8});
    // Pixel 3 covers columns 30 to 39. An average over them would leave it dark, and the dark
    // neighbours show that the peak does not spread.
    EXPECT_EQ(at(image, 3, 4), QColor(252, 255, 164));
    EXPECT_EQ(at(image, 2, 4), QColor(0, 0, 4));
    EXPECT_EQ(at(image, 4, 4), QColor(0, 0, 4));
}

// One case each for a mask of 11 columns against 10, a zero width and a window of zero frames. All
// give a null image.
TEST(SpectrogramImage, nothingIsDrawnForMismatchedColumnsOrAnEmptyArea)
{
    const auto analysis = analysisOf(10, 100);
    const Mask other(11);
    const Mask mask(10);
    EXPECT_TRUE((SpectrogramImage{*analysis, other, 100, 0, 1000}.build({20, 20}).isNull()));
    EXPECT_TRUE((SpectrogramImage{*analysis, mask, 100, 0, 1000}.build({0, 20}).isNull()));
    EXPECT_TRUE((SpectrogramImage{*analysis, mask, 100, 0, 0}.build({20, 20}).isNull()));
}

// A shown 120 by 60 host over a 4000-frame model. Members are destroyed in reverse order, so the
// host goes before the theme and model it was built from; keep it declared last.
struct HostFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(test::useBundledFont());
        model = sandbox.makeModel();
        model->load(test::rampBuffer(4000), {}, std::nullopt, std::nullopt, 0);
        // The bytes read as red, green, blue, alpha, so alpha is 0x40 here while the placeholder
        // test expects the same colour at 0xFF.
        theme.colors.set(AudioEditorThemeColor::waveBg, 0x10203040); // translucent
        theme.colors.set(AudioEditorThemeColor::infoText, 0xFFFFFFFF);
        host = std::make_unique<SpectrumHost>(*model, theme);
        host->resize(120, 60);
        host->show();
    }
    // Several passes, so that events posted while handling earlier ones are run too.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // The returned state supplies the id and column count that a matching analysis needs.
    AudioEditorSpectral::State makeState()
    {
        AudioEditorSpectral::State state(model->buffer.get(), model->generation.get());
        model->spectral.set(state);
        return state;
    }

    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model;
    AudioEditorTheme theme;
    std::unique_ptr<SpectrumHost> host;
};

TEST_F(HostFixture, showsTheOpaquePlaceholderUntilTheStatesAnalysisArrives)
{
    const AudioEditorSpectral::State state = makeState();
    // An analysis of another state is never drawn.
    model->spectralAnalysis.set(analysisOf(state.geometry.columns, 255, state.id + 1));
    // The foreign analysis is at full level, so drawing it by mistake would turn the probe bright
    // instead of leaving the background.
    const QImage waiting = test::grabbed(*host);
    EXPECT_TRUE(host->showsPlaceholder());
    EXPECT_EQ(test::pixel(waiting, 2, 2), QColor(0x10, 0x20, 0x30, 0xFF));
    bool text = false;
    // Scans the middle row for any bright pixel rather than a fixed one, since glyph positions are
    // not known; the background's red is only 0x10.
    for (int x = 30; x < 90; ++x)
        text |= test::pixel(waiting, x, 30).red() > 0x80;
    EXPECT_TRUE(text) << "\"Analyzing…\" in the middle";

    model->spectralAnalysis.set(analysisOf(state.geometry.columns, 255, state.id));
    const QImage drawn = test::grabbed(*host);
    EXPECT_FALSE(host->showsPlaceholder());
    EXPECT_EQ(test::pixel(drawn, 60, 30), QColor(252, 255, 164));
}

TEST_F(HostFixture, rebuildsForARevisionOrAWindowButNotForOtherChanges)
{
    const AudioEditorSpectral::State state = makeState();
    model->spectralAnalysis.set(analysisOf(state.geometry.columns, 100, state.id));
    // The grab forces a paint, and the first paint with a matching analysis builds the picture
    // once.
    test::grabbed(*host);
    ASSERT_EQ(host->rebuildCount(), 1);
    model->cursorFrame.set(77);
    model->playheads.set({{1, 10.0}});
    test::grabbed(*host);
    EXPECT_EQ(host->rebuildCount(), 1);
    // The brush paints in place: only the revision tells.
    model->spectralRevision.set(model->spectralRevision.peek() + 1);
    test::grabbed(*host);
    EXPECT_EQ(host->rebuildCount(), 2);
    // Zooming changes the frames on show, so the picture is built again though its data is the
    // same.
    model->setZoom(2.0, 1000.0, 60.0, 120.0);
    test::grabbed(*host);
    EXPECT_EQ(host->rebuildCount(), 3);
}

TEST_F(HostFixture, aChangeOfWhatItReadRepaintsIt)
{
    const AudioEditorSpectral::State state = makeState();
    settle();
    model->spectralAnalysis.set(analysisOf(state.geometry.columns, 100, state.id));
    // Deliberately no grab: it would paint the widget by itself and hide a missing repaint
    // request.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !host->showsPlaceholder(); }));
}

TEST(BrushOutline, aCircleOfTheBrushSizeAtTheModelsPoint)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    // Reads the model at each call, so the same lambda serves before and after the point is set.
    // At ratio 1 points and device pixels coincide.
    const auto draw = [&] {
        return test::paintedImage({100, 100}, 1, [&](QPainter& p, QSizeF s) { BrushOutline::paint(p, s, *model); },
                                  QColor(128, 128, 128));
    };
    const QColor grey(128, 128, 128);
    EXPECT_EQ(test::pixel(draw(), 70, 50), grey) << "no point, no outline";
    model->spectralBrushPoint.set(AudioEditorModel::Point{50, 50});
    const QImage image = draw();
    // Radius 20 around (50, 50) crosses x = 70 and radius 12 crosses x = 62. The probes at 66, 50
    // and 74 lie between the rings, at the centre and outside, where the grey must survive.
    EXPECT_NE(test::pixel(image, 70, 50), grey); // the 40-point circle
    EXPECT_NE(test::pixel(image, 62, 50), grey); // the 24-point inner circle
    EXPECT_EQ(test::pixel(image, 66, 50), grey);
    EXPECT_EQ(test::pixel(image, 50, 50), grey);
    EXPECT_EQ(test::pixel(image, 74, 50), grey);
}

} // namespace
} // namespace zorv::ui
