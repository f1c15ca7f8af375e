/*
 * Pins the command enumeration to literal tables of persisted names, groups, default shortcuts,
 * titles and menu places. The list of raw values is the reference for the order test and for the
 * check that the menus hold each command once, so a new command needs its name there at the same
 * position as in the enumeration. The group and shortcut tests walk the commands in declaration
 * order and compare what they collect with their own tables. The tests share only constant data,
 * so they can run in any order.
 */
#include "settings/EditorCommand.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <string>
#include <unordered_set>
#include <vector>

using namespace zorv;

namespace {

// The persisted names, in declaration order.
const std::vector<std::string> rawValues{
    "open", "save", "saveAs", "saveSelection", "saveSlices", "revert", "close",
    "undo", "redo", "cut", "copy", "paste", "delete", "selectAll", "selectNone",
    "playStop", "loop", "playSliceUnderMouse", "goToStart", "goToEnd",
    "gain", "normalize", "fadeIn", "fadeOut", "silence", "reverse", "trim", "mono", "stereo", "timeStretch",
    "zoomIn", "zoomOut", "zoomFit", "zoomSelection", "verticalZoomIn", "verticalZoomOut", "verticalZoomReset",
    "toggleTimeUnit", "followPlayhead", "slicer", "eq",
    "editLoop", "findLoop", "playLoopJoint", "applyLoopCrossfade",
    "spectral", "spectralSwapBrush", "spectralClear", "spectralReset",
};

} // namespace

TEST(EditorCommand, RawValuesFollowDeclarationOrderAndRoundTrip)
{
    const auto& all = EditorCommand::allCases();
    // The sizes have to match before the loop, because it uses one index for both lists and a
    // longer enumeration would read past the end of the names.
    ASSERT_EQ(all.size(), rawValues.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(rawValues[i]);
        EXPECT_EQ(all[i].index(), i);
        EXPECT_EQ(all[i].rawValue(), rawValues[i]);
        EXPECT_EQ(all[i].id(), rawValues[i]);
        EXPECT_EQ(EditorCommand::fromRawValue(rawValues[i]), all[i]);
    }
    // delete is a C++ keyword, so the enumerator carries an underscore that must not reach the
    // persisted name.
    EXPECT_EQ(EditorCommand(EditorCommand::delete_).rawValue(), "delete");
    // A set keeps one of several equal elements, so the sizes agree only while no two commands
    // compare equal.
    EXPECT_EQ(std::unordered_set<EditorCommand>(all.begin(), all.end()).size(), all.size());
}

TEST(EditorCommand, RawValueLookupIsExact)
{
    // Near misses by case or a space stand beside two spellings from elsewhere: "File" is the name
    // of a group, and "delete_" is the enumerator rather than its stored text.
    for (const char* text : {"Open", "open ", " open", "", "Loop", "File", "delete_", "LOOP"})
        EXPECT_EQ(EditorCommand::fromRawValue(text), std::nullopt) << '"' << text << '"';
    EXPECT_EQ(EditorCommand::fromRawValue("loop"), EditorCommand(EditorCommand::loop));
}

