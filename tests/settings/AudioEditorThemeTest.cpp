/*
 * Checks how theme colours are keyed, looked up, read from JSON and written back as text. A theme
 * stores just the colours that were set, and a lookup fills the gaps with defaults, while parsing
 * returns a value for each key together with the names it could not read. The hand-written table
 * is the reference for names, defaults and order, and several tests walk it in step with the key
 * list, so both must keep the same order and length. The last test joins the two directions by
 * exporting a full set of colours and parsing it again.
 */
#include "settings/AudioEditorTheme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace zorv;
using Key = AudioEditorThemeColor;

namespace {

// Every key and its built-in default, in table order, written out once here
// so that a slip in the code's table shows.
const std::vector<std::pair<const char*, std::uint32_t>> table{
    {"topbar_bg", 0x101113FF}, {"topbar_button_bg", 0x101113FF}, {"topbar_button_border", 0x232323FF},
    {"topbar_button_text", 0x6B6B70FF}, {"topbar_action_bg", 0x1D1F27FF}, {"topbar_action_border", 0x00000000},
    {"topbar_action_text", 0x7F8592FF}, {"accent_bg", 0x6B6B70FF}, {"accent_fg", 0x101113FF},
    {"ruler_bg", 0x1D1F27FF}, {"ruler_text", 0x8A929EFF}, {"wave_bg", 0x090B0DFF}, {"wave_fg", 0xFFFFFFFF},
    {"wave_grid", 0xFFFFFF12}, {"wave_selection", 0x5C84C04D}, {"wave_cursor", 0xE0504AFF},
    {"wave_playhead", 0x969CA647}, {"wave_marker", 0x6B6B70FF}, {"info_text", 0x8A929EB3},
    {"dialog_bg", 0x101113FF}, {"dialog_text", 0x6B6B70FF}, {"eq_analyzer_in", 0x6E90BA73},
    {"eq_analyzer_out", 0xC4687A80},
};

// Lets a test write its JSON members inline. QJsonObject keeps members sorted by name and insert
// replaces an existing one, so the order given here is lost and the last of two equal names wins.
QJsonObject objectOf(std::initializer_list<std::pair<QString, QJsonValue>> members)
{
    QJsonObject object;
    for (const auto& [name, value] : members)
        object.insert(name, value);
    return object;
}

} // namespace

TEST(AudioEditorThemeColorTest, KeysAreInTableOrderAndMapBackExactly)
{
    // Stops the test on a length mismatch, because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(Key::allCases().size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Key key = Key::allCases()[i];
        EXPECT_EQ(key.index(), i);
        EXPECT_EQ(key.rawValue(), table[i].first);
        EXPECT_EQ(Key::fromRawValue(table[i].first), key);
    }
    // Names must match exactly: a capital letter or a trailing space finds no key. The button
    // radius belongs to the theme but is not a colour key.
    EXPECT_EQ(Key::fromRawValue("Wave_bg"), std::nullopt);
    EXPECT_EQ(Key::fromRawValue("wave_bg "), std::nullopt);
    EXPECT_EQ(Key::fromRawValue("topbar_button_radius"), std::nullopt);
}

TEST(AudioEditorThemeTest, StandardDrawsWithEveryBuiltInDefault)
{
    const AudioEditorTheme& standard = AudioEditorTheme::standard();
    // With nothing stored, each colour checked in the loop below has to come from the lookup's own
    // defaults. The wave marker passes too, since its table default equals that of the accent it
    // falls back to.
    EXPECT_TRUE(standard.colors.empty());
    EXPECT_EQ(standard.buttonRadius, 2.0);
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(standard.rgba(Key::allCases()[i]), table[i].second) << table[i].first;
}

// An unset marker follows the accent that this theme has set, not the built-in one, until it gets
// a colour of its own.
TEST(AudioEditorThemeTest, WaveMarkerFallsBackToTheThemesOwnAccent)
{
    AudioEditorTheme theme;
    theme.colors.set(Key::accentBg, 0x12345678);
    EXPECT_EQ(theme.rgba(Key::waveMarker), 0x12345678u);
    EXPECT_EQ(theme.rgba(Key::accentFg), 0x101113FFu); // other keys keep their defaults

    theme.colors.set(Key::waveMarker, 0xABCDEF01);
    EXPECT_EQ(theme.rgba(Key::waveMarker), 0xABCDEF01u);
}

