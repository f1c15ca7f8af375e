/*
 * Checks how ThemeStore finds theme files, chooses one, reports changes and writes copies, using
 * real files in temporary folders. A typical test writes files and stored settings first and
 * creates a store afterwards, because the store reads them when it is created and again on a
 * reload or an export. Results are then read from three sides: the store's own answers, the stored
 * "theme" value, and the notifications counted by the fixture. Two further groups need no fixture:
 * the file name order, and the darkness of a palette. The shared store is tested last, with its
 * data folder redirected through the environment.
 */
#include "settings/ThemeStore.h"

#include "SettingsTestSupport.h"
#include "ThemeTestSupport.h"
#include "support/MainLoop.h"

#include "settings/FileNameOrder.h"
#include "settings/ThemeFile.h"

#include "platform/observation/Observation.h"
#include "platform/system/Log.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace zorv;
using Key = AudioEditorThemeColor;
using Source = ThemeEntry::Source;

namespace {

class ThemeStoreTest : public ::testing::Test {
protected:
    // Every launch uses the same defaults and folder, so a second launch within a test sees what
    // the first one stored. Leaving out the second member of the folder argument keeps the
    // built-in themes; other tests pass a resource folder there to replace them.
    std::unique_ptr<ThemeStore> launch(bool systemIsDark = true)
    {
        return ThemeStore::create(sandbox.defaults(), sandbox.notifications(), {userFolder()}, systemIsDark);
    }

    // Not created yet: the store makes it.
    std::filesystem::path userFolder() const { return data.path() / "Zorv Vired" / "Zorv Audio Editor" / "Themes"; }

    // The folder is made first because an output stream creates no directories. The temporary
    // stream closes at the end of its statement, so the file is complete when its path is
    // returned.
    std::filesystem::path writeUser(std::string_view name, std::string_view contents) const
    {
        std::filesystem::create_directories(userFolder());
        const std::filesystem::path file = userFolder() / name;
        std::ofstream(file, std::ios::binary) << contents;
        return file;
    }

    // Keeps the order of the entries, so comparing the result checks sorting as well as content.
    static std::vector<std::string> ids(const std::vector<ThemeEntry>& entries)
    {
        std::vector<std::string> all;
        for (const ThemeEntry& entry : entries)
            all.push_back(entry.id);
        return all;
    }

    // Reads the settings afresh instead of asking the store. An empty optional means that no
    // choice is stored, which the tests tell apart from a stored "auto".
    std::optional<std::string> storedTheme() const { return sandbox.reread()->string("theme"); }

    test::SettingsSandbox sandbox;
    test::ThemeFolder data;
    // Has to follow sandbox, which supplies the notification center: members are built in this
    // order and destroyed in reverse.
    test::PostCounter posts{sandbox.notifications(), "ZorvThemeDidChange"};
};

const std::string darkID(ThemeStore::darkID);
const std::string lightID(ThemeStore::lightID);

} // namespace

TEST_F(ThemeStoreTest, FirstStartFollowsTheSystemAppearance)
{
    // The second round is a first start too, since the first round leaves nothing stored. Only the
    // counter has to be cleared by hand.
    for (const bool dark : {true, false}) {
        posts.objects.clear();
        const auto store = launch(dark);
        EXPECT_EQ(store->selectedID(), "auto");
        ASSERT_TRUE(store->current());
        EXPECT_EQ(store->current()->id, dark ? darkID : lightID);
        EXPECT_EQ(store->current()->name, dark ? "Dark" : "Light");
        EXPECT_EQ(store->current()->source, Source::bundled());
        EXPECT_EQ(store->appearance(), dark ? ThemeStore::Appearance::dark : ThemeStore::Appearance::light);
        // Posted once, by the first reading of the themes.
        EXPECT_EQ(posts.objects, std::vector<const void*>{store.get()});
        EXPECT_EQ(storedTheme(), std::nullopt);

        const auto entries = store->entries();
        // entries() puts the automatic choice ahead of the files, while files() lists the files
        // alone.
        EXPECT_EQ(ids(entries), (std::vector<std::string>{"auto", darkID, lightID}));
        EXPECT_EQ(entries[0].name, "Automatic");
        EXPECT_EQ(entries[0].source, Source::automatic());
        // The automatic entry carries the theme it currently resolves to, so it differs between
        // the two rounds.
        EXPECT_EQ(entries[0].theme, store->current()->theme);
    }
}

