/*
 * Ties each theme colour key to its spelling and default colour through one constant table indexed
 * by the key's enum value. The list of all keys is generated from the same indices, so list, table
 * and enum share one order. Reordering the enum without the table would silently give keys another
 * key's name and colour.
 */
#include "settings/AudioEditorThemeColor.h"

#include "platform/text/CaseFromRawValue.h"

#include <utility>

namespace zorv {

namespace {

// A row left out of the table would still compile, leaving the last entry with an empty name and
// colour 0.
struct KeyInfo {
    std::string_view rawValue;
    std::uint32_t builtInDefault;
};

// In declaration order.
constexpr std::array<KeyInfo, AudioEditorThemeColor::count> keys{{
    {"topbar_bg", 0x101113FF},
    {"topbar_button_bg", 0x101113FF},
    {"topbar_button_border", 0x232323FF},
    {"topbar_button_text", 0x6B6B70FF},
    {"topbar_action_bg", 0x1D1F27FF},
    {"topbar_action_border", 0x00000000},
    {"topbar_action_text", 0x7F8592FF},
    {"accent_bg", 0x6B6B70FF},
    {"accent_fg", 0x101113FF},
    {"ruler_bg", 0x1D1F27FF},
    {"ruler_text", 0x8A929EFF},
    {"wave_bg", 0x090B0DFF},
    {"wave_fg", 0xFFFFFFFF},
    {"wave_grid", 0xFFFFFF12},
    {"wave_selection", 0x5C84C04D},
    {"wave_cursor", 0xE0504AFF},
    {"wave_playhead", 0x969CA647},
    {"wave_marker", 0x6B6B70FF},
    {"info_text", 0x8A929EB3},
    {"dialog_bg", 0x101113FF},
    {"dialog_text", 0x6B6B70FF},
    {"eq_analyzer_in", 0x6E90BA73},
    {"eq_analyzer_out", 0xC4687A80},
}};

// Casts each index 0 to 22 to its enum value, which relies on the enum having no explicit values
// or gaps.
template <std::size_t... I>
constexpr std::array<AudioEditorThemeColor, sizeof...(I)> makeAllCases(std::index_sequence<I...>)
{
    return {AudioEditorThemeColor(static_cast<AudioEditorThemeColor::Case>(I))...};
}

// Built at compile time, so it is ready even for static initialisers in other source files.
constexpr auto everyCase = makeAllCases(std::make_index_sequence<AudioEditorThemeColor::count>());

} // namespace

std::optional<AudioEditorThemeColor> AudioEditorThemeColor::fromRawValue(std::string_view rawValue)
{
    return caseFromRawValue<AudioEditorThemeColor>(rawValue);
}

const std::array<AudioEditorThemeColor, AudioEditorThemeColor::count>& AudioEditorThemeColor::allCases()
{
    return everyCase;
}

std::string_view AudioEditorThemeColor::rawValue() const
{
    // The index needs no check as long as count covers every enumerator; a new one needs both a
    // higher count and a row.
    return keys[index()].rawValue;
}

std::uint32_t AudioEditorThemeColor::builtInDefault() const
{
    return keys[index()].builtInDefault;
}

} // namespace zorv
