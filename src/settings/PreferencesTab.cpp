/*
 * Maps the preference tabs to their raw texts and back, using fixed tables indexed by the
 * enumerator's value.
 */
#include "settings/PreferencesTab.h"

#include "platform/text/CaseFromRawValue.h"

namespace zorv {

namespace {

// Must follow the order of Case, since rawValue() subscripts it with index(): audio is 1 and gives
// "Audio".
constexpr std::array<std::string_view, PreferencesTab::count> rawValues{"General", "Audio", "Shortcuts", "Theme"};

constexpr std::array<PreferencesTab, PreferencesTab::count> everyCase{
    PreferencesTab::general, PreferencesTab::audio, PreferencesTab::shortcuts, PreferencesTab::theme};

} // namespace

std::optional<PreferencesTab> PreferencesTab::fromRawValue(std::string_view rawValue)
{
    return caseFromRawValue<PreferencesTab>(rawValue);
}

const std::array<PreferencesTab, PreferencesTab::count>& PreferencesTab::allCases()
{
    return everyCase;
}

std::string_view PreferencesTab::rawValue() const
{
    return rawValues[index()];
}

} // namespace zorv