TEST(AudioEditorThemeTest, EqualityComparesKeysColoursAndRadius)
{
    AudioEditorTheme a, b;
    a.colors.set(Key::waveBg, 0x11223344);
    EXPECT_NE(a, b);
    b.colors.set(Key::waveBg, 0x11223344);
    EXPECT_EQ(a, b);
    // A key set to its default is still a key the other theme lacks.
    b.colors.set(Key::waveFg, 0xFFFFFFFF);
    // Both themes would draw the same wave_fg here, yet they differ, because equality looks at
    // which keys are stored and not at the resolved colours.
    EXPECT_NE(a, b);
    b.colors.erase(Key::waveFg);
    EXPECT_EQ(a, b);
    b.buttonRadius = 3.0;
    EXPECT_NE(a, b);
    // NaN is unequal to itself, so two themes with the same colours and NaN radii still compare as
    // different.
    a.buttonRadius = b.buttonRadius = std::nan("");
    EXPECT_NE(a, b);
}

// The packed value is red, green, blue, alpha from the highest byte down, whereas QColor's own
// packed form puts alpha first. Alpha 0x80 is 128 / 255, about 0.502.
TEST(AudioEditorThemeTest, DisplayColourTakesEachByteOver255InRgbaOrder)
{
    const QColor colour = AudioEditorTheme::color(0x11223380);
    EXPECT_EQ(colour.spec(), QColor::Rgb);
    EXPECT_EQ(colour.red(), 0x11);
    EXPECT_EQ(colour.green(), 0x22);
    EXPECT_EQ(colour.blue(), 0x33);
    EXPECT_EQ(colour.alpha(), 0x80);
    EXPECT_NEAR(colour.alphaF(), 0x80 / 255.0, 1e-6); // QColor answers in float
    EXPECT_EQ(AudioEditorTheme::color(0x000000FF).alpha(), 255);
    EXPECT_EQ(AudioEditorTheme::color(0xFFFFFF00).alpha(), 0);
}

// Each pure colour yields its own weight, and the alpha byte varies between the cases to show that
// it has no effect. The weights add up to 1 (0.299 + 0.587 + 0.114), so white gives 1.0.
TEST(AudioEditorThemeTest, LuminanceWeighsRedGreenBlueAndIgnoresAlpha)
{
    EXPECT_DOUBLE_EQ(AudioEditorTheme::luminance(0xFF0000FF), 0.299);
    EXPECT_DOUBLE_EQ(AudioEditorTheme::luminance(0x00FF0000), 0.587);
    EXPECT_DOUBLE_EQ(AudioEditorTheme::luminance(0x0000FF7F), 0.114);
    EXPECT_DOUBLE_EQ(AudioEditorTheme::luminance(0xFFFFFF00), 1.0);
}

// After trimming, a text needs "#" and then six characters, which get alpha FF, or eight, whose
// last two are the alpha. Tabs and Unicode spaces are trimmed at the ends but a line feed is not.
// The length decides even where the number would fit: "#0000000000ff" is refused. Values that are
// not strings give nothing.
TEST(AudioEditorThemeTest, ReadsColourTexts)
{
    struct Case {
        QJsonValue value;
        std::optional<std::uint32_t> expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral("#1a2B3c"), 0x1A2B3CFFu},
        {QStringLiteral("#1A2B3C4d"), 0x1A2B3C4Du},
        {QStringLiteral("#00000000"), 0x00000000u},
        {QStringLiteral(" \t#102030\t "), 0x102030FFu},
        // A no-break space and an ideographic space are spaces too.
        {QString::fromUtf8("\u00A0#102030\u3000"), 0x102030FFu},
        // A sign counts as a character, and "-" is allowed before zero only.
        {QStringLiteral("#+a0b0c"), 0x0A0B0CFFu},
        {QStringLiteral("#+a0b0c1"), std::nullopt},
        {QStringLiteral("#+a0b0c12"), 0x0A0B0C12u},
        {QStringLiteral("#-00000"), 0x000000FFu},
        {QStringLiteral("#-000001"), std::nullopt},
        {QStringLiteral("#+"), std::nullopt},
        {QStringLiteral("#102030\n"), std::nullopt},
        {QStringLiteral("\n#102030"), std::nullopt},
        {QStringLiteral("#abc"), std::nullopt},
        {QStringLiteral("#abcde"), std::nullopt},
        {QStringLiteral("#abcdef0"), std::nullopt},
        {QStringLiteral("#abcdef012"), std::nullopt},
        {QStringLiteral("#0000000000ff"), std::nullopt},
        {QStringLiteral("#12345g"), std::nullopt},
        {QStringLiteral("# 123456"), std::nullopt},
        {QStringLiteral("#"), std::nullopt},
        {QStringLiteral("102030"), std::nullopt},
        {QStringLiteral("0x102030"), std::nullopt},
        {QStringLiteral("red"), std::nullopt},
        {QString::fromUtf8("#\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16"), std::nullopt}, // full-width digits
        {QJsonValue(0x102030), std::nullopt},
        {QJsonValue(true), std::nullopt},
        {QJsonValue(QJsonValue::Null), std::nullopt},
        {QJsonValue(QJsonValue::Undefined), std::nullopt},
        {QJsonValue(QJsonArray{QStringLiteral("#102030")}), std::nullopt},
    };
    // The failure message is empty for the cases that are not strings, since toString() returns an
    // empty string for them.
    for (const Case& c : cases)
        EXPECT_EQ(AudioEditorTheme::rgbaFrom(c.value), c.expected) << c.value.toString().toStdString();
}