TEST_F(ThemeStoreTest, TheBundledDarkThemeHoldsTheBuiltInDefaults)
{
    const auto store = launch();
    const auto dark = store->file(darkID);
    ASSERT_TRUE(dark);
    // Counts the colours the file itself supplies; the loop below compares looked-up values and
    // would not show how many are stored.
    EXPECT_EQ(dark->theme.colors.size(), 23u);
    EXPECT_EQ(dark->theme.buttonRadius, 2.0);
    for (const Key key : Key::allCases())
        EXPECT_EQ(dark->theme.rgba(key), AudioEditorTheme::standard().rgba(key)) << key.rawValue();

    const auto light = store->file(lightID);
    ASSERT_TRUE(light);
    EXPECT_GE(AudioEditorTheme::luminance(light->theme.rgba(Key::topbarBg)), 0.5);
}

TEST_F(ThemeStoreTest, AStoredChoiceIsKeptOnlyWhileItsFileExists)
{
    writeUser("Mine.json", test::nestedTheme("Mine"));
    // An id is "user." followed by the whole file name, extension included. Setting it here stands
    // for a choice made in an earlier run.
    sandbox.defaults().set("theme", "user.Mine.json");
    {
        // The inner scope ends this store before the second launch, so the two never post into the
        // same count.
        const auto store = launch();
        EXPECT_EQ(store->selectedID(), "user.Mine.json");
        EXPECT_EQ(store->current()->name, "Mine");
        EXPECT_EQ(posts.objects.size(), 1u);
    }

    posts.objects.clear();
    sandbox.defaults().set("theme", "user.Gone.json");
    const auto store = launch();
    EXPECT_EQ(store->selectedID(), "auto");
    // The reset removes the stale value instead of storing "auto", unlike an explicit selection of
    // "auto".
    EXPECT_EQ(storedTheme(), std::nullopt);
    EXPECT_EQ(posts.objects.size(), 2u); // the reading, then the reset to "auto"
}