TEST(EditorCommand, GroupsAreContiguousRunsInOrder)
{
    using G = EditorCommand::Group;
    // Group names start with a capital and command names do not, which keeps the group "Loop"
    // apart from the command "loop".
    const std::vector<std::pair<G, const char*>> groups{
        {G::file, "File"}, {G::edit, "Edit"}, {G::transport, "Transport"}, {G::audio, "Audio"},
        {G::view, "View"}, {G::loop, "Loop"}, {G::spectral, "Spectral"},
    };
    // 49 commands in seven groups.
    ASSERT_EQ(EditorCommand::allCases().size(), 49u);
    ASSERT_EQ(EditorCommand::allGroups().size(), groups.size());

    // The runs of equal groups along the declaration, each cut where a
    // command's group differs from the one before it.
    std::vector<std::vector<EditorCommand>> runs;
    for (EditorCommand command : EditorCommand::allCases()) {
        // The empty check has to come first, since back() on an empty vector is undefined. A group
        // whose commands stood in two places would open a second run, giving eight runs instead of
        // seven.
        if (runs.empty() || runs.back().front().group() != command.group())
            runs.emplace_back();
        runs.back().push_back(command);
    }
    ASSERT_EQ(runs.size(), groups.size()) << "each group is one run";
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& [group, name] = groups[g];
        SCOPED_TRACE(name);
        EXPECT_EQ(EditorCommand::allGroups()[g], group);
        EXPECT_EQ(runs[g].front().group(), group) << "the runs stand in the groups' order";
        // With as many runs as groups and a different group at the front of each, a run holds all
        // the commands of its group, so the list returned for the group must equal it in order as
        // well.
        EXPECT_EQ(EditorCommand::commands(group), runs[g]);
        EXPECT_EQ(EditorCommand::rawValue(group), name);
        EXPECT_EQ(EditorCommand::groupFromRawValue(name), group);
    }
    EXPECT_EQ(EditorCommand::groupFromRawValue("file"), std::nullopt);
    EXPECT_EQ(EditorCommand::groupFromRawValue("File "), std::nullopt);
}

TEST(EditorCommand, DefaultShortcutsAreDistinctAndUseOnlyShiftAltAndControl)
{
    // These eleven commands are the ones that may lack a default. Giving one of them a default
    // shortcut, or taking the default from another command, fails until this list is changed too.
    const std::set<std::string> withoutDefault{
        "revert", "selectNone", "stereo", "verticalZoomIn", "verticalZoomOut", "verticalZoomReset",
        "followPlayhead", "findLoop", "applyLoopCrossfade", "spectralClear", "spectralReset"};
    std::unordered_set<Shortcut> defaults;
    for (EditorCommand command : EditorCommand::allCases()) {
        SCOPED_TRACE(std::string(command.rawValue()));
        const auto& shortcut = command.defaultShortcut();
        EXPECT_EQ(shortcut.has_value(), !withoutDefault.contains(std::string(command.rawValue())));
        if (!shortcut)
            continue;
        // Masking out the three permitted modifiers leaves zero unless some other bit is set, so a
        // default that used meta would fail here.
        EXPECT_EQ(shortcut->modifiers & ~(Shortcut::shift | Shortcut::alt | Shortcut::ctrl), 0u);
        // insert reports false when an equal shortcut is already in the set, which names the
        // second command of a clashing pair through the trace.
        EXPECT_TRUE(defaults.insert(*shortcut).second) << "default shortcut used twice";
    }
    // 49 commands less 11 without a default leave 38 distinct shortcuts. This also catches a name
    // in the list above that belongs to no command, which the check inside the loop would never
    // meet.
    EXPECT_EQ(defaults.size(), EditorCommand::allCases().size() - withoutDefault.size());
}

TEST(EditorCommand, DefaultShortcutsOfTheTable)
{
    using C = EditorCommand;
    const std::uint64_t shift = Shortcut::shift, alt = Shortcut::alt, ctrl = Shortcut::ctrl;
    const std::vector<std::pair<EditorCommand, Shortcut>> table{
        // The seven "s" shortcuts differ only in their modifiers.
        {C::save, {"s", ctrl}},
        {C::saveAs, {"s", shift | ctrl}},
        {C::saveSelection, {"s", shift | alt}},
        {C::saveSlices, {"s", alt | ctrl}},
        {C::silence, {"s", shift}},
        {C::playSliceUnderMouse, {"s", 0}},
        {C::slicer, {"s", alt}},
        // A named key without modifiers is a shortcut, not the absence of one.
        {C::delete_, {"delete", 0}},
        {C::playStop, {"space", 0}},
        {C::zoomIn, {"1", ctrl}},
        {C::goToStart, {"1", 0}},
        {C::spectral, {"f", alt}},
        {C::timeStretch, {"p", shift}},
    };
    // The left side is an optional, and an empty one equals no shortcut, so a command that lost
    // its default fails here as well as one whose default changed.
    for (const auto& [cmd, shortcut] : table)
        EXPECT_EQ(cmd.defaultShortcut(), shortcut) << cmd.rawValue();
}