// A value that is no object acts like an object without members: nothing is recognised, each key
// is listed as skipped in table order, and the colours are still filled in completely. Undefined
// is also what QJsonObject::value() returns for an absent member, so a file without this section
// takes the same path.
TEST(AudioEditorThemeTest, ParsingSomethingThatIsNoObjectGivesTheDefaults)
{
    for (const QJsonValue& notObject : {QJsonValue(QStringLiteral("#102030")), QJsonValue(QJsonArray{1, 2}),
             QJsonValue(QJsonValue::Undefined), QJsonValue(7)}) {
        const auto parsed = AudioEditorTheme::parse(notObject, {});
        EXPECT_EQ(parsed.recognized, 0);
        // Must hold before front(), back() and the indexed loop below, which would otherwise read
        // outside the list.
        ASSERT_EQ(parsed.skipped.size(), 23u);
        EXPECT_EQ(parsed.skipped.front(), "audio_editor.topbar_bg");
        EXPECT_EQ(parsed.skipped.back(), "audio_editor.eq_analyzer_out");
        ASSERT_EQ(parsed.colors.size(), 23u);
        for (std::size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(parsed.skipped[i], std::string("audio_editor.") + table[i].first);
            EXPECT_EQ(parsed.colors.find(Key::allCases()[i]), table[i].second) << table[i].first;
        }
    }
}

TEST(AudioEditorThemeTest, ParsedWaveMarkerDefaultsToTheParsedAccent)
{
    const auto parsed = AudioEditorTheme::parse(objectOf({{"accent_bg", "#aabbcc"}, {"unknown", "#000000"}}), {});
    EXPECT_EQ(parsed.recognized, 1);
    // 23 keys less the accent that was read. The marker still counts as skipped although it takes
    // the accent's colour, and the unknown member is neither recognised nor listed.
    EXPECT_EQ(parsed.skipped.size(), 22u);
    EXPECT_EQ(parsed.colors.find(Key::accentBg), 0xAABBCCFFu);
    EXPECT_EQ(parsed.colors.find(Key::waveMarker), 0xAABBCCFFu);
    EXPECT_EQ(parsed.colors.size(), 23u);
}