TEST_F(ThemeStoreTest, ListsUserFilesInFileManagerOrderAndSkipsWhatIsNoTheme)
{
    // The flat form has its colours at the top level, beside the name, without the "theme" and
    // "audio_editor" objects.
    const std::string flat = R"({"name": "Flat", "wave_bg": "#010203", "wave_fg": "#040506"})";
    writeUser("Theme 10.json", test::nestedTheme("Ten"));
    writeUser("Theme 9.json", test::nestedTheme("Nine"));
    writeUser("X.JSON", test::nestedTheme("Capital"));
    writeUser("flat.json", flat);
    writeUser(".hidden.json", test::nestedTheme("Hidden"));
    // Valid JSON, but "theme" is a string where an object is needed.
    writeUser("string theme.json", R"({"theme": "Dark"})");
    // The usable wave_bg at the top level does not rescue the file: "audio_editor" is present and
    // is no object.
    writeUser("string colours.json", R"({"audio_editor": "#010203", "wave_bg": "#010203"})");
    writeUser("settings.json", R"({"version": 3, "recent": []})");
    writeUser("broken.json", R"({"wave_bg": "#01)");
    writeUser("notes.txt", test::nestedTheme("Text"));
    writeUser("json", test::nestedTheme("NoExtension"));
    std::filesystem::create_directory(userFolder() / "folder.json");

    const auto store = launch();
    // Bundled themes come first, then user files by fileNameLess. Plain byte order would put
    // "Theme" and "X" before "flat", and 10 before 9. The double dot in the hidden file's id is
    // the "user." prefix meeting the name's own dot.
    EXPECT_EQ(ids(store->files()), (std::vector<std::string>{darkID, lightID, "user..hidden.json", "user.flat.json",
                                       "user.Theme 9.json", "user.Theme 10.json", "user.X.JSON"}));
    const auto flatEntry = store->file("user.flat.json");
    EXPECT_EQ(flatEntry->name, "Flat");
    EXPECT_EQ(flatEntry->source, Source::user(userFolder() / "flat.json"));
    // Colours are held as RGBA with alpha in the lowest byte; six digits without alpha become
    // opaque, so #040506 gives 0x040506FF.
    EXPECT_EQ(flatEntry->theme.colors.find(Key::waveFg), 0x040506FFu);
}

TEST(FileNameOrderTest, DigitsCompareByValueAndLettersIgnoreCase)
{
    // Listed in strictly ascending order, on which the loops rely. "0011" sorts after "10b"
    // because 11 is greater than 10, and the last two numbers exceed 64 bits, so digits cannot be
    // compared by converting them to such an integer.
    const std::vector<std::string> sorted{".a", "a2", "A10", "b", "Theme 9.json", "Theme 10.json", "theme 10b.json",
        "Theme 0011.json", "x 99999999999999999999999.json", "x 100000000000000000000000.json"};
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // Covers each pair in both directions and each name against itself, where i < j is false,
        // so a name must never sort before itself.
        for (std::size_t j = 0; j < sorted.size(); ++j)
            EXPECT_EQ(fileNameLess(sorted[i], sorted[j]), i < j) << sorted[i] << " / " << sorted[j];
    }
    // Names equal but for case or leading zeros still have an order.
    EXPECT_NE(fileNameLess("abc", "ABC"), fileNameLess("ABC", "abc"));
    // Exactly one direction may be true. If both were false, a sort would treat the names as equal
    // and their places could depend on the order the folder was read in.
    EXPECT_NE(fileNameLess("a01", "a1"), fileNameLess("a1", "a01"));
}

TEST_F(ThemeStoreTest, ExportingTheBundledDarkThemeWritesAnUntakenCopyAndSelectsIt)
{
    const auto store = launch();
    // Copied before the export, because the export changes what current() returns.
    const AudioEditorTheme dark = store->current()->theme;
    posts.objects.clear();

    const auto written = store->exportCurrent();
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, userFolder() / "Dark copy.json");
    EXPECT_EQ(store->selectedID(), "user.Dark copy.json");
    EXPECT_EQ(storedTheme(), "user.Dark copy.json");
    EXPECT_EQ(posts.objects.size(), 2u); // the reload, then the selection
    EXPECT_EQ(store->current()->name, "Dark copy");
    EXPECT_EQ(store->current()->theme, dark);

    const std::string text = test::readText(*written);
    // Checked in the raw text, since a parser would hide the indentation and whether the radius
    // was written as 2 or 2.0.
    EXPECT_NE(text.find("    \"topbar_button_radius\": 2,\n"), std::string::npos) << text;
    // Each key must appear further on than the one before, so the file follows the order of
    // allCases(). The parsed object below could not show this, as QJsonObject sorts its keys.
    std::size_t previous = 0;
    for (const Key key : Key::allCases()) {
        const std::size_t at = text.find("\"" + std::string(key.rawValue()) + "\": \"#");
        ASSERT_NE(at, std::string::npos) << key.rawValue();
        EXPECT_GT(at, previous) << key.rawValue();
        previous = at;
    }
    const QJsonObject theme = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object().value("theme").toObject();
    EXPECT_EQ(theme.value("name").toString(), "Dark copy");
    EXPECT_EQ(theme.value("audio_editor").toObject().size(), 23);

    // The same theme again takes the next free name.
    store->setSelectedID(darkID);
    // Without selecting the bundled theme again, this would export the copy that the first export
    // selected.
    const auto second = store->exportCurrent();
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, userFolder() / "Dark copy 2.json");
    EXPECT_EQ(store->selectedID(), "user.Dark copy 2.json");
    // Only the file name gets the number. Both copies have the same display name and are told
    // apart by id.
    EXPECT_EQ(store->current()->name, "Dark copy");
    EXPECT_EQ(test::readText(userFolder() / "Dark copy.json"), text); // untouched
}

TEST_F(ThemeStoreTest, ExportKeepsNamesWithQuotesBackslashesAndSlashes)
{
    writeUser("a.json", test::nestedTheme(R"(Say \"hi\" \\ there)"));
    writeUser("b.json", test::nestedTheme("up/../../out"));
    const auto store = launch();

    store->setSelectedID("user.a.json");
    const auto quoted = store->exportCurrent();
    ASSERT_TRUE(quoted);
    EXPECT_EQ(*quoted, userFolder() / R"(Say "hi" \ there copy.json)");
    EXPECT_EQ(store->current()->name, R"(Say "hi" \ there copy)");
    EXPECT_EQ(store->current()->theme.colors.find(Key::waveBg), 0x123456FFu);

    store->setSelectedID("user.b.json");
    const auto slashed = store->exportCurrent();
    ASSERT_TRUE(slashed);
    // Each slash becomes a dash in the file name, which stays a single path component inside the
    // themes folder. The name stored in the file keeps its slashes.
    EXPECT_EQ(*slashed, userFolder() / "up-..-..-out copy.json");
    EXPECT_EQ(store->current()->name, "up/../../out copy");
}

