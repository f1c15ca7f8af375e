/*
 * Keeps the fixed facts about the editor commands (raw value, title, group, default keys, menu
 * place) in one constexpr table and answers lookups from it. A command's enum position is its row
 * number, and the static_asserts after the table are what make that unchecked indexing valid.
 * Searches by raw value scan the table, while group lists and menu sections are built afresh on
 * request by filtering allCases(). Default shortcuts are converted from the table once, at run
 * time, because they are made from std::string keys. Group names and menu titles live in two small
 * arrays indexed by their enums.
 */
#include "settings/EditorCommand.h"

#include "settings/CommandRows.h"

#include <algorithm>
#include <utility>

namespace zorv {

namespace {

using E = EditorCommand;
using Group = EditorCommand::Group;
using Menu = EditorCommand::Menu;

// Local names for the modifier bits, so a row can combine them as in `shift | ctrl`.
constexpr std::uint64_t shift = Shortcut::shift;
constexpr std::uint64_t alt = Shortcut::alt;
constexpr std::uint64_t ctrl = Shortcut::ctrl;

// A shortcut in a form a constexpr table can hold: `key` views a string literal.
// defaultShortcuts() turns it into the Shortcut that callers see.
struct DefaultKeys {
    std::string_view key;
    std::uint64_t modifiers;
};

// Wraps the pair in an optional so that a row's key column holds either keys(...) or `none`.
// Modifiers of 0 mean the key pressed alone, as for "space".
constexpr std::optional<DefaultKeys> keys(std::string_view key, std::uint64_t modifiers)
{
    return DefaultKeys{key, modifiers};
}
constexpr std::optional<DefaultKeys> none = std::nullopt;

// The text fields view string literals, so the views handed out by rawValue() and title() stay
// valid for the whole run of the program.
struct CommandRow {
    // Repeats what the row's position already says, so that the order check can compare the two;
    // fromRawValue() also returns it.
    EditorCommand command;
    std::string_view rawValue;
    std::string_view title;
    Group group;
    std::optional<DefaultKeys> defaultKeys;
    // Independent of `group`: findLoop belongs to Group::loop but its item stands in the Audio
    // menu. A row that leaves out the rank gets 0.
    EditorCommand::MenuPlace menuPlace;
};

// One row per command, in declaration order (checked below); rank -1 puts
// Close before Save, rank 1 puts EQ after the editing modes.
constexpr auto rows = std::to_array<CommandRow>({
    {E::open, "open", "Open…", Group::file, keys("o", ctrl), {Menu::file, 0}},
    {E::save, "save", "Save", Group::file, keys("s", ctrl), {Menu::file, 1}},
    {E::saveAs, "saveAs", "Save As…", Group::file, keys("s", shift | ctrl), {Menu::file, 1}},
    {E::saveSelection, "saveSelection", "Save Selection As…", Group::file, keys("s", shift | alt), {Menu::file, 1}},
    {E::saveSlices, "saveSlices", "Save Slices…", Group::file, keys("s", alt | ctrl), {Menu::file, 1}},
    {E::revert, "revert", "Revert to Saved", Group::file, none, {Menu::file, 1}},
    {E::close, "close", "Close", Group::file, keys("w", ctrl), {Menu::file, 1, -1}},

    {E::undo, "undo", "Undo", Group::edit, keys("z", ctrl), {Menu::edit, 0}},
    {E::redo, "redo", "Redo", Group::edit, keys("z", shift | ctrl), {Menu::edit, 0}},
    {E::cut, "cut", "Cut", Group::edit, keys("x", ctrl), {Menu::edit, 1}},
    {E::copy, "copy", "Copy", Group::edit, keys("c", ctrl), {Menu::edit, 1}},
    {E::paste, "paste", "Paste", Group::edit, keys("v", ctrl), {Menu::edit, 1}},
    {E::delete_, "delete", "Delete", Group::edit, keys("delete", 0), {Menu::edit, 1}},
    {E::selectAll, "selectAll", "Select All", Group::edit, keys("a", ctrl), {Menu::edit, 1}},
    {E::selectNone, "selectNone", "Deselect", Group::edit, none, {Menu::edit, 1}},

    {E::playStop, "playStop", "Play / Stop", Group::transport, keys("space", 0), {Menu::transport, 0}},
    {E::loop, "loop", "Loop (Cycle)", Group::transport, keys("c", 0), {Menu::transport, 0}},
    {E::playSliceUnderMouse, "playSliceUnderMouse", "Play Slice Under Mouse", Group::transport, keys("s", 0),
     {Menu::transport, 0}},
    {E::goToStart, "goToStart", "Go to Start", Group::transport, keys("1", 0), {Menu::transport, 1}},
    {E::goToEnd, "goToEnd", "Go to End", Group::transport, keys("2", 0), {Menu::transport, 1}},

    {E::gain, "gain", "Gain…", Group::audio, keys("g", shift), {Menu::audio, 0}},
    {E::normalize, "normalize", "Normalize…", Group::audio, keys("n", shift), {Menu::audio, 0}},
    {E::fadeIn, "fadeIn", "Fade In", Group::audio, keys("i", shift), {Menu::audio, 1}},
    {E::fadeOut, "fadeOut", "Fade Out", Group::audio, keys("o", shift), {Menu::audio, 1}},
    {E::silence, "silence", "Silence", Group::audio, keys("s", shift), {Menu::audio, 1}},
    {E::reverse, "reverse", "Reverse", Group::audio, keys("r", shift), {Menu::audio, 1}},
    {E::trim, "trim", "Trim to Selection", Group::audio, keys("t", shift), {Menu::audio, 2}},
    {E::mono, "mono", "Convert to Mono…", Group::audio, keys("m", shift), {Menu::audio, 2}},
    {E::stereo, "stereo", "Convert to Stereo", Group::audio, none, {Menu::audio, 2}},
    {E::timeStretch, "timeStretch", "Pitch / Time…", Group::audio, keys("p", shift), {Menu::audio, 2}},

    {E::zoomIn, "zoomIn", "Zoom In", Group::view, keys("1", ctrl), {Menu::view, 0}},
    {E::zoomOut, "zoomOut", "Zoom Out", Group::view, keys("2", ctrl), {Menu::view, 0}},
    {E::zoomFit, "zoomFit", "Zoom to Fit", Group::view, keys("a", 0), {Menu::view, 0}},
    {E::zoomSelection, "zoomSelection", "Zoom to Selection", Group::view, keys("z", 0), {Menu::view, 0}},
    {E::verticalZoomIn, "verticalZoomIn", "Vertical Zoom In", Group::view, none, {Menu::view, 1}},
    {E::verticalZoomOut, "verticalZoomOut", "Vertical Zoom Out", Group::view, none, {Menu::view, 1}},
    {E::verticalZoomReset, "verticalZoomReset", "Reset Vertical Zoom", Group::view, none, {Menu::view, 1}},
    {E::toggleTimeUnit, "toggleTimeUnit", "Seconds / Samples", Group::view, keys("v", 0), {Menu::view, 2}},
    {E::followPlayhead, "followPlayhead", "Follows Playhead", Group::view, none, {Menu::view, 2}},
    {E::slicer, "slicer", "Slicer", Group::view, keys("s", alt), {Menu::view, 3}},
    {E::eq, "eq", "EQ", Group::view, keys("e", alt), {Menu::view, 3, 1}},

    {E::editLoop, "editLoop", "Edit Loop", Group::loop, keys("l", alt), {Menu::view, 3}},
    {E::findLoop, "findLoop", "Find Loops", Group::loop, none, {Menu::audio, 3}},
    {E::playLoopJoint, "playLoopJoint", "Play Loop Joint", Group::loop, keys("j", 0), {Menu::transport, 0}},
    {E::applyLoopCrossfade, "applyLoopCrossfade", "Apply Loop Crossfade", Group::loop, none, {Menu::audio, 3}},

    {E::spectral, "spectral", "Spectral", Group::spectral, keys("f", alt), {Menu::view, 3}},
    {E::spectralSwapBrush, "spectralSwapBrush", "Swap Attenuate / Accentuate", Group::spectral, keys("x", 0),
     {Menu::audio, 4}},
    {E::spectralClear, "spectralClear", "Clear Spectrum", Group::spectral, none, {Menu::audio, 4}},
    {E::spectralReset, "spectralReset", "Reset Spectrum", Group::spectral, none, {Menu::audio, 4}},
});

// The count alone would accept one command listed twice in place of another. The order check after
// it refuses that, and together they prove that rows[command.index()] is the command's own row.
static_assert(CommandRows::oneRowPerCommand(rows), "EditorCommand.cpp, rows: a command has no row");
static_assert(CommandRows::inDeclarationOrder(rows),
    "EditorCommand.cpp, rows: a row stands away from its command's place in the declaration");

// True when the group never steps back from one row to the next, which also proves that each group
// is one unbroken run. A view row placed between two loop rows would fail, since view comes before
// loop in Group.
constexpr bool groupsInOrder()
{
    // Starts at 1 because each row is compared with the one before it.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].group < rows[i - 1].group)
            return false;
    return true;
}
static_assert(groupsInOrder(), "EditorCommand.cpp, rows: each group is one run, the groups in their order");

// Compares each pair of rows once, with j staying below i. fromRawValue() stops at the first
// match, so with a repeated raw value the later command could not be found by its own name.
constexpr bool rawValuesDiffer()
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (rows[i].rawValue == rows[j].rawValue)
                return false;
    return true;
}
static_assert(rawValuesDiffer(), "a raw value names one command");

// Has no bounds check of its own; it relies on the table checks above and on the command holding a
// declared case.
const CommandRow& row(EditorCommand command)
{
    return rows[command.index()];
}

// The default shortcuts as the values callers hold; made once, on first use.
const std::array<std::optional<Shortcut>, EditorCommand::count>& defaultShortcuts()
{
    // The initialiser of a function-local static runs once, even when several threads arrive
    // together. The array then lives until the program ends, which lets defaultShortcut() return a
    // reference into it.
    static const auto shortcuts = [] {
        // The entries start out empty, so a command whose row says `none` needs no step of its own
        // in the loop.
        std::array<std::optional<Shortcut>, EditorCommand::count> made;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (const auto& keys = rows[i].defaultKeys)
                made[i] = Shortcut{std::string(keys->key), keys->modifiers};
        return made;
    }();
    return shortcuts;
}

// Indexed by the value of Group and searched by groupFromRawValue(), so the names must stand in
// the enum's order.
constexpr std::array<std::string_view, EditorCommand::groupCount> groupNames{
    "File", "Edit", "Transport", "Audio", "View", "Loop", "Spectral"};

// Indexed by the value of Menu, so the order must match that enum.
constexpr std::array<std::string_view, EditorCommand::menuCount> menuTitles{"File", "Edit", "Transport", "Audio",
                                                                             "View"};

} // namespace

