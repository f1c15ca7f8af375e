/*
 * Checks the two value types that the equaliser panel is drawn from: the layout, which derives
 * sizes from a few fixed metrics, and the theme, which derives its colours from the audio editor's
 * theme. The layout tests pin the metrics first and then the sums built on them, including panels
 * too small to hold their parts. The theme tests build source themes with known packed colours,
 * construct an EqTheme from each and compare its fields with the expected key and alpha.
 */
#include "ui/eq/EqLayout.h"
#include "ui/eq/EqTheme.h"

#include "settings/AudioEditorTheme.h"
#include "settings/AudioEditorThemeColor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace zorv {
namespace {

// The other layout results rest on these numbers: 40 + 74 = 114 points are taken from the panel's
// height, and three side columns of 84 make the 252 taken from its width. Changing one of them
// shifts the expected values in the next test.
TEST(EqLayoutTest, PanelMetrics)
{
    const EqLayout layout;
    EXPECT_EQ(layout.topBarHeight, 40);
    EXPECT_EQ(layout.buttonHeight, 24);
    EXPECT_EQ(layout.buttonGap, 7);
    EXPECT_EQ(layout.buttonFontSize, 11);
    EXPECT_EQ(layout.buttonPadding, 10);
    EXPECT_EQ(layout.sideMargin, 10);
    EXPECT_EQ(layout.bandRowHeight, 74);
    EXPECT_EQ(layout.sideColumnWidth, 84);
    EXPECT_EQ(layout.dbRulerWidth, 26);
    EXPECT_EQ(layout.knobSize, 24);
}

TEST(EqLayoutTest, GraphHeightAndBandColumnWidth)
{
    // Each row uses one number both as a panel height and as a panel width. For 257 the graph gets
    // 257 - 114 = 143 points, and a band column gets (257 - 252) / 4 = 1.25. Both differences are
    // held at 1 or more before use, so a tiny panel never yields zero or negative sizes.
    const EqLayout layout;
    struct Case {
        double panel;
        double graphHeight;
        double bandColumnWidth;
    };
    const Case cases[] = {
        {414, 300, (414 - 252) * 0.25}, // an ordinary panel: 40 + 300 + 74 high
        {115, 1, 0.25},                  // exactly one point of graph left; 1 / 4 of a column
        {114, 1, 0.25},                  // no room: the graph keeps 1 point
        {0, 1, 0.25},                    // nothing at all
        {252, 138, 0.25},                // width of exactly three side columns
        {253, 139, 0.25},                // one point over: max(1, 1) / 4
        {257, 143, 1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        EXPECT_DOUBLE_EQ(layout.graphHeight(c.panel), c.graphHeight);
        EXPECT_DOUBLE_EQ(layout.bandColumnWidth(c.panel), c.bandColumnWidth);
    }
    // A short panel puts the strip 1 point below the top bar.
    EXPECT_DOUBLE_EQ(layout.bandStripTop(50), 41);
    // The top bar's 40 points plus the 300 of graph that a 414-point panel leaves.
    EXPECT_DOUBLE_EQ(layout.bandStripTop(414), 340);
}

using Key = AudioEditorThemeColor;

// Every key its own colour with an alpha other than 0xFF, so that a field
// taking the wrong key, keeping the wrong alpha or losing its opacity shows.
AudioEditorTheme distinctTheme(std::uint32_t seed, double radius)
{
    // Colours are packed as 0xRRGGBBAA. With seed 0xF0E8D8, index 1 gives 0xFBEFDD41; index 2
    // overflows 24 bits, and the mask wraps it to 0x06F6E242. The step is odd, so different
    // indexes cannot wrap onto the same RGB. The alpha stays below 0xFF as long as the indexes
    // stay below 0xBF.
    AudioEditorTheme theme;
    for (const AudioEditorThemeColor key : AudioEditorThemeColor::allCases()) {
        const auto i = static_cast<std::uint32_t>(key.index());
        theme.colors.set(key, ((seed + i * 0x0B0705u) & 0xFFFFFFu) << 8 | (0x40u + i));
    }
    theme.buttonRadius = radius;
    return theme;
}

QColor rgba(std::uint32_t value)
{
    // Unpacks the same byte order with red on top: 0xECECEC80 becomes red, green and blue 236 with
    // alpha 128.
    return QColor(static_cast<int>(value >> 24), static_cast<int>(value >> 16 & 0xFF),
                  static_cast<int>(value >> 8 & 0xFF), static_cast<int>(value & 0xFF));
}

TEST(EqThemeTest, EachColourComesFromItsKeyWithItsAlpha)
{
    struct Field {
        const char* name;
        // A pointer to member lets one loop read a different theme field for each row.
        QColor EqTheme::*member;
        Key key;
        std::optional<std::uint32_t> alpha; // none: the key's own alpha
    };
    const Field fields[] = {
        {"topbarBg", &EqTheme::topbarBg, Key::topbarBg, 0xFF},
        {"buttonBg", &EqTheme::buttonBg, Key::topbarButtonBg, std::nullopt},
        {"buttonBorder", &EqTheme::buttonBorder, Key::topbarButtonBorder, std::nullopt},
        {"buttonText", &EqTheme::buttonText, Key::topbarButtonText, std::nullopt},
        {"accentBg", &EqTheme::accentBg, Key::accentBg, std::nullopt},
        {"accentFg", &EqTheme::accentFg, Key::accentFg, std::nullopt},
        {"graphBg", &EqTheme::graphBg, Key::waveBg, 0xFF},
        {"graphGrid", &EqTheme::graphGrid, Key::waveFg, 0x1C},
        {"graphText", &EqTheme::graphText, Key::waveFg, 0x99},
        {"zeroLine", &EqTheme::zeroLine, Key::waveFg, 0x55},
        {"curve", &EqTheme::curve, Key::waveFg, std::nullopt},
        {"curveFill", &EqTheme::curveFill, Key::waveFg, 0x16},
        {"bandCurve", &EqTheme::bandCurve, Key::waveFg, 0x55},
        {"node", &EqTheme::node, Key::waveFg, std::nullopt},
        {"nodeOff", &EqTheme::nodeOff, Key::waveFg, 0x66},
        {"nodeActive", &EqTheme::nodeActive, Key::waveMarker, std::nullopt},
        {"infoText", &EqTheme::infoText, Key::waveFg, 0xB3},
        {"analyzerIn", &EqTheme::analyzerIn, Key::eqAnalyzerIn, std::nullopt},
        {"analyzerOut", &EqTheme::analyzerOut, Key::eqAnalyzerOut, std::nullopt},
        {"bandTitle", &EqTheme::bandTitle, Key::topbarButtonText, std::nullopt},
        {"knobBody", &EqTheme::knobBody, Key::accentBg, std::nullopt},
        {"knobDial", &EqTheme::knobDial, Key::accentFg, std::nullopt},
        {"knobRing", &EqTheme::knobRing, Key::rulerBg, 0xFF},
        {"knobLabel", &EqTheme::knobLabel, Key::topbarButtonText, std::nullopt},
    };
    // Two unrelated themes, as a light and a dark one would be.
    for (const AudioEditorTheme& source : {distinctTheme(0xF0E8D8, 2.0), distinctTheme(0x1A2230, 5.5)}) {
        // The second source has other colours and another radius, so a value fixed inside EqTheme
        // could match one pass but not both.
        const EqTheme theme(source);
        EXPECT_EQ(theme.buttonRadius, source.buttonRadius);
        for (const Field& field : fields) {
            SCOPED_TRACE(field.name);
            const std::uint32_t value = source.rgba(field.key);
            // A given alpha replaces the low byte and keeps the RGB: 0xFBEFDD41 with 0x1C becomes
            // 0xFBEFDD1C.
            const std::uint32_t expected = field.alpha ? (value & 0xFFFFFF00u) | *field.alpha : value;
            EXPECT_EQ(theme.*field.member, rgba(expected));
        }
    }
}

TEST(EqThemeTest, LightAndDarkThemesGiveTheirOwnColours)
{
    // No waveMarker is set here, which is what the nodeActive check below depends on.
    AudioEditorTheme light;
    light.colors.set(Key::topbarBg, 0xECECEC80);
    light.colors.set(Key::waveFg, 0x202020FF);
    light.colors.set(Key::accentBg, 0x2F6FD0FF);
    AudioEditorTheme dark;
    dark.colors.set(Key::topbarBg, 0x1E1E1EFF);
    dark.colors.set(Key::waveFg, 0xC8D0E0E0);
    dark.colors.set(Key::waveMarker, 0xFFB000FF);

    const EqTheme fromLight(light);
    EXPECT_EQ(fromLight.topbarBg, QColor(0xEC, 0xEC, 0xEC, 0xFF)); // the theme's 0x80 alpha is dropped
    EXPECT_EQ(fromLight.graphGrid, QColor(0x20, 0x20, 0x20, 0x1C));
    EXPECT_EQ(fromLight.curve, QColor(0x20, 0x20, 0x20, 0xFF));
    // Without a marker colour of its own the theme marks with its accent.
    EXPECT_EQ(fromLight.nodeActive, QColor(0x2F, 0x6F, 0xD0, 0xFF));
    EXPECT_EQ(fromLight.knobBody, QColor(0x2F, 0x6F, 0xD0, 0xFF));

    const EqTheme fromDark(dark);
    EXPECT_EQ(fromDark.topbarBg, QColor(0x1E, 0x1E, 0x1E, 0xFF));
    // The key's own alpha is 0xE0, but this field swaps it for 0xB3, unlike node on the next line.
    EXPECT_EQ(fromDark.infoText, QColor(0xC8, 0xD0, 0xE0, 0xB3));
    EXPECT_EQ(fromDark.node, QColor(0xC8, 0xD0, 0xE0, 0xE0)); // unchanged keeps the key's alpha
    EXPECT_EQ(fromDark.nodeActive, QColor(0xFF, 0xB0, 0x00, 0xFF));
    // Guards the comparison operator too: it must not call two themes with different colours
    // equal.
    EXPECT_NE(fromDark, fromLight);
}

TEST(EqThemeTest, StandardThemeUsesBuiltInDefaults)
{
    const AudioEditorTheme& standard = AudioEditorTheme::standard();
    const EqTheme theme(standard);
    EXPECT_EQ(theme.buttonRadius, 2.0);
    // The expected colour is taken from the key's built-in default and not written out, so the
    // test holds if that default is changed.
    EXPECT_EQ(theme.analyzerIn, AudioEditorTheme::color(Key(Key::eqAnalyzerIn).builtInDefault()));
    EXPECT_EQ(theme.knobRing.alpha(), 255);
    EXPECT_EQ(theme.graphBg.alpha(), 255);
}

} // namespace
} // namespace zorv
