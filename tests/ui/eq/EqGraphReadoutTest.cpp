/*
 * Checks the text that the equaliser graph shows for one node. The function shownNode picks the
 * node from the active one and the hovered knob, and text turns settings plus that node number
 * into a line. Numbers from 0 up index the bands, while -1, -2 and -3 read out the low cut, the
 * high cut and the gain. Both are called without a widget, so tables of plain values can drive
 * them.
 */
#include "ui/eq/EqGraphReadout.h"

#include "dsp/eq/EqBandParam.h"
#include "dsp/eq/EqKnobID.h"
#include "dsp/eq/EqSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace zorv {
namespace {

TEST(EqGraphReadoutTest, ActiveNodeComesBeforeTheHoveredKnob)
{
    struct Case {
        std::optional<int64_t> active;
        std::optional<EqKnobID> hover;
        std::optional<int64_t> shown;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {2, std::nullopt, 2},
        {std::nullopt, EqKnobID{-3, EqBandParam::freq}, -3},
        {std::nullopt, EqKnobID{1, EqBandParam::q}, 1},
        {-1, EqKnobID{1, EqBandParam::gain}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EqGraphReadout::shownNode(c.active, c.hover), c.shown);
}

TEST(EqGraphReadoutTest, Texts)
{
    const auto settingsWith = [](auto change) {
        EqSettings settings;
        change(settings);
        return settings;
    };
    struct Case {
        EqSettings settings;
        int64_t node;
        const char* text;
    };
    // The form is chosen before rounding: 99.96 Hz is under 100, so it keeps one decimal and reads
    // 100.0 Hz. Exact ties differ by quantity: 250.5 Hz goes up to 251, but -3.25 dB becomes -3.2.
    // The sign follows whether the value is below zero, so -0.0 reads +0.0 while -0.04 reads -0.0.
    const Case cases[] = {
        {settingsWith([](EqSettings& s) { s.gainDb = 1.5; }), -3, "GAIN   +1.5 dB"},
        {settingsWith([](EqSettings& s) { s.gainDb = -4.5; }), -3, "GAIN   -4.5 dB"},
        {settingsWith([](EqSettings& s) { s.gainDb = 0; }), -3, "GAIN   +0.0 dB"},
        {settingsWith([](EqSettings& s) { s.gainDb = -0.0; }), -3, "GAIN   +0.0 dB"},
        {settingsWith([](EqSettings& s) { s.gainDb = -0.04; }), -3, "GAIN   -0.0 dB"},
        {EqSettings{}, -1, "LOW CUT   30.0 Hz   36 dB/oct"},
        {EqSettings{}, -2, "HIGH CUT   16.0 kHz   24 dB/oct"},
        {settingsWith([](EqSettings& s) { s.lowCut.freqHz = 440.4; }), -1, "LOW CUT   440 Hz   36 dB/oct"},
        {settingsWith([](EqSettings& s) { s.bands[2] = {true, 1000, 6, 0.707}; }), 2, "1.00 kHz   +6.0 dB   Q 0.71"},
        {settingsWith([](EqSettings& s) { s.bands[1] = {true, 250.5, -3.25, 10}; }), 1, "251 Hz   -3.2 dB   Q 10"},
        // Just under ten: the two-decimal form, even though it rounds to ten.
        {settingsWith([](EqSettings& s) { s.bands[1] = {true, 250, 0, 9.999}; }), 1, "250 Hz   +0.0 dB   Q 10.00"},
        // A band that is off shows its gain as stored.
        {settingsWith([](EqSettings& s) { s.bands[0] = {false, 99.96, 12, 0.5}; }), 0, "100.0 Hz   +12.0 dB   Q 0.50"},
        {settingsWith([](EqSettings& s) { s.bands[3] = {true, 12345, -20, 0.1}; }), 3, "12.3 kHz   -20.0 dB   Q 0.10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EqGraphReadout::text(c.settings, c.node).toStdString(), c.text);
}

TEST(EqGraphReadoutTest, ABandTheSettingsDoNotHoldReadsNothing)
{
    EqSettings settings;
    // Leaves indexes 0 and 1, so band 3, which the default settings do hold, is now out of range.
    settings.bands.resize(2);
    EXPECT_TRUE(EqGraphReadout::text(settings, 3).isEmpty());
    EXPECT_TRUE(EqGraphReadout::text(settings, 7).isEmpty());
    EXPECT_FALSE(EqGraphReadout::text(settings, 1).isEmpty());
}

} // namespace
} // namespace zorv
