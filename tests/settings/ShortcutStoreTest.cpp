/*
 * Runs the shortcut store against a sandboxed settings file and compares three things: the exact
 * bytes left under "shortcuts", the answers the store gives, and the notifications it posts. A
 * change normally takes two calls: store() alters the overrides in memory, then save() writes them
 * and announces, while resetAll() does both at once. The earlier tests work with one editor,
 * launched again where the stored form must carry the state. The later ones put further editors on
 * the same settings path, each with its own defaults and notification center, so that the file is
 * all they share and changes must be merged command by command.
 */
#include "settings/ShortcutStore.h"

#include "SettingsTestSupport.h"

#include "platform/observation/Observation.h"
#include "platform/system/Log.h"
#include "support/ChildCalls.h"
#include "support/HeldLock.h"
#include "support/KilledWriter.h"
#include "support/OlderChangeWrittenLast.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace zorv;

namespace {

// The expected JSON spells these bits in decimal: C is 1048576 and S | C is 1179648, so S is
// 131072.
constexpr std::uint64_t S = Shortcut::shift;
constexpr std::uint64_t C = Shortcut::ctrl;
using Cmd = EditorCommand;

class ShortcutStoreTest : public ::testing::Test {
protected:
    // A store that reads what the sandbox holds now, as at launch.
    std::unique_ptr<ShortcutStore> launch()
    {
        return std::make_unique<ShortcutStore>(sandbox.defaults(), sandbox.notifications());
    }

    // The bytes go in before the store is built, because the store reads the settings in its
    // constructor. The text is not parsed on the way, so malformed input reaches the store
    // unchanged.
    std::unique_ptr<ShortcutStore> launchWith(std::string_view storedJson)
    {
        sandbox.setBytes("shortcuts", storedJson);
        return launch();
    }

    // Must stay above posts, whose initializer uses the sandbox's notification center. Members are
    // destroyed in reverse order, so the counter goes before the sandbox does.
    test::SettingsSandbox sandbox;
    test::PostCounter posts{sandbox.notifications(), "ZorvShortcutsDidChange"};
};

} // namespace

TEST_F(ShortcutStoreTest, WithoutStoredOverridesEveryCommandHasItsDefault)
{
    const auto store = launch();
    EXPECT_TRUE(store->overrides().empty());
    // A default may itself be "no shortcut", as revert's is, so the two optionals are compared
    // whole instead of being unwrapped.
    for (EditorCommand command : EditorCommand::allCases()) {
        EXPECT_EQ(store->shortcut(command), command.defaultShortcut()) << command.rawValue();
        EXPECT_FALSE(store->isCustom(command)) << command.rawValue();
    }
}

TEST_F(ShortcutStoreTest, ReadsTheStoredForm)
{
    // An empty undo means the user removed the shortcut. That still counts as an override, which
    // is why the loop expects isCustom() to be true for every row.
    struct Case {
        const char* stored;
        std::optional<Shortcut> undo;
    };
    // A missing key and a null key read alike. 1114112 is 1048576 + 65536, so dropping the caps
    // lock bit leaves C, and 1.048576e6 is the same 1048576 written with an exponent.
    const std::vector<Case> cases{
        {R"({"undo":{"modifiers":0}})", std::nullopt},
        {R"({"undo":{"key":null,"modifiers":0}})", std::nullopt},
        {R"({"undo":{"key":"u","modifiers":1048576}})", Shortcut{"u", C}},
        // Caps lock (0x10000) and any other stray bit are masked away.
        {R"({"undo":{"key":"u","modifiers":1114112}})", Shortcut{"u", C}},
        // A whole number in any JSON spelling is an unsigned integer; unknown members are ignored.
        {R"({"undo":{"key":"u","modifiers":1.048576e6,"extra":true}})", Shortcut{"u", C}},
        // The key is taken as written.
        {R"({"undo":{"key":"U","modifiers":0}})", Shortcut{"U", 0}},
    };
    for (const Case& c : cases) {
        const auto store = launchWith(c.stored);
        EXPECT_EQ(store->shortcut(Cmd::undo), c.undo) << c.stored;
        EXPECT_TRUE(store->isCustom(Cmd::undo)) << c.stored;
        // An override of one command must not disturb another that has no entry.
        EXPECT_EQ(store->shortcut(Cmd::redo), Cmd(Cmd::redo).defaultShortcut()) << c.stored;
    }
}