TEST_F(ThemeStoreTest, ExportNeverWritesThroughALinkAtTheChosenName)
{
    std::filesystem::create_directories(userFolder());
    const auto target = data.path() / "outside.json";
    // The target does not exist, so an ordinary exists() check, which follows links, would call
    // this name free. The export must treat the link itself as taking the name and move on to
    // "Dark copy 2.json".
    std::filesystem::create_symlink(target, userFolder() / "Dark copy.json");
    const auto store = launch();

    EXPECT_EQ(store->exportCurrent(), userFolder() / "Dark copy 2.json");
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ThemeStoreTest, ExportWithoutAUsableFolderWritesNothingAndKeepsTheChoice)
{
    // The themes folder would have to be made inside a plain file.
    const auto blocker = data.write("file", "x");
    // The first folder cannot be created because its parent is a plain file; the second case has
    // no folder at all.
    for (const std::optional<std::filesystem::path>& folder : {std::optional(blocker / "Themes"),
             std::optional<std::filesystem::path>()}) {
        const auto store = ThemeStore::create(sandbox.defaults(), sandbox.notifications(), {folder}, true);
        EXPECT_EQ(ids(store->files()), (std::vector<std::string>{darkID, lightID}));
        posts.objects.clear();
        std::vector<std::string> logged;
        // Installed after the store is created, so only what the export logs is counted. It is
        // declared after logged, which its callback writes to, and so is destroyed first.
        const platform::ScopedLogSink sink([&](std::string_view line) { logged.emplace_back(line); });
        EXPECT_EQ(store->exportCurrent(), std::nullopt);
        EXPECT_EQ(store->selectedID(), "auto");
        EXPECT_TRUE(posts.objects.empty());
        // A folder that cannot be made is reported; having no data folder at all is not a fault.
        EXPECT_EQ(logged.size(), folder ? 1u : 0u);
    }
}