std::optional<EditorCommand> EditorCommand::fromRawValue(std::string_view rawValue)
{
    // The first match is also the sole one, as rawValuesDiffer() has checked at compile time.
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const CommandRow& r) { return r.rawValue == rawValue; });
    if (found == rows.end())
        return std::nullopt;
    return found->command;
}

const std::array<EditorCommand, EditorCommand::count>& EditorCommand::allCases()
{
    // Expands 0 to count - 1 into one cast per case, so a new case joins the list without an edit
    // here. This needs the cases to be numbered from 0 without gaps, which holds while none is
    // given an explicit value.
    static constexpr auto cases = []<std::size_t... i>(std::index_sequence<i...>) {
        return std::array<EditorCommand, count>{EditorCommand(static_cast<Case>(i))...};
    }(std::make_index_sequence<count>());
    return cases;
}

std::string_view EditorCommand::rawValue() const
{
    return row(*this).rawValue;
}

std::string_view EditorCommand::title() const
{
    return row(*this).title;
}

EditorCommand::Group EditorCommand::group() const
{
    return row(*this).group;
}

const std::optional<Shortcut>& EditorCommand::defaultShortcut() const
{
    // The reference points into the static array, so it outlives the command object it was asked
    // of. It refers to an empty optional when the command has no default keys.
    return defaultShortcuts()[index()];
}