TEST_F(ShortcutStoreTest, AMalformedStoredValueGivesNoOverridesAndIsLeftAlone)
{
    // Decoding is all or nothing. In the first row redo's entry is good by itself, yet the fault
    // in undo's discards both, so redo is expected to have its default again.
    const std::vector<const char*> malformed{
        R"({"redo":{"key":"r","modifiers":0},"undo":{"key":"u"}})", // one entry lacks "modifiers"
        R"({"undo":{"key":"u","modifiers":-1}})",
        R"({"undo":{"key":"u","modifiers":1.5}})",
        R"({"undo":{"key":"u","modifiers":"0"}})",
        R"({"undo":{"key":5,"modifiers":0}})",
        R"({"undo":5})",
        R"([{"undo":{"modifiers":0}}])",
        R"({"undo":{"modifiers":0})",
        "",
    };
    for (const char* stored : malformed) {
        const auto store = launchWith(stored);
        EXPECT_TRUE(store->overrides().empty()) << stored;
        EXPECT_EQ(store->shortcut(Cmd::redo), Cmd(Cmd::redo).defaultShortcut()) << stored;
        // Launching must not write. Bytes the store cannot read stay as they were until something
        // is saved.
        EXPECT_EQ(sandbox.bytesText("shortcuts"), stored);
    }
    // Text is not the stored form, even when it holds the right JSON.
    sandbox.defaults().set("shortcuts", R"({"undo":{"modifiers":0}})");
    EXPECT_TRUE(launch()->overrides().empty());
}

TEST_F(ShortcutStoreTest, WritesTheStoredFormExactly)
{
    // Entries are kept as read, even one equal to its default, and written back.
    const auto store = launchWith(R"({"revert" : {"modifiers": 0}, "paste": {"modifiers": 1048576, "key": "v"}})");
    // Nothing was changed, but save() still rewrites the value in its fixed form: commands sorted
    // by name, "key" before "modifiers", no spaces, and no "key" member where there is no
    // shortcut.
    store->save();
    EXPECT_EQ(sandbox.bytesText("shortcuts"), R"({"paste":{"key":"v","modifiers":1048576},"revert":{"modifiers":0}})");

    const ShortcutOverrides overrides{{"paste", Shortcut{"v", C}}, {"revert", std::nullopt}};
    // The same bytes must come from the encoder alone, and decoding them must give back equal
    // overrides, including the entry that holds no shortcut.
    const auto bytes = StoredShortcuts::encode(overrides);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), R"({"paste":{"key":"v","modifiers":1048576},"revert":{"modifiers":0}})");
    EXPECT_EQ(StoredShortcuts::decode(*bytes), overrides);
}

TEST_F(ShortcutStoreTest, StoreAndSaveRoundTripThroughTheNextLaunch)
{
    auto store = launch();
    store->store(Shortcut{"v", S | C}, Cmd::paste);
    store->store(std::nullopt, Cmd::save);
    EXPECT_TRUE(posts.objects.empty()) << "store() alone announces nothing";
    EXPECT_EQ(sandbox.bytesText("shortcuts"), "<none>") << "store() alone writes nothing";

    store->save();
    EXPECT_EQ(sandbox.bytesText("shortcuts"), R"({"paste":{"key":"v","modifiers":1179648},"save":{"modifiers":0}})");
    ASSERT_EQ(posts.objects.size(), 1u);
    EXPECT_EQ(posts.objects[0], store.get());

    // The first store is gone before the next is built, so what the next one knows can come only
    // from the settings.
    store.reset();
    const auto next = launch();
    // The inner parentheses are needed: without them the preprocessor would split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(next->shortcut(Cmd::paste), (Shortcut{"v", S | C}));
    EXPECT_EQ(next->shortcut(Cmd::save), std::nullopt);
    EXPECT_TRUE(next->isCustom(Cmd::save));
}

TEST_F(ShortcutStoreTest, StoringTheDefaultRemovesTheEntry)
{
    // Both commands start with a shortcut that is not their default, so each removal below is a
    // real change.
    const auto store = launchWith(R"({"save":{"key":"q","modifiers":0},"revert":{"key":"r","modifiers":0}})");
    ASSERT_TRUE(store->isCustom(Cmd::save));
    // Ctrl+S is Save's default. Here the entry is dropped, whereas an entry equal to its default
    // that was read from the settings is kept until its command is stored again.
    store->store(Shortcut{"s", C}, Cmd::save);
    EXPECT_FALSE(store->overrides().contains("save"));
    EXPECT_FALSE(store->isCustom(Cmd::save));
    // "No shortcut" is revert's default, so it removes the entry too.
    store->store(std::nullopt, Cmd::revert);
    EXPECT_TRUE(store->overrides().empty());
    EXPECT_EQ(store->shortcut(Cmd::revert), std::nullopt);
    EXPECT_FALSE(store->isCustom(Cmd::revert));
}

