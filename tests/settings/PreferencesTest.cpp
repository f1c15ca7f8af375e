/*
 * Checks how the three preferences are read from and written to a defaults store, how the
 * observable model behaves on top of them, and the names of the preferences tabs. Most tests work
 * in a sandbox with a settings file of its own and check writes through a second store opened on
 * that file. The model takes its values when it is made and afterwards writes each assignment
 * through, so stored values have to be in place before it is constructed. One test uses the
 * standard defaults and puts back the value it found.
 */
#include "settings/Preferences.h"
#include "settings/PreferencesModel.h"
#include "settings/PreferencesTab.h"

#include "SettingsTestSupport.h"

#include "platform/observation/Observation.h"

#include <gtest/gtest.h>

using namespace zorv;

TEST(PreferencesTest, AnEmptyStoreReadsSecondsNoFollowingAndTheEmptyWindow)
{
    test::SettingsSandbox sandbox;
    EXPECT_EQ(Preferences::timeUnit(sandbox.defaults()), AudioEditorTimeUnit::seconds);
    EXPECT_FALSE(Preferences::followPlayhead(sandbox.defaults()));
    EXPECT_TRUE(Preferences::emptyWindowAtLaunch(sandbox.defaults()));

    const PreferencesModel model(sandbox.defaults());
    EXPECT_FALSE(model.timeUnitSamples.get());
    EXPECT_FALSE(model.followPlayhead.get());
    EXPECT_TRUE(model.emptyWindowAtLaunch.get());
}

TEST(PreferencesTest, OnlyTheExactTextSamplesMeansSamples)
{
    struct Case {
        platform::DefaultsValue stored;
        AudioEditorTimeUnit expected;
    };
    // The match is on type as well as spelling: the last row holds the very letters of "samples",
    // but as bytes, and still reads as seconds.
    const std::vector<Case> cases{
        {"samples", AudioEditorTimeUnit::samples},
        {"seconds", AudioEditorTimeUnit::seconds},
        {"Samples", AudioEditorTimeUnit::seconds},
        {"sample", AudioEditorTimeUnit::seconds},
        {" samples", AudioEditorTimeUnit::seconds},
        {1, AudioEditorTimeUnit::seconds},
        {true, AudioEditorTimeUnit::seconds},
        {platform::DefaultsValue::Bytes{'s', 'a', 'm', 'p', 'l', 'e', 's'}, AudioEditorTimeUnit::seconds},
    };
    for (const Case& c : cases) {
        // A new sandbox for each row keeps a value stored by an earlier row from answering for
        // this one.
        test::SettingsSandbox sandbox;
        sandbox.defaults().set("time_unit", c.stored);
        EXPECT_EQ(Preferences::timeUnit(sandbox.defaults()), c.expected) << c.stored.textValue().value_or("?");
    }
}

TEST(PreferencesTest, OnlyAStoredBooleanCounts)
{
    struct Case {
        platform::DefaultsValue stored;
        bool follow;      // as "follow_playhead"
        bool emptyWindow; // as "empty_window_at_launch"
    };
    // A value that is not a boolean reads like an absent one, which is false for following and
    // true for the empty window. So 0 gives false and true, and the last column shows that it was
    // not converted to false.
    const std::vector<Case> cases{
        {true, true, true},
        {false, false, false},
        {"true", false, true},
        {"YES", false, true},
        {"0", false, true},
        {1, false, true},
        {0, false, true},
        {0.0, false, true},
    };
    for (const Case& c : cases) {
        test::SettingsSandbox sandbox;
        sandbox.defaults().set("follow_playhead", c.stored);
        sandbox.defaults().set("empty_window_at_launch", c.stored);
        const auto text = c.stored.textValue().value_or("bool");
        EXPECT_EQ(Preferences::followPlayhead(sandbox.defaults()), c.follow) << text;
        EXPECT_EQ(Preferences::emptyWindowAtLaunch(sandbox.defaults()), c.emptyWindow) << text;
    }
}

TEST(PreferencesTest, WritingTheTimeUnitStoresItsText)
{
    test::SettingsSandbox sandbox;
    Preferences::setTimeUnit(AudioEditorTimeUnit::samples, sandbox.defaults());
    // reread flushes the store and opens the file anew, so this sees the text on disk and not a
    // value held in memory.
    EXPECT_EQ(sandbox.reread()->string("time_unit"), "samples");
    Preferences::setTimeUnit(AudioEditorTimeUnit::seconds, sandbox.defaults());
    EXPECT_EQ(sandbox.reread()->string("time_unit"), "seconds");
}