EditorCommand::MenuPlace EditorCommand::menuPlace() const
{
    return row(*this).menuPlace;
}

// Filters by group and not by menu: Group::loop gives editLoop, findLoop, playLoopJoint and
// applyLoopCrossfade, whose items are spread over three menus.
std::vector<EditorCommand> EditorCommand::commands(Group group)
{
    std::vector<EditorCommand> members;
    for (EditorCommand command : allCases())
        if (command.group() == group)
            members.push_back(command);
    return members;
}

// Picks the menu's commands, sorts them by place, then cuts the sorted list wherever the section
// changes. For the File menu this gives two runs: Open alone, then Close (rank -1) followed by
// Save and the other items of rank 0.
std::vector<std::vector<EditorCommand>> EditorCommand::menuSections(Menu menu)
{
    std::vector<EditorCommand> items;
    for (EditorCommand command : allCases())
        if (command.menuPlace().menu == menu)
            items.push_back(command);
    // Stable: equal places keep declaration order.
    std::stable_sort(items.begin(), items.end(), [](EditorCommand a, EditorCommand b) {
        const MenuPlace pa = a.menuPlace(), pb = b.menuPlace();
        // Pairs compare the section first, and rank matters just within a section. In View section
        // 3, slicer, editLoop and spectral (rank 0) come before eq (rank 1), although eq is
        // declared before editLoop.
        return std::pair(pa.section, pa.rank) < std::pair(pb.section, pb.rank);
    });
    std::vector<std::vector<EditorCommand>> sections;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Testing i == 0 first keeps items[i - 1] in range and makes sure a section exists before
        // back() is called. Comparing for a change, not counting up, is why a skipped section
        // number yields no empty run. A menu without items would give an empty result.
        if (i == 0 || items[i].menuPlace().section != items[i - 1].menuPlace().section)
            sections.emplace_back();
        sections.back().push_back(items[i]);
    }
    return sections;
}

