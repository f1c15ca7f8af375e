#include "settings/SpecialKey.h"

#include <Qt>

#include <algorithm>
#include <array>
#include <utility>

namespace zorv {

namespace {

// Name, display text and menu key for each named key; the table is constant,
// so it needs no lock.
constexpr std::array<SpecialKey, 14> namedKeys{{
    {"space", "Space", Qt::Key_Space},
    {"escape", "Esc", Qt::Key_Escape},
    {"delete", "Backspace", Qt::Key_Backspace},
    {"forwardDelete", "Del", Qt::Key_Delete},
    {"return", "Return", Qt::Key_Return},
    {"tab", "Tab", Qt::Key_Tab},
    {"home", "Home", Qt::Key_Home},
    {"end", "End", Qt::Key_End},
    {"pageUp", "PgUp", Qt::Key_PageUp},
    {"pageDown", "PgDown", Qt::Key_PageDown},
    {"left", "Left", Qt::Key_Left},
    {"right", "Right", Qt::Key_Right},
    {"down", "Down", Qt::Key_Down},
    {"up", "Up", Qt::Key_Up},
}};

// Qt keys that are a second way of pressing one of the named keys.
constexpr std::array<std::pair<int, std::string_view>, 2> aliases{{
    {Qt::Key_Enter, "return"},
    {Qt::Key_Backtab, "tab"},
}};

} // namespace

std::optional<SpecialKey> SpecialKey::forQtKey(int qtKey)
{
    const auto entry = std::find_if(namedKeys.begin(), namedKeys.end(), [&](const SpecialKey& k) { return k.qtKey == qtKey; });
    if (entry != namedKeys.end())
        return *entry;
    const auto alias = std::find_if(aliases.begin(), aliases.end(), [&](const auto& a) { return a.first == qtKey; });
    if (alias != aliases.end())
        return named(alias->second);
    return std::nullopt;
}

std::optional<SpecialKey> SpecialKey::named(std::string_view name)
{
    const auto entry = std::find_if(namedKeys.begin(), namedKeys.end(), [&](const SpecialKey& k) { return k.name == name; });
    if (entry == namedKeys.end())
        return std::nullopt;
    return *entry;
}

} // namespace zorv