TEST_F(ShortcutStoreTest, UnknownEntriesAreKeptAndNeverConsulted)
{
    // The unknown entry holds Ctrl+S, the same keys as Save's default, to show that it takes
    // nothing away from Save.
    const auto store = launchWith(R"({"bogus":{"key":"s","modifiers":1048576}})");
    EXPECT_EQ(store->shortcut(Cmd::save), (Shortcut{"s", C}));
    store->store(Shortcut{"k", 0}, Cmd::revert);
    store->save();
    // The unknown entry survives a save made for another command, so a name this program does not
    // know is not lost.
    EXPECT_EQ(sandbox.bytesText("shortcuts"), R"({"bogus":{"key":"s","modifiers":1048576},"revert":{"key":"k","modifiers":0}})");
}

TEST_F(ShortcutStoreTest, ResetAllWritesAnEmptyObjectAndAnnounces)
{
    const auto store = launchWith(R"({"undo":{"modifiers":0},"bogus":{"modifiers":0}})");
    // No save() follows, since resetAll() writes by itself. It also drops the unknown entry, which
    // an ordinary save keeps, and leaves an empty object, not an absent value.
    store->resetAll();
    EXPECT_EQ(sandbox.bytesText("shortcuts"), "{}");
    EXPECT_EQ(posts.objects.size(), 1u);
    for (EditorCommand command : EditorCommand::allCases())
        EXPECT_FALSE(store->isCustom(command)) << command.rawValue();
}

TEST_F(ShortcutStoreTest, AShortcutThatCannotBeEncodedLeavesTheStoredValueButStillAnnounces)
{
    const auto store = launchWith(R"({"undo":{"modifiers":0}})");
    // JSON text must be UTF-8 and the byte 0xff never occurs in it, so encoding the overrides
    // fails as a whole.
    store->store(Shortcut{"\xff", 0}, Cmd::redo); // not UTF-8
    std::vector<std::string> logged;
    {
        // The sink lives only for this block, so the count below covers what save() logs and
        // nothing else.
        platform::ScopedLogSink capture([&](std::string_view line) { logged.emplace_back(line); });
        store->save();
    }
    EXPECT_EQ(logged.size(), 1u);
    EXPECT_EQ(sandbox.bytesText("shortcuts"), R"({"undo":{"modifiers":0}})");
    // Listeners are told even though nothing was written, because the shortcut in memory did
    // change and menus have to follow it.
    EXPECT_EQ(posts.objects.size(), 1u);
    EXPECT_EQ(store->shortcut(Cmd::redo), (Shortcut{"\xff", 0})) << "the change holds in memory";
}

namespace {

using StoreChange = std::function<void(ShortcutStore&)>;

// Makes one change as a separate editor would, with defaults and notifications of its own. The
// flush comes before the return, so the caller can count on the change being in the file. The
// store is declared last because it uses the other two, and so it is destroyed first.
void changeIn(const std::filesystem::path& settings, const StoreChange& change)
{
    platform::UserDefaults defaults(settings);
    platform::NotificationCenter notifications;
    ShortcutStore store(defaults, notifications);
    change(store);
    EXPECT_TRUE(defaults.flush());
}

// Another editor on the same settings file, which changes the shortcuts
// while this one runs.
struct OtherEditor {
    const char* where;
    std::function<void(const std::filesystem::path& settings, const StoreChange& change)> run;
};

// The same merge has to work whether the other editor shares this process or not, so the cases
// below run once for each entry.
const OtherEditor kOtherEditors[] = {
    {"in this process", changeIn},
    {"in another process",
     [](const std::filesystem::path& settings, const StoreChange& change) {
         // Returns once the child has ended.
         test::KilledWriter child([&] { changeIn(settings, change); });
     }},
};

StoreChange setting(Cmd command, std::optional<Shortcut> shortcut)
{
    // Captures by value, since the returned function outlives the parameters. Passing a command's
    // default makes this a reset, because store() then removes the entry.
    return [=](ShortcutStore& store) {
        store.store(shortcut, command);
        store.save();
    };
}

} // namespace