TEST(EditorCommand, TitlesAreUniqueAndUseTheEllipsisCharacter)
{
    // The set holds views and not copies, so this relies on the text behind title() outliving the
    // call that returned it.
    std::set<std::string_view> titles;
    for (EditorCommand command : EditorCommand::allCases()) {
        EXPECT_FALSE(command.title().empty()) << command.rawValue();
        EXPECT_TRUE(titles.insert(command.title()).second) << command.title();
        // Three full stops look much like the single character U+2026 expected below, so they are
        // searched for in each title.
        EXPECT_EQ(command.title().find("..."), std::string_view::npos) << command.title();
    }
    EXPECT_EQ(EditorCommand(EditorCommand::open).title(), "Open\u2026");
    EXPECT_EQ(EditorCommand(EditorCommand::timeStretch).title(), "Pitch / Time\u2026");
    EXPECT_EQ(EditorCommand(EditorCommand::revert).title(), "Revert to Saved");
    EXPECT_EQ(EditorCommand(EditorCommand::spectralSwapBrush).title(), "Swap Attenuate / Accentuate");
}

// The command items of the menu bar, menu by menu and run by run (a run lies
// between two separators), as the menu bar lists them; every command has one
// place.
TEST(EditorCommand, MenuPlacesLayOutTheMenusRunByRun)
{
    using M = EditorCommand::Menu;
    using Runs = std::vector<std::vector<std::string>>;
    // There are five menus but seven groups, so a command's menu cannot be worked out from its
    // group and is spelled out here.
    const std::vector<std::tuple<M, const char*, Runs>> menus{
        {M::file, "File", {{"open"}, {"close", "save", "saveAs", "saveSelection", "saveSlices", "revert"}}},
        {M::edit, "Edit", {{"undo", "redo"}, {"cut", "copy", "paste", "delete", "selectAll", "selectNone"}}},
        {M::transport, "Transport",
         {{"playStop", "loop", "playSliceUnderMouse", "playLoopJoint"}, {"goToStart", "goToEnd"}}},
        {M::audio, "Audio",
         {{"gain", "normalize"},
          {"fadeIn", "fadeOut", "silence", "reverse"},
          {"trim", "mono", "stereo", "timeStretch"},
          {"findLoop", "applyLoopCrossfade"},
          {"spectralSwapBrush", "spectralClear", "spectralReset"}}},
        {M::view, "View",
         {{"zoomIn", "zoomOut", "zoomFit", "zoomSelection"},
          {"verticalZoomIn", "verticalZoomOut", "verticalZoomReset"},
          {"toggleTimeUnit", "followPlayhead"},
          {"slicer", "editLoop", "spectral", "eq"}}},
    };
    ASSERT_EQ(EditorCommand::allMenus().size(), menus.size());
    // A multiset keeps repeats, so a command placed in two menus appears twice and spoils the
    // comparison at the end, where a plain set would hide it.
    std::multiset<std::string> placed;
    for (std::size_t m = 0; m < menus.size(); ++m) {
        const auto& [menu, title, expected] = menus[m];
        SCOPED_TRACE(title);
        EXPECT_EQ(EditorCommand::allMenus()[m], menu);
        EXPECT_EQ(EditorCommand::title(menu), title);
        Runs runs;
        for (const auto& run : EditorCommand::menuSections(menu)) {
            // The run is opened before its commands are read, so an empty section shows up as an
            // additional empty run and fails the comparison.
            runs.emplace_back();
            for (EditorCommand command : run) {
                // The place a command reports and the sections of the menu are two views of one
                // layout and have to agree.
                EXPECT_EQ(command.menuPlace().menu, menu) << command.rawValue();
                runs.back().emplace_back(command.rawValue());
                placed.insert(std::string(command.rawValue()));
            }
        }
        EXPECT_EQ(runs, expected);
    }
    // Both sides are sorted by the multiset, so the menus' order does not matter here: a command
    // left out, or placed twice, makes them differ.
    EXPECT_EQ(placed, std::multiset<std::string>(rawValues.begin(), rawValues.end()));
}