std::string_view EditorCommand::title(Menu menu)
{
    // The cast is the array index, so `menu` must be one of the declared values.
    return menuTitles[static_cast<std::size_t>(menu)];
}

const std::array<EditorCommand::Menu, EditorCommand::menuCount>& EditorCommand::allMenus()
{
    // Written out by hand in the order of the enum, which is the order of the menu bar.
    static constexpr std::array<Menu, menuCount> menus{Menu::file, Menu::edit, Menu::transport, Menu::audio,
                                                       Menu::view};
    return menus;
}

std::string_view EditorCommand::rawValue(Group group)
{
    return groupNames[static_cast<std::size_t>(group)];
}

// The match is exact and case-sensitive: "Loop" gives Group::loop, "loop" gives nothing.
std::optional<EditorCommand::Group> EditorCommand::groupFromRawValue(std::string_view rawValue)
{
    const auto name = std::find(groupNames.begin(), groupNames.end(), rawValue);
    if (name == groupNames.end())
        return std::nullopt;
    // The position in groupNames is the enum value: "Loop" stands at index 5, and so does
    // Group::loop.
    return static_cast<Group>(name - groupNames.begin());
}

const std::array<EditorCommand::Group, EditorCommand::groupCount>& EditorCommand::allGroups()
{
    // Listed in the enum's order, the same order that groupsInOrder() requires of the table.
    static constexpr std::array<Group, groupCount> groups{
        Group::file, Group::edit, Group::transport, Group::audio, Group::view, Group::loop, Group::spectral};
    return groups;
}

} // namespace zorv