// A member that cannot be read takes the caller's fallback for that key, and the built-in default
// if there is none. The marker's link to the accent comes after the fallback, so 0x05060708 is
// kept here.
TEST(AudioEditorThemeTest, UnreadableMembersTakeTheFallbackAndAreListed)
{
    AudioEditorThemeColors fallback;
    fallback.set(Key::waveBg, 0x01020304);
    fallback.set(Key::waveMarker, 0x05060708);
    const auto parsed = AudioEditorTheme::parse(
        objectOf({{"wave_bg", "darkblue"}, {"wave_fg", "#102030"}, {"accent_bg", 12}, {"wave_marker", "#1020"}}),
        fallback);
    EXPECT_EQ(parsed.recognized, 1);
    EXPECT_EQ(parsed.colors.find(Key::waveBg), 0x01020304u);     // fallback
    EXPECT_EQ(parsed.colors.find(Key::waveFg), 0x102030FFu);     // read
    EXPECT_EQ(parsed.colors.find(Key::accentBg), 0x6B6B70FFu);   // built-in default
    EXPECT_EQ(parsed.colors.find(Key::waveMarker), 0x05060708u); // the fallback wins over the accent
    // Searches by name because the list also holds the keys that the object lacks altogether, not
    // just the three unreadable ones.
    const auto listed = [&](const std::string& entry) {
        return std::find(parsed.skipped.begin(), parsed.skipped.end(), entry) != parsed.skipped.end();
    };
    EXPECT_TRUE(listed("audio_editor.wave_bg"));
    EXPECT_TRUE(listed("audio_editor.accent_bg"));
    EXPECT_TRUE(listed("audio_editor.wave_marker"));
    EXPECT_FALSE(listed("audio_editor.wave_fg"));
}

TEST(AudioEditorThemeTest, ExportLinesOfTheStandardTheme)
{
    const auto lines = AudioEditorTheme::exportLines(AudioEditorTheme::standard().colors, "");
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "\"audio_editor\": {");
    EXPECT_EQ(lines[1], "  \"topbar_bg\": \"#101113\",");
    EXPECT_EQ(lines[6], "  \"topbar_action_border\": \"#00000000\",");
    EXPECT_EQ(lines[14], "  \"wave_grid\": \"#ffffff12\",");
    EXPECT_EQ(lines[18], "  \"wave_marker\": \"#6b6b70\",");
    EXPECT_EQ(lines[23], "  \"eq_analyzer_out\": \"#c4687a80\"");
    EXPECT_EQ(lines[24], "},");

    // An empty set exports the defaults as well. The indent goes in front of each line, and
    // members get two more spaces.
    const auto indented = AudioEditorTheme::exportLines({}, "    ");
    EXPECT_EQ(indented[0], "    \"audio_editor\": {");
    EXPECT_EQ(indented[1], "      \"topbar_bg\": \"#101113\",");
    EXPECT_EQ(indented[24], "    },");
}

// Alpha FF is left out and gives six digits, while other alphas give eight. Without zero padding
// 0x0000FFFF would shorten to "#ff", which the reader refuses.
TEST(AudioEditorThemeTest, ColourTextsKeepLeadingZeros)
{
    EXPECT_EQ(AudioEditorTheme::colorText(0x0000FFFF), "#0000ff");
    EXPECT_EQ(AudioEditorTheme::colorText(0x000000FF), "#000000");
    EXPECT_EQ(AudioEditorTheme::colorText(0x00000001), "#00000001");
    EXPECT_EQ(AudioEditorTheme::colorText(0xFFFFFFFE), "#fffffffe");
}

TEST(AudioEditorThemeTest, ExportThenParseGivesBackEveryColour)
{
    AudioEditorThemeColors colours;
    std::uint32_t value = 0x0000FFFF;
    for (const Key key : Key::allCases()) {
        colours.set(key, value);
        // Alternate opaque and translucent colours, the high byte included.
        value = value * 2654435761u + 0x01000000u;
        // An even key makes the next colour opaque and an odd one gives it alpha 3C, so both text
        // lengths are exported. The unsigned product wraps modulo 2^32: key 0 holds 0x0000FFFF,
        // and key 1 then gets 0xDC7986FF.
        value = (key.index() % 2 == 0) ? (value | 0xFF) : (value & ~0xFFu) | 0x3C;
    }
    const auto lines = AudioEditorTheme::exportLines(colours, "  ");
    std::string text = "{";
    // The export is a fragment ending in "},", and JSON allows no comma after the last member. The
    // final line is therefore replaced by a bare "}" and the whole wrapped in outer braces; line
    // breaks are not needed.
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += i + 1 == lines.size() ? "}" : lines[i];
    text += "}";
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    ASSERT_TRUE(document.isObject()) << text;
    const auto parsed = AudioEditorTheme::parse(document.object().value("audio_editor"), {});
    EXPECT_EQ(parsed.recognized, 23);
    EXPECT_TRUE(parsed.skipped.empty());
    EXPECT_EQ(parsed.colors, colours);
}