TEST_F(ThemeStoreTest, ExportWritesTheRadiusTruncated)
{
    writeUser("r.json", R"({"topbar_button_radius": 3.7, "wave_bg": "#000000"})");
    writeUser("s.json", R"({"topbar_button_radius": -1.5, "wave_bg": "#000000"})");
    writeUser("huge.json", R"({"topbar_button_radius": 1e300, "wave_bg": "#000000"})");
    const auto store = launch();
    // Truncation goes toward zero: 3.7 becomes 3, and -1.5 becomes -1 where rounding down would
    // give -2. The radius 1e300 fits no integer type and comes out as 2.
    for (const auto& [id, radius] : std::vector<std::pair<std::string, double>>{
             {"user.r.json", 3.0}, {"user.s.json", -1.0}, {"user.huge.json", 2.0}}) {
        store->setSelectedID(id);
        ASSERT_TRUE(store->exportCurrent()) << id;
        // The export reloads and selects its copy, so this radius was read back from the written
        // file.
        EXPECT_EQ(store->current()->theme.buttonRadius, radius) << id;
    }
}

TEST_F(ThemeStoreTest, WithoutAnyThemeFileEverythingDrawsWithTheStandardTheme)
{
    const test::ThemeFolder noResources;
    // No user folder and an empty resource folder leave no theme to find.
    const auto store = ThemeStore::create(sandbox.defaults(), sandbox.notifications(),
        {std::nullopt, QString::fromStdString(noResources.path().string())}, true);
    EXPECT_TRUE(store->files().empty());
    EXPECT_EQ(store->current(), std::nullopt);
    // current() can be empty, but currentTheme() still gives a theme to draw with.
    EXPECT_EQ(store->currentTheme(), AudioEditorTheme::standard());
    EXPECT_EQ(store->entries().at(0).theme, AudioEditorTheme::standard());
    EXPECT_EQ(store->appearance(), ThemeStore::Appearance::dark);
    EXPECT_EQ(store->exportCurrent(), std::nullopt);
}

TEST_F(ThemeStoreTest, BundledThemesAreNamedWithoutPrefixAndSortedByCodePoint)
{
    const test::ThemeFolder resources;
    resources.write("Theme.00.Sea.json", R"({"wave_bg": "#000001"})");
    resources.write("Theme.9.Nine.json", R"({"wave_bg": "#000002"})");
    resources.write("Theme.10.Ten.json", R"({"wave_bg": "#000003"})");
    resources.write("Other.json", R"({"wave_bg": "#000004"})");
    resources.write("Theme.11.txt", R"({"wave_bg": "#000005"})");
    writeUser("Theme.00.Sea.json", R"({"wave_bg": "#000001"})");

    const auto store = ThemeStore::create(sandbox.defaults(), sandbox.notifications(),
        {userFolder(), QString::fromStdString(resources.path().string())}, false);
    std::vector<std::string> names;
    for (const ThemeEntry& entry : store->files())
        names.push_back(entry.name);
    // Bundled files need the "Theme." prefix and the .json ending, so two of the five are left
    // out. Here "10" precedes "9" because the character 1 sorts before 9, unlike the numeric order
    // of user files.
    EXPECT_EQ(ids(store->files()), (std::vector<std::string>{"bundled.Theme.00.Sea.json", "bundled.Theme.10.Ten.json",
                                       "bundled.Theme.9.Nine.json", "user.Theme.00.Sea.json"}));
    // A bundled name loses "Theme.", the number and the extension; a user file of the same name
    // loses only the extension.
    EXPECT_EQ(names, (std::vector<std::string>{"Sea", "Ten", "Nine", "Theme.00.Sea"}));
    // With neither the dark nor the light theme, lookups fall back to the first file.
    EXPECT_EQ(store->current()->id, "bundled.Theme.00.Sea.json");
    EXPECT_EQ(store->file("nothing")->id, "bundled.Theme.00.Sea.json");
}

TEST_F(ThemeStoreTest, SystemSwitchesPostOnlyWhileAutomatic)
{
    const auto store = launch(true);
    posts.objects.clear();

    store->systemAppearanceChanged(false);
    EXPECT_EQ(store->current()->id, lightID);
    store->systemAppearanceChanged(false); // no switch
    store->systemAppearanceChanged(true);
    // Three reports, two posts: dark to light, light again, then light to dark.
    EXPECT_EQ(posts.objects.size(), 2u);

    store->setSelectedID(darkID);
    posts.objects.clear();
    store->systemAppearanceChanged(false);
    store->systemAppearanceChanged(true);
    store->systemAppearanceChanged(false);
    EXPECT_TRUE(posts.objects.empty());
    EXPECT_EQ(store->current()->id, darkID);
    // The store went on tracking the system while a fixed theme was selected: the last report was
    // light, and the automatic entry shows it although nothing was posted.
    EXPECT_EQ(store->entries()[0].theme, store->file(lightID)->theme);
}

TEST_F(ThemeStoreTest, EverySelectionIsStoredAndPostedButObserversHearOnlyChanges)
{
    const auto store = launch();
    int heard = 0;
    // The first function does nothing but read selectedID, and that read ties the second one to
    // its changes.
    auto observation = platform::withObservationTracking([&] { (void)store->selectedID(); }, [&] { ++heard; });
    posts.objects.clear();

    // "auto" is already selected, so observers hear nothing, yet the choice is now stored
    // explicitly and posted.
    store->setSelectedID("auto");
    EXPECT_EQ(posts.objects.size(), 1u);
    EXPECT_EQ(storedTheme(), "auto");
    EXPECT_EQ(heard, 0);

    store->setSelectedID(lightID);
    EXPECT_EQ(posts.objects.size(), 2u);
    EXPECT_EQ(storedTheme(), lightID);
    EXPECT_EQ(heard, 1);
}

TEST_F(ThemeStoreTest, ReloadPicksUpFileChangesAndKeepsAChoiceWhoseFileWent)
{
    const auto mine = writeUser("Mine.json", test::nestedTheme("Mine"));
    const auto store = launch();
    store->setSelectedID("user.Mine.json");

    int heard = 0;
    auto observation = platform::withObservationTracking([&] { (void)store->current(); }, [&] { ++heard; });
    posts.objects.clear();
    store->reload(); // nothing changed: posted, but nobody observing is told
    EXPECT_EQ(posts.objects.size(), 1u);
    EXPECT_EQ(heard, 0);

    std::filesystem::remove(mine);
    writeUser("New.json", test::nestedTheme("New"));
    store->reload();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(ids(store->files()), (std::vector<std::string>{darkID, lightID, "user.New.json"}));
    // A reload keeps the id of a vanished file, whereas a launch would reset it to "auto".
    // Meanwhile current() falls back to the dark theme.
    EXPECT_EQ(store->selectedID(), "user.Mine.json");
    EXPECT_EQ(store->current()->id, darkID);
}

TEST_F(ThemeStoreTest, AppearanceAndWindowBackgroundComeFromTopbarBg)
{
    // These greys lie on either side of one half: 0x80 is 128/255, about 0.502, and 0x7f is
    // 127/255, about 0.498. The alpha of 0x40 does not affect the appearance, and the window
    // background is made opaque.
    writeUser("grey.json", R"({"audio_editor": {"topbar_bg": "#80808040"}})");
    writeUser("darker.json", R"({"audio_editor": {"topbar_bg": "#7f7f7f"}})");
    const auto store = launch();

    store->setSelectedID("user.grey.json");
    EXPECT_EQ(store->appearance(), ThemeStore::Appearance::light);
    EXPECT_EQ(store->topbarBackground(), QColor(0x80, 0x80, 0x80, 0xFF));
    store->setSelectedID("user.darker.json");
    EXPECT_EQ(store->appearance(), ThemeStore::Appearance::dark);
}

TEST(ThemeStoreAppearanceTest, APaletteIsDarkWhenItsWindowIsLessThanHalfLight)
{
    // A QPalette built from a single colour uses it for the window as well.
    EXPECT_TRUE(ThemeStore::isDark(QPalette(Qt::black)));
    EXPECT_FALSE(ThemeStore::isDark(QPalette(Qt::white)));
    EXPECT_TRUE(ThemeStore::isDark(QPalette(QColor::fromHslF(0.6f, 0.5f, 0.45f))));
    // This blue is roughly red 0.325, green 0.505 and blue 0.775. Its Rec. 709 luminance would be
    // about 0.49 and so dark, but its HSL lightness of 0.55 makes it light.
    EXPECT_FALSE(ThemeStore::isDark(QPalette(QColor::fromHslF(0.6f, 0.5f, 0.55f))));
}

TEST_F(ThemeStoreTest, FollowsTheApplicationPaletteThroughTheEventLoop)
{
    // The palette belongs to the whole application, so it is kept and put back below for later
    // tests.
    const QPalette original = QGuiApplication::palette();
    const bool startsDark = ThemeStore::isDark(original);
    const QPalette flipped(startsDark ? Qt::white : Qt::black);

    auto store = launch(startsDark);
    posts.objects.clear();
    QGuiApplication::setPalette(flipped);
    EXPECT_EQ(store->systemIsDark(), startsDark); // reported later, from the event loop
    EXPECT_TRUE(test::runMainLoopUntil([&] { return store->systemIsDark() != startsDark; }));
    EXPECT_EQ(posts.objects, std::vector<const void*>{store.get()});

    // A report still waiting when the store goes is dropped with it.
    QGuiApplication::setPalette(original);
    // Destroyed before the event loop runs again, while the report of the restored palette is
    // still pending. The count then stays at the one post from the first switch.
    store.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(posts.objects.size(), 1u);
}

TEST(ThemeStoreSharedTest, IsReachableWhileItStartsAndUsesTheDataFolder)
{
    // The shared store is made once per process; nothing else here makes it.
    static bool madeBefore = false;
    // std::exchange returns the old value, so the first run continues and a repeat in the same
    // process is skipped.
    if (std::exchange(madeBefore, true))
        GTEST_SKIP() << "the shared store was made by an earlier repetition";
    const test::ThemeFolder dataHome;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // Has to be set before the folder is asked for or the shared store is made, since both depend
    // on it.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome.path().string()));
    const auto folder = dataHome.path() / "Zorv Vired" / "Zorv Audio Editor" / "Themes";
    EXPECT_EQ(ThemeStore::standardUserFolder(), folder);

    std::vector<const ThemeStore*> seen;
    // Registered before the store is made, to catch the post from its first reading. The callback
    // calls shared() at that moment, so the shared store must already be reachable while it is
    // still starting.
    const auto observation = platform::NotificationCenter::shared().observe(
        std::string(ThemeStore::didChange), [&](const void*) { seen.push_back(&ThemeStore::shared()); });
    ThemeStore& store = ThemeStore::createShared();
    EXPECT_EQ(&ThemeStore::shared(), &store);
    EXPECT_EQ(&ThemeStore::createShared(), &store);
    // all_of is true for an empty list, so without this check the next line would pass even if
    // nothing had been posted.
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [&](const ThemeStore* s) { return s == &store; }));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(store.file(darkID));
    qputenv("XDG_DATA_HOME", previous);
}
