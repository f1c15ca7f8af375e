/*
 * Typed accessors over the user defaults, in which a missing or wrongly typed value becomes a
 * fixed fallback instead of an error. The getters ask the store on each call, so a later change
 * there shows at the next read.
 */
#include "settings/Preferences.h"

#include "platform/defaults/UserDefaults.h"

namespace zorv::Preferences {

namespace {

// Only a stored Boolean counts: a text such as "yes" or a number is not one.
bool storedBoolean(const platform::UserDefaults& from, std::string_view key, bool otherwise)
{
    const auto value = from.object(key);
    // Null for a missing value and for another type alike, so a stored false stays distinct from
    // no value.
    const bool* stored = value ? value->get<bool>() : nullptr;
    return stored ? *stored : otherwise;
}

} // namespace

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}

AudioEditorTimeUnit timeUnit(const platform::UserDefaults& from)
{
    const auto value = from.object(timeUnitKey);
    const std::string* text = value ? value->get<std::string>() : nullptr;
    return text && *text == "samples" ? AudioEditorTimeUnit::samples : AudioEditorTimeUnit::seconds;
}

void setTimeUnit(AudioEditorTimeUnit unit, platform::UserDefaults& to)
{
    to.set(timeUnitKey, unit == AudioEditorTimeUnit::samples ? "samples" : "seconds");
}

bool followPlayhead(const platform::UserDefaults& from)
{
    return storedBoolean(from, followPlayheadKey, false);
}

bool emptyWindowAtLaunch(const platform::UserDefaults& from)
{
    return storedBoolean(from, emptyWindowAtLaunchKey, true);
}

} // namespace zorv::Preferences
