// The user defaults on disk: persistence, the file's form, and what happens
// when the file is damaged or cannot be written.
#include "platform/defaults/UserDefaults.h"
#include "platform/files/AtomicFile.h"
#include "platform/system/Log.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

using namespace zorv::platform;
namespace fs = std::filesystem;
using zorv::test::readFile;
using zorv::test::writeFile;

namespace {

// Only the last part of each path is kept, and folders are listed along with files. The order of a
// directory iterator is unspecified, so the names are sorted; callers compare the result with a
// fixed list or pick entries by index.
std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Collects the log lines written while it lives.
struct LogCapture {
    std::vector<std::string> lines;
    // The sink must stay declared after lines: it is then set up once the vector exists and gone
    // before the vector is destroyed. Each line is copied into a string, because a string_view
    // owns nothing. The lambda holds this, so the object has to stay where it was made.
    ScopedLogSink sink {[this](std::string_view line) { lines.emplace_back(line); }};
};

// Gives each test a fresh temporary folder that is deleted with the fixture. The settings file
// itself is not created, so a test starts with a missing file unless it writes one.
class UserDefaultsFile : public ::testing::Test {
protected:
    // The check sits here and not in a constructor because ASSERT_TRUE returns from a void
    // function. A fatal failure in SetUp also keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    fs::path folder() const { return dir.path().toStdString(); }
    fs::path file() const { return folder() / "Zorv Audio Editor.json"; }

    QTemporaryDir dir;
};

DefaultsValue::Bytes everyByte()
{
    DefaultsValue::Bytes bytes(256);
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

} // namespace

TEST_F(UserDefaultsFile, EveryKindComesBackFromASecondInstance)
{
    // Each entry is a value that a trip through JSON could easily change: integers at the 64-bit
    // limits, a whole double that could turn into an integer, a text with a NUL inside (its length
    // is given, or the literal would end at "a"), and dictionaries whose keys look like the
    // store's own tags. {"$bytes": "AQID"} has to come back as a dictionary, not as the bytes 1,
    // 2, 3.
    const DefaultsValue::Dictionary values {
        {"int max", INT64_MAX},
        {"int min", INT64_MIN},
        {"2^53 + 1", std::int64_t {9007199254740993}}, // no double holds it
        {"whole double", 5.0},
        {"double", -0.1},
        {"negative zero", -0.0},
        {"tiny double", 4.9e-324},
        {"true", true},
        {"false", false},
        {"text", "line\nbreak \"quoted\" back\\slash \t tab"},
        {"nul inside", std::string("a\0b", 3)},
        {"unicode text", "Grüße 🎵 日本"},
        {"empty text", ""},
        {"bytes", everyByte()},
        {"no bytes", DefaultsValue::Bytes {}},
        {"array", DefaultsValue::Array {1, 2.0, "three", DefaultsValue::Array {}, DefaultsValue::Array {false}}},
        {"dictionary",
            DefaultsValue::Dictionary {{"inner", DefaultsValue::Dictionary {{"deep", DefaultsValue::Bytes {7}}}},
                {"list", DefaultsValue::Array {DefaultsValue::Dictionary {}}}}},
        {"looks like bytes", DefaultsValue::Dictionary {{"$bytes", "AQID"}}},
        {"looks like a wrapper", DefaultsValue::Dictionary {{"$dict", DefaultsValue::Dictionary {{"$double", "nan"}}}}},
        {"dollar with company", DefaultsValue::Dictionary {{"$bytes", 1}, {"other", 2}}},
        {"ключ 🔑", "unicode key"},
        {"", "empty key"},
        {"\"quoted\\key\"", 1},
    };
    {
        UserDefaults first(file());
        for (const auto& [key, value] : values)
            first.set(key, value);
        ASSERT_TRUE(first.flush());
    }
    // The first instance is already destroyed here, so what this one returns has to come from the
    // file and not from the other's memory.
    UserDefaults second(file());
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key);
        const auto back = second.object(key);
        ASSERT_TRUE(back.has_value());
        ASSERT_EQ(*back, value);
        if (const double* d = value.get<double>()) { // -0.0 == 0.0, so check the sign too
            EXPECT_EQ(std::signbit(*back->get<double>()), std::signbit(*d));
        }
    }
}