TEST_F(ShortcutStoreTest, ACommandAnotherEditorChangedMeanwhileKeepsItsShortcut)
{
    // The order is fixed: this editor launches, theirs is applied, then mine. The last member is
    // the merged JSON expected in the file and also in this editor's memory.
    struct Case {
        const char* what;
        StoreChange theirs;
        StoreChange mine;
        const char* stored;
    };
    // In the second row this editor read undo as U, the other sets Y, and this one then sets
    // revert. Undo must stay Y, because revert is all this editor changed. Ctrl+Z is undo's
    // default, so storing it removes the entry, and this editor's old copy must not bring it back.
    const Case cases[] = {
        {"each sets another command", setting(Cmd::paste, Shortcut{"v", S | C}), setting(Cmd::revert, Shortcut{"k", 0}),
         R"({"paste":{"key":"v","modifiers":1179648},"revert":{"key":"k","modifiers":0},"undo":{"key":"u","modifiers":1048576}})"},
        {"they set the command this editor had read", setting(Cmd::undo, Shortcut{"y", C}),
         setting(Cmd::revert, Shortcut{"k", 0}),
         R"({"revert":{"key":"k","modifiers":0},"undo":{"key":"y","modifiers":1048576}})"},
        {"they reset it to its default", setting(Cmd::undo, Shortcut{"z", C}), setting(Cmd::revert, Shortcut{"k", 0}),
         R"({"revert":{"key":"k","modifiers":0}})"},
        {"they restore all defaults", [](ShortcutStore& store) { store.resetAll(); },
         setting(Cmd::revert, Shortcut{"k", 0}), R"({"revert":{"key":"k","modifiers":0}})"},
        {"this editor resets one", setting(Cmd::paste, Shortcut{"v", S | C}), setting(Cmd::undo, Shortcut{"z", C}),
         R"({"paste":{"key":"v","modifiers":1179648}})"},
    };
    for (const OtherEditor& other : kOtherEditors)
        for (const Case& c : cases)
            // Each case starts from the same file: a child started for one
            // passes over the others, which would change it.
            test::ChildCalls::part([&] {
                SCOPED_TRACE(std::string(c.what) + " " + other.where);
                // Launched before the other editor acts, so its copy of the shortcuts is out of
                // date when it saves.
                const auto mine = launchWith(R"({"undo":{"key":"u","modifiers":1048576}})");

                other.run(sandbox.path(), c.theirs);
                c.mine(*mine);

                EXPECT_EQ(sandbox.bytesText("shortcuts"), c.stored);
                // After the save, memory must match the merged file. Otherwise this editor would
                // go on showing the shortcuts it read at launch.
                const auto held = StoredShortcuts::encode(mine->overrides());
                // A failed ASSERT returns from this lambda only, so the remaining cases still run.
                ASSERT_TRUE(held.has_value());
                EXPECT_EQ(std::string(held->begin(), held->end()), c.stored) << "this editor takes what it wrote";
            });
}

TEST_F(ShortcutStoreTest, AChangeKeptForTheNextEditorKeepsAnotherEditorsEarlierChange)
{
    // This editor read the shortcuts before another cleared Open's; it then
    // sets Paste's while the settings are locked, and quits.
    const auto mine = launch();
    // This change is flushed before the lock is taken, so it is already in the file when Paste's
    // change is made from the older copy.
    changeIn(sandbox.path(), setting(Cmd::open, std::nullopt));
    {
        std::vector<std::string> logged;
        platform::ScopedLogSink capture([&](std::string_view line) { logged.emplace_back(line); });
        // Held until the end of the block. The synchronize and the wait stay inside it, so the
        // attempt to write finishes while the file is still locked.
        test::HeldLock lock(sandbox.path());
        ASSERT_TRUE(lock.held());
        mine->store(Shortcut{"v", S | C}, Cmd::paste);
        mine->save();
        sandbox.defaults().synchronize();
        sandbox.defaults().waitUntilIdle();
    }
    // The next editor's first write applies what it left.
    changeIn(sandbox.path(), setting(Cmd::revert, Shortcut{"k", 0}));

    // Three editors contributed one entry each: open from the second, paste from the change left
    // behind, revert from the last. Writing the first editor's whole copy would have lost open.
    EXPECT_EQ(sandbox.bytesText("shortcuts"),
        R"({"open":{"modifiers":0},"paste":{"key":"v","modifiers":1179648},"revert":{"key":"k","modifiers":0}})");
}

