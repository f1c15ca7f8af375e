/*
 * Checks how theme JSON becomes a theme entry and how an entry becomes JSON again. read() works on
 * text already in memory, with the file name and source supplying the id and a fallback name,
 * while load() takes a path and must refuse what is not a plain file of reasonable size. The
 * export tests cover the file name, the rounding of the radius and the exact layout, then pass the
 * exported text back through read() to show that the colours survive.
 */
#include "settings/ThemeFile.h"

#include "ThemeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <sys/stat.h>

using namespace zorv;
using Key = AudioEditorThemeColor;
using Source = ThemeEntry::Source;

namespace {

// The path under /themes need not exist: read() is given the contents, and the path is just
// recorded in the source.
std::optional<ThemeEntry> readUser(std::string_view contents, std::string_view fileName = "Mine.json")
{
    return ThemeFile::read(contents, fileName, Source::user("/themes/" + std::string(fileName)));
}

} // namespace

TEST(ThemeFileTest, ReadsTheNestedTopLevelAndFlatForms)
{
    struct Case {
        const char* contents;
        std::optional<std::uint32_t> waveBg; // none: not a theme
    };
    // A colour of six digits gets full opacity, so "#010203" becomes 0x010203FF. An object in
    // which no colour can be read is refused, as with "blue" or a lone name. 1e400 is too large
    // for a double and makes the whole text invalid, even though the colour beside it is good.
    const std::vector<Case> cases{
        {R"({"theme": {"audio_editor": {"wave_bg": "#010203"}}})", 0x010203FF},
        {R"({"audio_editor": {"wave_bg": "#010203"}})", 0x010203FF},
        {R"({"theme": {"wave_bg": "#010203", "wave_fg": "#040506"}})", 0x010203FF},
        {R"({"wave_bg": "#010203"})", 0x010203FF},
        // A "theme" that is no object leaves the top level as the theme object.
        {R"({"theme": "Dark", "wave_bg": "#010203"})", 0x010203FF},
        {R"({"theme": "Dark"})", std::nullopt},
        // Colour keys without "wave_bg" and without "audio_editor" are not the flat form.
        {R"({"wave_fg": "#040506", "accent_bg": "#070809"})", std::nullopt},
        // An "audio_editor" that is no object reads no colour, whatever is beside it.
        {R"({"audio_editor": "#010203", "wave_bg": "#010203"})", std::nullopt},
        {R"({"audio_editor": {"wave_bg": "blue"}})", std::nullopt},
        {R"({"name": "Empty"})", std::nullopt},
        {R"([{"wave_bg": "#010203"}])", std::nullopt},
        {R"({"wave_bg": "#010203")", std::nullopt},
        {R"({"topbar_button_radius": 1e400, "wave_bg": "#010203"})", std::nullopt},
        {"", std::nullopt},
        {"{\"wave_bg\": \"#010203\", \"name\": \"\xff\"}", std::nullopt}, // not UTF-8
    };
    for (const Case& c : cases) {
        const auto entry = readUser(c.contents);
        // Stops the test if one side has a value and the other has none, so the check below may
        // rely on both being present.
        ASSERT_EQ(entry.has_value(), c.waveBg.has_value()) << c.contents;
        if (entry) {
            EXPECT_EQ(entry->theme.colors.find(Key::waveBg), c.waveBg) << c.contents;
        }
    }
}

TEST(ThemeFileTest, AnEntryHoldsEveryColourTheIdAndTheSource)
{
    // A single colour is given, yet the entry comes out complete. The wave marker follows the
    // accent colour, and the wave background takes its built-in value. The id keeps the file name
    // whole, extension and letter case included.
    const auto entry = readUser(R"({"theme": {"name": "Sea", "audio_editor": {"accent_bg": "#aabbcc"}}})", "sea.JSON");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "user.sea.JSON");
    EXPECT_EQ(entry->name, "Sea");
    EXPECT_EQ(entry->source, Source::user("/themes/sea.JSON"));
    EXPECT_EQ(entry->theme.colors.size(), 23u);
    EXPECT_EQ(entry->theme.colors.find(Key::waveMarker), 0xAABBCCFFu);
    EXPECT_EQ(entry->theme.colors.find(Key::waveBg), 0x090B0DFFu);
    EXPECT_EQ(entry->theme.buttonRadius, 2.0);
}

TEST(ThemeFileTest, NameAndRadiusFallBackWhenMissingOrOfAnotherType)
{
    struct Case {
        const char* members;
        const char* fileName;
        Source source;
        const char* name;
        double radius;
    };
    // A name or radius of the wrong type is treated as missing, not as an error. The name then
    // comes from the file name without its last extension, and the radius becomes 2. Numbers are
    // taken as they are, even negative or huge ones; limits apply on export.
    const std::vector<Case> cases{
        {R"("name": "Ocean", "topbar_button_radius": 6.5)", "x.json", Source::user("/x.json"), "Ocean", 6.5},
        {R"("name": 5, "topbar_button_radius": "6")", "Deep Sea.json", Source::user("/d.json"), "Deep Sea", 2.0},
        {R"("topbar_button_radius": -3)", "Theme.00.Sea.json", Source::user("/t.json"), "Theme.00.Sea", -3.0},
        {R"("topbar_button_radius": 1e308)", "Theme.00.Sea.json", Source::bundled(), "Sea", 1e308},
        // The name a file gives is made bundled-style too, for bundled files only.
        {R"("name": "Theme.7.Night")", "Theme.02.X.json", Source::bundled(), "Night", 2.0},
        {R"("name": "Theme.7.Night")", "Theme.02.X.json", Source::user("/t.json"), "Theme.7.Night", 2.0},
        {R"("topbar_button_radius": null)", ".hidden.json", Source::user("/h.json"), ".hidden", 2.0},
    };
    for (const Case& c : cases) {
        // The added colour makes the text count as a theme, so a row can fail only over its name
        // or radius.
        const std::string contents = std::string("{") + c.members + R"(, "wave_bg": "#000000"})";
        const auto entry = ThemeFile::read(contents, c.fileName, c.source);
        ASSERT_TRUE(entry) << contents;
        EXPECT_EQ(entry->name, c.name) << contents;
        EXPECT_EQ(entry->theme.buttonRadius, c.radius) << contents;
    }
}

TEST(ThemeFileTest, FileNamesThatAreNotUtf8GiveValidNames)
{
    // The byte 0xe9 is not valid UTF-8 by itself. It is replaced so that the name can later be
    // shown and written as JSON.
    const auto entry = readUser(R"({"wave_bg": "#000000"})", "caf\xe9.json");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "caf\xef\xbf\xbd"); // U+FFFD for the stray byte
}

TEST(ThemeFileTest, BundledNamesLoseTheirPrefixAndOrderingNumber)
{
    // "Theme." goes first, then a run of digits if a dot follows it. "Theme.00" has no second dot,
    // so "00" stays as the name. The prefix must match exactly, which leaves "Themes." and
    // "theme." alone.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"Theme.00.Dark", "Dark"},
        {"Theme.Dark", "Dark"},
        {"Theme.Dark.Blue", "Dark.Blue"},
        {"Theme..Grey", "Grey"},      // an empty run of digits counts as a number
        {"Theme.1a.Grey", "1a.Grey"}, // a run with a letter is no number
        {"Theme.00", "00"},
        {"Themes.00.Dark", "Themes.00.Dark"},
        {"theme.00.Dark", "theme.00.Dark"},
        {"Theme.\xd9\xa3.Arabic", "Arabic"}, // any numeric character counts
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(ThemeFile::bundledName(name), expected) << name;
}

TEST(ThemeFileTest, RadiusIsWrittenTruncatedTowardZero)
{
    // The range has to be tested before the conversion, since casting a double that does not fit
    // an integer is undefined in C++. The limits are uneven: -2^63 fits and is written in full,
    // but +2^63 is one too many and falls back to 2. -0.5 gives "0", without a sign.
    const std::vector<std::pair<double, const char*>> cases{
        {2.0, "2"},
        {3.7, "3"},
        {-1.5, "-1"},
        {-0.5, "0"},
        {2.5, "2"},
        {1e15 + 0.5, "1000000000000000"},
        {-9223372036854775808.0, "-9223372036854775808"},
        // No 64-bit integer holds these: the default radius is written.
        {9223372036854775808.0, "2"},
        {1e308, "2"},
        {-1e300, "2"},
        {std::numeric_limits<double>::infinity(), "2"},
        {-std::numeric_limits<double>::infinity(), "2"},
        {std::nan(""), "2"},
    };
    for (const auto& [radius, expected] : cases)
        EXPECT_EQ(ThemeFile::radiusText(radius), expected) << radius;
}

TEST(ThemeFileTest, ExportFileNamesStayInsideTheFolder)
{
    // The first copy has no number; counting shows from the second on.
    EXPECT_EQ(ThemeFile::exportFileName("Dark", 1), "Dark copy.json");
    EXPECT_EQ(ThemeFile::exportFileName("Dark", 2), "Dark copy 2.json");
    // Each slash becomes a dash, so the dots that are left cannot lead to another folder.
    EXPECT_EQ(ThemeFile::exportFileName("../../etc/x", 1), "..-..-etc-x copy.json");
    // The length is passed explicitly, because a view made from the literal alone would end at the
    // zero byte.
    EXPECT_EQ(ThemeFile::exportFileName(std::string_view("a\0b", 3), 3), "a-b copy 3.json");
    EXPECT_EQ(ThemeFile::exportFileName("", 1), " copy.json");
}

TEST(ThemeFileTest, ExportTextIsTheNestedFormWithEveryKeyInOrder)
{
    // One colour is set on purpose. The other keys must be written all the same, with their
    // built-in values.
    ThemeEntry entry;
    entry.name = "Dark";
    entry.theme.buttonRadius = 3.7;
    entry.theme.colors.set(Key::waveBg, 0x01020380);
    const std::string text = ThemeFile::exportText(entry);

    std::vector<std::string> lines;
    // Collects the text before each newline. Anything after the last newline would be missed,
    // which is why the final character is checked as well.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // Five opening lines, 23 colours and three closing braces make 31. The test must stop here on
    // a mismatch, as the lines below are reached by index.
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(lines[0], "{");
    EXPECT_EQ(lines[1], "  \"theme\": {");
    EXPECT_EQ(lines[2], "    \"name\": \"Dark copy\",");
    EXPECT_EQ(lines[3], "    \"topbar_button_radius\": 3,");
    EXPECT_EQ(lines[4], "    \"audio_editor\": {");
    // The colours follow the order of allCases(), so a new key shifts the fixed line numbers used
    // below.
    for (std::size_t i = 0; i < Key::count; ++i) {
        const Key key = Key::allCases()[i];
        EXPECT_TRUE(lines[5 + i].starts_with("      \"" + std::string(key.rawValue()) + "\": \"#")) << lines[5 + i];
    }
    EXPECT_EQ(lines[5 + 11], "      \"wave_bg\": \"#01020380\",");
    // The last colour, at 5 + 22, has no comma after it. This key was never set, so its built-in
    // value appears, with its alpha written out.
    EXPECT_EQ(lines[27], "      \"eq_analyzer_out\": \"#c4687a80\"");
    EXPECT_EQ(lines[28], "    }");
    EXPECT_EQ(lines[29], "  }");
    EXPECT_EQ(lines[30], "}");
}

TEST(ThemeFileTest, ExportedTextReadsBackWithTheSameColoursAndAnyName)
{
    // The names contain quotes, a backslash, control characters and characters of several bytes,
    // which have to be escaped or passed through without harming the JSON.
    for (const char* name : {"Dark", "Say \"hi\"", "back\\slash", "tab\there\nnewline", "\xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xb5",
             "ctrl\x01\x1f"}) {
        ThemeEntry entry;
        entry.name = name;
        entry.theme.buttonRadius = -1.5;
        // Gives each key its own colour, alpha included, so two swapped keys would show. Index 1
        // gets 0x11213111 and index 22 gets 0x26364776, well short of overflow.
        for (const Key key : Key::allCases())
            entry.theme.colors.set(key, 0x10203000u + static_cast<std::uint32_t>(key.index()) * 0x01010111u);
        const auto back = readUser(ThemeFile::exportText(entry));
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(back->name, std::string(name) + " copy");
        EXPECT_EQ(back->theme.colors, entry.theme.colors);
        // The radius does not survive unchanged: -1.5 is exported as -1.
        EXPECT_EQ(back->theme.buttonRadius, -1.0);
    }
}

TEST(ThemeFileTest, LoadReadsOnlyRegularFilesOfSensibleSize)
{
    const test::ThemeFolder folder;
    const auto good = folder.write("good.json", R"({"wave_bg": "#000000"})");
    EXPECT_TRUE(ThemeFile::load(good, Source::user(good)));

    // A folder can carry a .json name too, so the extension alone proves nothing.
    std::filesystem::create_directory(folder.path() / "folder.json");
    EXPECT_FALSE(ThemeFile::load(folder.path() / "folder.json", Source::user(folder.path())));
    EXPECT_FALSE(ThemeFile::load(folder.path() / "missing.json", Source::user(folder.path())));
    // A pipe would block a plain read for ever.
    const auto pipe = folder.path() / "pipe.json";
    // Nothing ever writes to this pipe, so if load() waited on it the test would hang instead of
    // failing.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(ThemeFile::load(pipe, Source::user(pipe)));

    // Valid JSON, but larger than any theme file.
    std::string huge = R"({"wave_bg": "#000000", "pad": ")";
    // The padding alone is as long as the limit, and the text around it takes the file past it.
    huge.append(ThemeFile::maxFileBytes, 'x');
    huge += "\"}";
    const auto big = folder.write("big.json", huge);
    EXPECT_FALSE(ThemeFile::load(big, Source::user(big)));
}
