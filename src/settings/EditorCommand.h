#pragma once

#include "settings/Shortcut.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace zorv {

// The fixed vocabulary of what a user can tell an editor window to do, from
// the menu bar, the keyboard or a panel button. What makes a command (a case
// below, its row in EditorCommand.cpp and in DocumentCommandTable), why a
// raw value never changes and why the order of the cases matters:
// docs/ARCHITECTURE.md, "Where a feature lives".
class EditorCommand {
public:
    enum class Case : std::uint8_t {
        // File
        open, save, saveAs, saveSelection, saveSlices, revert, close,
        // Edit ("delete" is a C++ keyword; the raw value is still "delete")
        undo, redo, cut, copy, paste, delete_, selectAll, selectNone,
        // Transport
        playStop, loop, playSliceUnderMouse, goToStart, goToEnd,
        // Audio
        gain, normalize, fadeIn, fadeOut, silence, reverse, trim, mono, stereo, timeStretch,
        // View
        zoomIn, zoomOut, zoomFit, zoomSelection, verticalZoomIn, verticalZoomOut, verticalZoomReset,
        toggleTimeUnit, followPlayhead, slicer, eq,
        // Loop
        editLoop, findLoop, playLoopJoint, applyLoopCrossfade,
        // Spectral
        spectral, spectralSwapBrush, spectralClear, spectralReset,
    };
    using enum Case;

    // Counted from the last case: a case added after it moves this too.
    static constexpr std::size_t count = static_cast<std::size_t>(spectralReset) + 1;

    // The groups, in the order the Shortcuts pane shows them; each takes a
    // contiguous run of the commands.
    enum class Group : std::uint8_t { file, edit, transport, audio, view, loop, spectral };
    static constexpr std::size_t groupCount = 7;

    // The menus of the menu bar that hold command items, in bar order.
    enum class Menu : std::uint8_t { file, edit, transport, audio, view };
    static constexpr std::size_t menuCount = 5;

    // Where a command's item stands in the menu bar: its menu, the run of
    // items between two separators there (numbered from 0; an unused number
    // leaves no empty run) and its rank in that run. A run lists its items by
    // rank, then in declaration order, so only an item that stands before a
    // command declared earlier needs a rank.
    struct MenuPlace {
        Menu menu;
        std::uint8_t section = 0;
        std::int8_t rank = 0;
    };

    constexpr EditorCommand(Case value) noexcept : value_(value) {}

    // The command whose raw value is exactly `rawValue` (case-sensitive, no
    // trimming), else none.
    static std::optional<EditorCommand> fromRawValue(std::string_view rawValue);
    static const std::array<EditorCommand, count>& allCases();

    constexpr Case value() const noexcept { return value_; }
    // The position in allCases().
    constexpr std::size_t index() const noexcept { return static_cast<std::size_t>(value_); }

    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    std::string_view title() const;
    Group group() const;
    // The built-in shortcut; the current one comes from the shortcut store.
    const std::optional<Shortcut>& defaultShortcut() const;

    MenuPlace menuPlace() const;

    // The commands of one group, in declaration order.
    static std::vector<EditorCommand> commands(Group group);

    // The items of one menu, run by run, each run in its order (MenuPlace).
    static std::vector<std::vector<EditorCommand>> menuSections(Menu menu);
    // A menu's title in the menu bar ("File" … "View").
    static std::string_view title(Menu menu);
    static const std::array<Menu, menuCount>& allMenus();

    // A group's raw value, which is also its display name ("File" … "Spectral").
    static std::string_view rawValue(Group group);
    static std::optional<Group> groupFromRawValue(std::string_view rawValue);
    static const std::array<Group, groupCount>& allGroups();

    friend constexpr bool operator==(EditorCommand, EditorCommand) = default;

private:
    Case value_;
};

} // namespace zorv

template <>
struct std::hash<zorv::EditorCommand> {
    std::size_t operator()(zorv::EditorCommand command) const noexcept
    {
        return std::hash<std::size_t>{}(command.index());
    }
};