namespace {

// An editor of its own on the settings file.
struct Editor {
    // The initializer list does not name notifications, but members are built in declaration
    // order, so it exists by the time the store receives it. Moving store above it would break
    // this.
    explicit Editor(const std::filesystem::path& settings) : defaults(settings), store(defaults, notifications) {}
    platform::UserDefaults defaults;
    platform::NotificationCenter notifications;
    ShortcutStore store;
};

} // namespace

// Two editors of one session change the shortcuts, the first while another
// program holds the settings lock, the second after it; the first's change
// is written last. Of each command, the newer change wins.
TEST_F(ShortcutStoreTest, TheNewestChangeOfEachCommandWinsWhicheverIsWrittenLast)
{
    using test::Landing;
    // The keys "1" and "2" show in the stored JSON whose change won.
    const Shortcut first{"1", C | S};
    const Shortcut second{"2", C | S};
    struct Case {
        const char* what;
        StoreChange first;
        StoreChange second;
        Landing landing;
        const char* stored;
    };
    // Where both set revert, "2" must remain although "1" reaches the file later. Where they set
    // different commands, both stay. After a restore of all defaults the older revert must not
    // come back, and undo goes too, which leaves {}.
    const Case cases[] = {
        {"both set Revert to Saved", setting(Cmd::revert, first), setting(Cmd::revert, second), Landing::nextWrite,
         R"({"revert":{"key":"2","modifiers":1179648},"undo":{"key":"u","modifiers":1048576}})"},
        {"both set Revert to Saved", setting(Cmd::revert, first), setting(Cmd::revert, second), Landing::journal,
         R"({"revert":{"key":"2","modifiers":1179648},"undo":{"key":"u","modifiers":1048576}})"},
        {"each sets another command", setting(Cmd::paste, first), setting(Cmd::revert, second), Landing::nextWrite,
         R"({"paste":{"key":"1","modifiers":1179648},"revert":{"key":"2","modifiers":1179648},"undo":{"key":"u","modifiers":1048576}})"},
        {"the second sets it back to its default", setting(Cmd::revert, first), setting(Cmd::revert, std::nullopt),
         Landing::nextWrite, R"({"undo":{"key":"u","modifiers":1048576}})"},
        {"the second restores all defaults", setting(Cmd::revert, first),
         [](ShortcutStore& store) { store.resetAll(); }, Landing::journal, "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", the first landing " + test::describe(c.landing));
        // Set anew for each case, before the two editors are built, so both begin with undo's
        // entry alone.
        sandbox.setBytes("shortcuts", R"({"undo":{"key":"u","modifiers":1048576}})");
        platform::ScopedLogSink quiet([](std::string_view) {});
        Editor editor1(sandbox.path());
        Editor editor2(sandbox.path());

        test::writeOlderChangeLast(sandbox.path(), editor1.defaults, [&] { c.first(editor1.store); },
            [&] {
                c.second(editor2.store);
                // Puts the newer change in the file before the first editor's older one lands.
                EXPECT_TRUE(editor2.defaults.flush());
            },
            c.landing);

        EXPECT_EQ(sandbox.bytesText("shortcuts"), c.stored);
        if (c.landing == Landing::nextWrite) {
            // Looks at the first editor's defaults, not its store: the merged value must have
            // replaced the older one there as well.
            const auto held = editor1.defaults.data("shortcuts");
            ASSERT_TRUE(held.has_value());
            EXPECT_EQ(std::string(held->begin(), held->end()), c.stored) << "the first editor holds what it wrote";
        }
    }
}

TEST_F(ShortcutStoreTest, ReadersOfAShortcutSeeOnlyRealChanges)
{
    const auto store = launch();
    int calls = 0;
    // Tracking notes what the first lambda reads, here Save's shortcut, and runs the second when
    // that changes. Reading the value is the whole point, so the result is discarded.
    const auto track = [&] {
        return platform::withObservationTracking([&] { (void)store->shortcut(Cmd::save); }, [&] { ++calls; });
    };
    auto observation = track();
    store->store(std::nullopt, Cmd::revert); // its default: nothing changes
    EXPECT_EQ(calls, 0);
    store->store(Shortcut{"q", C}, Cmd::save);
    EXPECT_EQ(calls, 1);

    // Tracks again after the first call, so the next two steps are judged against a fresh reading
    // of Save.
    observation = track();
    store->store(Shortcut{"q", C}, Cmd::save); // the value it already holds
    EXPECT_EQ(calls, 1);
    // Save goes from Ctrl+Q back to its default, which readers must hear about.
    store->resetAll();
    EXPECT_EQ(calls, 2);
}