TEST_F(UserDefaultsFile, NonFiniteDoublesComeBackAsDoubles)
{
    {
        UserDefaults first(file());
        first.set("nan", std::numeric_limits<double>::quiet_NaN());
        first.set("inf", std::numeric_limits<double>::infinity());
        first.set("-inf", -std::numeric_limits<double>::infinity());
        // An infinity within an array checks that the special form for such doubles is also used
        // below the top level.
        first.set("inside", DefaultsValue::Array {std::numeric_limits<double>::infinity()});
        ASSERT_TRUE(first.flush());
    }
    UserDefaults second(file());
    // The pointer is checked with ASSERT because the next line dereferences it. NaN is unequal to
    // itself, so it needs isnan where the infinities can be compared directly.
    ASSERT_NE(second.object("nan")->get<double>(), nullptr);
    EXPECT_TRUE(std::isnan(*second.object("nan")->get<double>()));
    EXPECT_EQ(second.object("inf"), DefaultsValue(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(second.object("-inf"), DefaultsValue(-std::numeric_limits<double>::infinity()));
    EXPECT_EQ(second.object("inside"), DefaultsValue(DefaultsValue::Array {std::numeric_limits<double>::infinity()}));
}

TEST_F(UserDefaultsFile, FileIsNaturalJson)
{
    {
        UserDefaults defaults(file());
        defaults.set("gain", 5.0);
        defaults.set("count", std::int64_t {9007199254740993});
        defaults.set("loop", true);
        defaults.set("shortcuts", DefaultsValue::Bytes {'{', '}'});
        defaults.set("nan", std::numeric_limits<double>::quiet_NaN());
        // Read as the dictionary it is, so written as it is.
        defaults.set("price", DefaultsValue::Dictionary {{"$usd", 5}});
        ASSERT_TRUE(defaults.flush());
    }
    // Searching for pieces of the text leaves the order of the keys and the layout between them
    // free, while fixing how each kind is spelled.
    const std::string text = readFile(file());
    EXPECT_NE(text.find("\"gain\": 5.0"), std::string::npos) << text;
    EXPECT_NE(text.find("\"count\": 9007199254740993"), std::string::npos) << text;
    EXPECT_NE(text.find("\"loop\": true"), std::string::npos) << text;
    // The two bytes are 0x7B and 0x7D. Their 16 bits, padded with two zeros, split into the
    // six-bit groups 30, 55 and 52, which base64 writes as "e30" plus one "=".
    EXPECT_NE(text.find("\"shortcuts\": {\"$bytes\": \"e30=\"}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"nan\": {\"$double\": \"nan\"}"), std::string::npos) << text;
    // "$usd" starts like a tag but is none the reader knows, so the dictionary needs no "$dict"
    // wrapper around it.
    EXPECT_EQ(text.find("$dict"), std::string::npos) << text;
}

TEST_F(UserDefaultsFile, ReadsAHandWrittenFile)
{
    writeFile(file(), "\xEF\xBB\xBF{ \"int\": -12, \"real\": 2.5E2, \"whole real\": 3.0,\n"
                      "  \"big\": 18446744073709551616, \"huge\": 1e400, \"text\": \"caf\\u00e9 \\ud83c\\udfb5\",\n"
                      "  \"list\": [1, null, \"x\"], \"gone\": null, \"data\": {\"$bytes\": \"AQID\"},\n"
                      "  \"bad tag\": {\"$bytes\": \"not base64!\"}, \"dup\": 1, \"dup\": 2 }");
    UserDefaults defaults(file());
    EXPECT_EQ(defaults.object("int"), DefaultsValue(-12));
    EXPECT_EQ(defaults.object("real"), DefaultsValue(250.0));
    EXPECT_EQ(defaults.object("whole real"), DefaultsValue(3.0));
    EXPECT_EQ(defaults.object("big"), DefaultsValue(18446744073709551616.0)); // beyond 64 bits: a double
    EXPECT_EQ(defaults.object("huge"), DefaultsValue(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(defaults.string("text"), "café 🎵");
    // The null is dropped and not replaced, so "x" moves from index 2 in the file to index 1 in
    // the array.
    EXPECT_EQ(defaults.array("list"), (DefaultsValue::Array {1, "x"})); // the store has no null
    EXPECT_EQ(defaults.object("gone"), std::nullopt);
    EXPECT_EQ(defaults.data("data"), (DefaultsValue::Bytes {1, 2, 3}));
    // A tag whose text does not decode is no error: the value stays the plain dictionary it looks
    // like, and the file is not treated as damaged.
    EXPECT_EQ(defaults.dictionary("bad tag"), (DefaultsValue::Dictionary {{"$bytes", "not base64!"}}));
    // When a key is repeated, the last value wins.
    EXPECT_EQ(defaults.integer("dup"), 2);
}

TEST_F(UserDefaultsFile, MissingFileIsAnEmptyStoreAndMakesItsFolder)
{
    const fs::path nested = folder() / "Zorv Vired" / "Zorv Audio Editor.json";
    LogCapture log;
    UserDefaults defaults(nested);
    EXPECT_EQ(defaults.object("anything"), std::nullopt);
    EXPECT_FALSE(fs::exists(nested)); // nothing written until something changes
    defaults.set("theme", "dark");
    ASSERT_TRUE(defaults.flush());
    EXPECT_TRUE(fs::exists(nested));
    EXPECT_EQ(UserDefaults(nested).string("theme"), "dark");
    // A missing file is the normal first start, so neither opening the store nor creating the
    // folder may log anything.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(UserDefaultsFile, DamagedFileIsSetAsideAndTheStoreStartsEmpty)
{
    // Besides broken syntax, the list has valid JSON whose top level is no object, since a store
    // can only be read from a dictionary. The last text is 100000 arrays deep, so a reader that
    // recursed without a limit could exhaust its stack.
    const std::string cases[] = {
        "",
        "not json at all",
        "[1, 2, 3]",
        "\"just a string\"",
        "{\"a\": 1",
        "{\"a\": 1,}",
        "{\"a\": 01}",
        "{\"a\": .5}",
        "{\"a\": NaN}",
        "{\"a\": \"\xFF\"}",
        "{\"a\": \"\xC0\xAF\"}",       // overlong '/'
        "{\"a\": \"\\ud800\"}",        // lone surrogate
        "{\"a\": \"tab\there\"}",      // raw control character
        "{\"a\": 1} trailing",
        "{\"a\": 1}{}",
        "{'a': 1}",
        std::string(100000, '[') + std::string(100000, ']'),
    };
    for (const auto& text : cases) {
        // The trace is cut to 40 characters because the last case is 200000 characters long.
        SCOPED_TRACE(text.substr(0, 40));
        // Each case has its own folder, so that the count of names below is not raised by files an
        // earlier case left.
        QTemporaryDir caseDir;
        ASSERT_TRUE(caseDir.isValid());
        const fs::path path = fs::path(caseDir.path().toStdString()) / "defaults.json";
        writeFile(path, text);

        // The capture has to exist before the store, because the damage is logged while the store
        // opens the file.
        LogCapture log;
        UserDefaults defaults(path);
        EXPECT_EQ(defaults.object("a"), std::nullopt);
        ASSERT_EQ(log.lines.size(), 1u);

        // The damaged file is kept, byte for byte, under a new name; beside
        // it only the writers' lock file.
        const auto names = filesIn(caseDir.path().toStdString());
        // The names are sorted, and "corrupt-" comes before "lock", which is why index 0 is the
        // kept copy. Two names also mean that nothing is left at the original path.
        ASSERT_EQ(names.size(), 2u);
        EXPECT_TRUE(names[0].string().starts_with("defaults.json.corrupt-")) << names[0];
        EXPECT_EQ(names[1], "defaults.json.lock");
        EXPECT_EQ(readFile(path.parent_path() / names[0]), text);
        EXPECT_NE(log.lines[0].find(names[0].string()), std::string::npos) << log.lines[0];

        // And the store works normally afterwards.
        defaults.set("a", 1);
        ASSERT_TRUE(defaults.flush());
        EXPECT_EQ(UserDefaults(path).integer("a"), 1);
    }
}

TEST_F(UserDefaultsFile, ASecondDamagedFileNeverReplacesTheFirst)
{
    writeFile(file(), "first broken");
    LogCapture log;
    { UserDefaults once(file()); }
    // The first store moved its damaged file away, so this puts a new one at the same path. Both
    // stores then have to choose different names for the copies they keep.
    writeFile(file(), "second broken");
    { UserDefaults twice(file()); }
    std::vector<std::string> kept;
    for (const auto& name : zorv::test::namesStartingWith(folder(), file().filename().string() + ".corrupt-"))
        kept.push_back(readFile(folder() / name));
    // The names of the kept copies don't say here which came first, so the contents are sorted
    // before they are compared.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string> {"first broken", "second broken"}));
    // Neither store was changed, so neither wrote a new file in place of the one it moved.
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(UserDefaultsFile, UnwritableFolderKeepsValuesInMemoryAndLogs)
{
    // A folder that cannot be made (a file stands where it would be), which
    // fails for root too.
    writeFile(folder() / "blocker", "x");
    const fs::path path = folder() / "blocker" / "sub" / "defaults.json";
    LogCapture log;
    UserDefaults defaults(path);
    EXPECT_NO_THROW(defaults.set("gain", 3.5));
    EXPECT_NO_THROW(defaults.remove("other"));
    EXPECT_EQ(defaults.doubleValue("gain"), 3.5);
    // The two lines come from set and remove. Removing a key that was never set still counts as a
    // failed write here, while reading the value back adds no line.
    ASSERT_EQ(log.lines.size(), 2u); // one line per failed write
    EXPECT_NE(log.lines[0].find("could not save"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find(path.string()), std::string::npos) << log.lines[0];
}

TEST_F(UserDefaultsFile, FailedReplaceLeavesTheDestinationAndNoTemporaryFile)
{
    // A non-empty folder at the destination: the rename fails at the last step.
    const fs::path destination = folder() / "target";
    fs::create_directory(destination);
    writeFile(destination / "keep", "kept");
    std::string error;
    // A file cannot be renamed over a folder, so the new contents are already written elsewhere
    // when the call fails. The listing below then shows that this temporary file was removed.
    EXPECT_FALSE(writeFileAtomically(destination, "new contents", error));
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
    EXPECT_EQ(filesIn(folder()), (std::vector<fs::path> {"target"}));
    EXPECT_EQ(readFile(destination / "keep"), "kept");
}

TEST_F(UserDefaultsFile, ReplacingKeepsTheFilesPermissions)
{
    const fs::path path = folder() / "settings.json";
    writeFile(path, "{}");
    // Mode 0640 is set explicitly so the check does not depend on the umask. Replacing a file
    // swaps in a new one, which has these rights only if they are carried over.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, "{\"a\": 1}", error)) << error;
    EXPECT_EQ(readFile(path), "{\"a\": 1}");
    EXPECT_EQ(fs::status(path).permissions(),
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(filesIn(folder()), (std::vector<fs::path> {"settings.json"}));
}

TEST_F(UserDefaultsFile, TooDeeplyNestedValueIsRefused)
{
    DefaultsValue deep = 1;
    // Wrapping the 1 in kMaxNesting + 1 arrays makes the value exactly one level too deep.
    for (int i = 0; i < UserDefaults::kMaxNesting + 1; ++i)
        deep = DefaultsValue::Array {std::move(deep)};
    LogCapture log;
    UserDefaults defaults(file());
    defaults.set("deep", deep);
    EXPECT_EQ(defaults.object("deep"), std::nullopt);
    EXPECT_EQ(log.lines.size(), 1u);

    // The deepest value allowed is written and read back.
    DefaultsValue allowed = DefaultsValue::Dictionary {{"$bytes", 1}}; // wrapped on disk: one more level
    // The innermost dictionary is already one level, so kMaxNesting - 1 more reach the limit
    // exactly. Every key is one of the store's tags, so the file nests deeper than the value does,
    // and the reader must not count those wrappers against the limit.
    for (int i = 0; i < UserDefaults::kMaxNesting - 1; ++i)
        allowed = DefaultsValue::Dictionary {{"$dict", std::move(allowed)}};
    defaults.set("allowed", allowed);
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(UserDefaults(file()).object("allowed"), allowed);
}

namespace {

// A value of one-member dictionaries levels deep, as a file holds it and as
// read. Its member's name looks like a tag's, as in a hand-made file.
std::pair<std::string, DefaultsValue> dollarDictionaries(int levels)
{
    std::string text = "1";
    DefaultsValue value = 1;
    // Text and value grow together, one level outwards per turn. With levels = 2 the text is
    // {"$x": {"$x": 1}}, and with 0 both are just 1.
    for (int i = 0; i < levels; ++i) {
        text = "{\"$x\": " + text + "}";
        value = DefaultsValue::Dictionary {{"$x", std::move(value)}};
    }
    return {text, value};
}

// The string constructor can repeat only a single character; the deep cases also repeat longer
// pieces such as an opening brace with its key.
std::string repeated(std::string_view text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

} // namespace

// What the store writes it reads back; a key nested deeper than it holds is
// left out when read, with a log line, and the rest of the file is kept.
TEST_F(UserDefaultsFile, AKeyNestedDeeperThanTheSettingsHoldIsLeftOutAndTheRestKept)
{
    const auto [allowedText, allowed] = dollarDictionaries(UserDefaults::kMaxNesting);
    // An empty held means the key must be missing after reading. In the last case the keys are "}"
    // and the innermost text is "[", so a reader that finds the end of the value by counting
    // brackets must ignore those inside strings.
    const struct {
        const char* what;
        std::string text;
        std::optional<DefaultsValue> held;
    } cases[] = {
        {"as deep as the settings hold", allowedText, allowed},
        {"one level deeper",
            repeated("[", UserDefaults::kMaxNesting + 1) + repeated("]", UserDefaults::kMaxNesting + 1), std::nullopt},
        {"520 levels, which the reader follows", dollarDictionaries(520).first, std::nullopt},
        {"far deeper than the reader follows, brackets in its texts",
            repeated("{\"}\": ", 5000) + "\"[\"" + repeated("}", 5000), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the fixture's folder, so the settings and lock files of the previous one
        // are removed first. filesIn returns a finished list, so deleting does not disturb the
        // iteration.
        for (const auto& name : filesIn(folder()))
            fs::remove(folder() / name);
        // The deep value stands between two small ones. "after" can only be read if the reader
        // finds where the value it skips ends.
        writeFile(file(), "{\"kept\": 1, \"deep\": " + c.text + ", \"after\": 3}");
        LogCapture log;
        {
            UserDefaults defaults(file());
            EXPECT_EQ(defaults.object("deep"), c.held);
            // Written twice: the second write reads what the first wrote.
            defaults.set("added", 2);
            defaults.set("added", 4);
            ASSERT_TRUE(defaults.flush());
        }
        const UserDefaults again(file());
        EXPECT_EQ(again.object("deep"), c.held);
        EXPECT_EQ(again.integer("kept"), 1);
        EXPECT_EQ(again.integer("after"), 3);
        EXPECT_EQ(again.integer("added"), 4);
        // On a path, += adds text without a separator, which gives "Zorv Audio Editor.json.lock".
        // A copy set aside as damaged would appear as a third name.
        EXPECT_EQ(filesIn(folder()), (std::vector<fs::path> {file().filename(), file().filename() += ".lock"}))
            << "nothing set aside";
        if (c.held) {
            EXPECT_EQ(log.lines, std::vector<std::string> {});
        } else {
            // The message has to name the key that was lost. How often it is logged is left open,
            // since the file is read more than once.
            EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(),
                [](const std::string& line) { return line.find("left \"deep\"") != std::string::npos; }))
                << ::testing::PrintToString(log.lines);
        }
    }
}

TEST_F(UserDefaultsFile, BrokenUtf8IsWrittenAsReplacementCharacters)
{
    {
        UserDefaults defaults(file());
        // 0xFF never occurs in UTF-8, and 0xC3 needs a continuation byte but is followed by a
        // space. That makes two broken bytes and two replacement characters.
        defaults.set("text", std::string("ok \xFF\xC3 end"));
        // These are the first two bytes of a three-byte character. They are replaced one by one,
        // so the key to look up afterwards ends in two replacement characters.
        defaults.set(std::string("key \xE2\x82"), 1);
        ASSERT_TRUE(defaults.flush());
    }
    // The file stays loadable; only the broken bytes are lost.
    LogCapture log;
    UserDefaults again(file());
    EXPECT_EQ(again.string("text"), "ok \xEF\xBF\xBD\xEF\xBF\xBD end");
    EXPECT_EQ(again.integer("key \xEF\xBF\xBD\xEF\xBF\xBD"), 1); // one per broken byte
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(UserDefaultsFile, BackgroundReadersAreSafeDuringWrites)
{
    UserDefaults defaults(file());
    std::atomic<bool> done {false};
    std::atomic<std::int64_t> lastSeen {0};
    std::thread reader([&] {
        while (!done) {
            const std::int64_t seen = defaults.integer("counter");
            // The counter is only ever raised, so a smaller number than the last one seen would
            // mean that a reader got an older state after a newer one.
            EXPECT_GE(seen, lastSeen.load());
            lastSeen = seen;
            (void)defaults.object("list");
        }
    });
    for (int i = 1; i <= 40; ++i) {
        defaults.set("counter", i);
        // The parentheses select the constructor taking a count, giving i copies of "x"; braces
        // would list the two arguments as elements. The list grows each turn, so the reader meets
        // a value whose size keeps changing.
        defaults.set("list", DefaultsValue::Array(static_cast<std::size_t>(i), "x"));
    }
    // The flag has to be set before join, because the reader loops until it sees it and join would
    // otherwise wait forever.
    done = true;
    reader.join();
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(UserDefaults(file()).integer("counter"), 40);
}

TEST(UserDefaultsStandard, PathFollowsXdgConfigHome)
{
    // The values are copied into strings because a later setenv may invalidate the pointer that
    // getenv returned.
    const std::string saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";

    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(UserDefaults::standardPath(), fs::path("/somewhere/config/Zorv Vired/Zorv Audio Editor.json"));
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1); // not absolute: ignored
    EXPECT_EQ(UserDefaults::standardPath(), fs::path(home) / ".config/Zorv Vired/Zorv Audio Editor.json");
    ::unsetenv("XDG_CONFIG_HOME");
    // An unset variable and a relative one lead to the same fallback under HOME. The path has to
    // be worked out anew on each call, or the changes made between these checks would not show.
    EXPECT_EQ(UserDefaults::standardPath(), fs::path(home) / ".config/Zorv Vired/Zorv Audio Editor.json");

    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    // The test main points XDG_CONFIG_HOME at a temporary folder, so the
    // standard store lives there.
    EXPECT_EQ(UserDefaults::standard().path(), fs::path(saved) / "Zorv Vired/Zorv Audio Editor.json");
}

TEST_F(UserDefaultsFile, ASettingsFileBehindALinkStaysALink)
{
    fs::create_directory(folder() / "dotfiles");
    const fs::path real = folder() / "dotfiles" / "settings.json";
    writeFile(real, "{\"kept\": 1}");
    // A relative link target is resolved from the folder the link is in, so this leads to the file
    // in dotfiles whatever the current folder is.
    fs::create_symlink("dotfiles/settings.json", file());

    UserDefaults defaults(file());
    defaults.set("added", 2);
    ASSERT_TRUE(defaults.flush());
    // symlink_status looks at the link itself, where status would follow it and report a regular
    // file.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));
    // Opening the target directly shows where the save went. Had the link been replaced by a new
    // file, the target would still lack "added".
    const UserDefaults fromTheTarget(real);
    EXPECT_EQ(fromTheTarget.integer("kept"), 1);
    EXPECT_EQ(fromTheTarget.integer("added"), 2);
}

TEST_F(UserDefaultsFile, TopLevelKeysAreNeverReadAsTags)
{
    {
        UserDefaults defaults(file());
        defaults.set("$bytes", "AQID"); // the only key: the file is {"$bytes": "AQID"}
        ASSERT_TRUE(defaults.flush());
    }
    // The file's outermost object is the store itself, so its one key stays a key with the text
    // "AQID". The same object one level down would be read as the bytes 1, 2, 3.
    EXPECT_EQ(UserDefaults(file()).object("$bytes"), DefaultsValue("AQID"));
}