TEST(PreferencesModelTest, ReadsTheDefaultsOnceWhenMade)
{
    test::SettingsSandbox sandbox;
    sandbox.defaults().set("time_unit", "samples");
    sandbox.defaults().set("follow_playhead", true);
    sandbox.defaults().set("empty_window_at_launch", false);
    PreferencesModel model(sandbox.defaults());
    EXPECT_TRUE(model.timeUnitSamples.get());
    EXPECT_TRUE(model.followPlayhead.get());
    EXPECT_FALSE(model.emptyWindowAtLaunch.get());

    // Changes made by others are not seen.
    sandbox.defaults().set("follow_playhead", false);
    EXPECT_TRUE(model.followPlayhead.get());
}

TEST(PreferencesModelTest, EveryAssignmentIsWrittenButOnlyChangesAreAnnounced)
{
    test::SettingsSandbox sandbox;
    PreferencesModel model(sandbox.defaults());
    int heard = 0;
    // All three properties are read in the tracked function, so an announcement from any of them
    // would show in the count.
    auto observation = platform::withObservationTracking(
        [&] {
            (void)model.timeUnitSamples.get();
            (void)model.followPlayhead.get();
            (void)model.emptyWindowAtLaunch.get();
        },
        [&] { ++heard; });

    // Equal values: written through, nobody told.
    model.timeUnitSamples.set(false);
    model.followPlayhead.set(false);
    model.emptyWindowAtLaunch.set(true);
    EXPECT_EQ(heard, 0);
    // The store began empty, so finding these keys at all proves that equal values were written.
    // Reading through Preferences would not show it, because missing keys give the same answers.
    auto stored = sandbox.reread();
    EXPECT_EQ(stored->string("time_unit"), "seconds");
    EXPECT_EQ(stored->object("follow_playhead"), platform::DefaultsValue(false));
    EXPECT_EQ(stored->object("empty_window_at_launch"), platform::DefaultsValue(true));

    // A change: written and announced; the flip the command makes is the same setter.
    model.followPlayhead.set(!model.followPlayhead.get());
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(Preferences::followPlayhead(*sandbox.reread()));

    model.timeUnitSamples.set(true);
    model.emptyWindowAtLaunch.set(false);
    // The view has to be opened again, as the earlier one was read before these two assignments.
    stored = sandbox.reread();
    EXPECT_EQ(Preferences::timeUnit(*stored), AudioEditorTimeUnit::samples);
    EXPECT_FALSE(Preferences::emptyWindowAtLaunch(*stored));
}

TEST(PreferencesModelTest, SharedUsesTheStandardDefaults)
{
    PreferencesModel& model = PreferencesModel::shared();
    EXPECT_EQ(&model, &PreferencesModel::shared());
    // The flip starts from whatever is stored, so the test needs no particular setting in the
    // standard defaults.
    const bool before = model.followPlayhead.get();
    model.followPlayhead.set(!before);
    EXPECT_EQ(Preferences::followPlayhead(), !before);
    // The checks here do not stop the test when they fail, so the old value is put back even if
    // the one above did.
    model.followPlayhead.set(before);
    EXPECT_EQ(Preferences::followPlayhead(), before);
}

TEST(PreferencesTabTest, RawValuesInTabOrderMatchedExactly)
{
    const std::vector<std::string_view> expected{"General", "Audio", "Shortcuts", "Theme"};
    // The loop indexes the tabs by the length of the expected list, so a shorter list of tabs must
    // stop the test here.
    ASSERT_EQ(PreferencesTab::allCases().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const PreferencesTab tab = PreferencesTab::allCases()[i];
        EXPECT_EQ(tab.index(), i);
        EXPECT_EQ(tab.rawValue(), expected[i]);
        EXPECT_EQ(tab.id(), expected[i]);
        EXPECT_EQ(PreferencesTab::fromRawValue(expected[i]), tab);
    }
    EXPECT_EQ(PreferencesTab::fromRawValue("general"), std::nullopt);
    EXPECT_EQ(PreferencesTab::fromRawValue("THEME"), std::nullopt);
    EXPECT_EQ(PreferencesTab::fromRawValue(""), std::nullopt);
}
