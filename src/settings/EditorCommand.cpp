#include "settings/EditorCommand.h"

#include <algorithm>
#include <utility>

namespace zorv {

namespace {

using Group = EditorCommand::Group;

constexpr std::uint64_t shift = Shortcut::shift;
constexpr std::uint64_t alt = Shortcut::alt;
constexpr std::uint64_t ctrl = Shortcut::ctrl;

struct CommandInfo {
    std::string_view rawValue;
    Group group;
    std::string_view title;
    std::optional<Shortcut> defaultShortcut;
};

std::optional<Shortcut> keys(std::string key, std::uint64_t modifiers)
{
    return Shortcut{std::move(key), modifiers};
}

// One row per command, in declaration order. Built once, on first use.
const std::array<CommandInfo, EditorCommand::count>& table()
{
    static const std::array<CommandInfo, EditorCommand::count> rows{{
        {"open", Group::file, "Open…", keys("o", ctrl)},
        {"save", Group::file, "Save", keys("s", ctrl)},
        {"saveAs", Group::file, "Save As…", keys("s", shift | ctrl)},
        {"saveSelection", Group::file, "Save Selection As…", keys("s", shift | alt)},
        {"saveSlices", Group::file, "Save Slices…", keys("s", alt | ctrl)},
        {"revert", Group::file, "Revert to Saved", std::nullopt},
        {"close", Group::file, "Close", keys("w", ctrl)},

        {"undo", Group::edit, "Undo", keys("z", ctrl)},
        {"redo", Group::edit, "Redo", keys("z", shift | ctrl)},
        {"cut", Group::edit, "Cut", keys("x", ctrl)},
        {"copy", Group::edit, "Copy", keys("c", ctrl)},
        {"paste", Group::edit, "Paste", keys("v", ctrl)},
        {"delete", Group::edit, "Delete", keys("delete", 0)},
        {"selectAll", Group::edit, "Select All", keys("a", ctrl)},
        {"selectNone", Group::edit, "Deselect", std::nullopt},

        {"playStop", Group::transport, "Play / Stop", keys("space", 0)},
        {"loop", Group::transport, "Loop (Cycle)", keys("c", 0)},
        {"playSliceUnderMouse", Group::transport, "Play Slice Under Mouse", keys("s", 0)},
        {"goToStart", Group::transport, "Go to Start", keys("1", 0)},
        {"goToEnd", Group::transport, "Go to End", keys("2", 0)},

        {"gain", Group::audio, "Gain…", keys("g", shift)},
        {"normalize", Group::audio, "Normalize…", keys("n", shift)},
        {"fadeIn", Group::audio, "Fade In", keys("i", shift)},
        {"fadeOut", Group::audio, "Fade Out", keys("o", shift)},
        {"silence", Group::audio, "Silence", keys("s", shift)},
        {"reverse", Group::audio, "Reverse", keys("r", shift)},
        {"trim", Group::audio, "Trim to Selection", keys("t", shift)},
        {"mono", Group::audio, "Convert to Mono…", keys("m", shift)},
        {"stereo", Group::audio, "Convert to Stereo", std::nullopt},
        {"timeStretch", Group::audio, "Pitch / Time…", keys("p", shift)},

        {"zoomIn", Group::view, "Zoom In", keys("1", ctrl)},
        {"zoomOut", Group::view, "Zoom Out", keys("2", ctrl)},
        {"zoomFit", Group::view, "Zoom to Fit", keys("a", 0)},
        {"zoomSelection", Group::view, "Zoom to Selection", keys("z", 0)},
        {"verticalZoomIn", Group::view, "Vertical Zoom In", std::nullopt},
        {"verticalZoomOut", Group::view, "Vertical Zoom Out", std::nullopt},
        {"verticalZoomReset", Group::view, "Reset Vertical Zoom", std::nullopt},
        {"toggleTimeUnit", Group::view, "Seconds / Samples", keys("v", 0)},
        {"followPlayhead", Group::view, "Follows Playhead", std::nullopt},
        {"slicer", Group::view, "Slicer", keys("s", alt)},
        {"eq", Group::view, "EQ", keys("e", alt)},

        {"editLoop", Group::loop, "Edit Loop", keys("l", alt)},
        {"findLoop", Group::loop, "Find Loops", std::nullopt},
        {"playLoopJoint", Group::loop, "Play Loop Joint", keys("j", 0)},
        {"applyLoopCrossfade", Group::loop, "Apply Loop Crossfade", std::nullopt},

        {"spectral", Group::spectral, "Spectral", keys("f", alt)},
        {"spectralSwapBrush", Group::spectral, "Swap Attenuate / Accentuate", keys("x", 0)},
        {"spectralClear", Group::spectral, "Clear Spectrum", std::nullopt},
        {"spectralReset", Group::spectral, "Reset Spectrum", std::nullopt},
    }};
    return rows;
}

static_assert(static_cast<std::size_t>(EditorCommand::spectralReset) + 1 == EditorCommand::count);

const CommandInfo& info(EditorCommand command)
{
    return table()[command.index()];
}

constexpr std::array<std::string_view, EditorCommand::groupCount> groupNames{
    "File", "Edit", "Transport", "Audio", "View", "Loop", "Spectral"};

} // namespace

std::optional<EditorCommand> EditorCommand::fromRawValue(std::string_view rawValue)
{
    const auto& rows = table();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const CommandInfo& r) { return r.rawValue == rawValue; });
    if (row == rows.end())
        return std::nullopt;
    return EditorCommand(static_cast<Case>(row - rows.begin()));
}

const std::array<EditorCommand, EditorCommand::count>& EditorCommand::allCases()
{
    static constexpr auto cases = []<std::size_t... i>(std::index_sequence<i...>) {
        return std::array<EditorCommand, count>{EditorCommand(static_cast<Case>(i))...};
    }(std::make_index_sequence<count>());
    return cases;
}

std::string_view EditorCommand::rawValue() const
{
    return info(*this).rawValue;
}

std::string_view EditorCommand::title() const
{
    return info(*this).title;
}

EditorCommand::Group EditorCommand::group() const
{
    return info(*this).group;
}

const std::optional<Shortcut>& EditorCommand::defaultShortcut() const
{
    return info(*this).defaultShortcut;
}

std::vector<EditorCommand> EditorCommand::commands(Group group)
{
    std::vector<EditorCommand> members;
    for (EditorCommand command : allCases())
        if (command.group() == group)
            members.push_back(command);
    return members;
}

std::string_view EditorCommand::rawValue(Group group)
{
    return groupNames[static_cast<std::size_t>(group)];
}

std::optional<EditorCommand::Group> EditorCommand::groupFromRawValue(std::string_view rawValue)
{
    const auto name = std::find(groupNames.begin(), groupNames.end(), rawValue);
    if (name == groupNames.end())
        return std::nullopt;
    return static_cast<Group>(name - groupNames.begin());
}

const std::array<EditorCommand::Group, EditorCommand::groupCount>& EditorCommand::allGroups()
{
    static constexpr std::array<Group, groupCount> groups{
        Group::file, Group::edit, Group::transport, Group::audio, Group::view, Group::loop, Group::spectral};
    return groups;
}

} // namespace zorv
