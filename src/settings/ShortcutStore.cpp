#include "settings/ShortcutStore.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/observation/NotificationCenter.h"
#include "platform/system/Log.h"

#include <string>
#include <utility>

namespace zorv {

namespace {

ShortcutOverrides decoded(const std::optional<platform::DefaultsValue>& value)
{
    const auto* bytes = value ? value->get<platform::DefaultsValue::Bytes>() : nullptr;
    if (!bytes)
        return {};
    return StoredShortcuts::decode(*bytes).value_or(ShortcutOverrides{});
}

ShortcutOverrides readOverrides(const platform::UserDefaults& defaults)
{
    return decoded(defaults.object(ShortcutStore::defaultsKey));
}

using platform::DefaultsValue;

// The change of one command's entry, kept in the defaults as the edit
// kEntryEdit: {"command": raw value, "entry": the stored overrides holding
// only its entry}, without "entry" when the command goes back to its default.
// Applied to the overrides the file holds, so another editor's change of
// another command stays; a change of the entry of the command (the raw
// value) made after it wins over it, whichever is written last. Without
// "command" the overrides are only written again in the stored form.
constexpr std::string_view kEntryEdit = "shortcut entry";

std::optional<DefaultsValue> withEntry(std::optional<DefaultsValue> current, const DefaultsValue& argument)
{
    const auto* members = argument.get<DefaultsValue::Dictionary>();
    if (!members)
        return current;
    ShortcutOverrides entries = decoded(current);
    const auto command = members->find("command");
    if (const std::string* name = command != members->end() ? command->second.get<std::string>() : nullptr) {
        entries.erase(*name);
        if (const auto entry = members->find("entry"); entry != members->end())
            for (auto& [stored, shortcut] : decoded(entry->second))
                if (stored == *name)
                    entries.insert_or_assign(stored, shortcut);
    }
    if (auto bytes = StoredShortcuts::encode(entries))
        return DefaultsValue(std::move(*bytes));
    return current;
}

// Defined before main, so every store that reads a journal knows it.
[[maybe_unused]] const bool kEntryEditDefined = (platform::DefaultsChange::define(std::string(kEntryEdit), withEntry), true);

// The edit that gives command the entry the overrides hold for it (none:
// the default). Encodable when the whole overrides are. Without a command:
// the edit that writes the stored overrides again as they are.
platform::DefaultsChange entryChange(const std::optional<std::string>& command, const ShortcutOverrides& overrides)
{
    DefaultsValue::Dictionary argument;
    std::optional<DefaultsValue> entryOfValue;
    if (command) {
        argument.emplace("command", *command);
        if (const auto entry = overrides.find(*command); entry != overrides.end())
            if (auto bytes = StoredShortcuts::encode({{entry->first, entry->second}}))
                argument.emplace("entry", std::move(*bytes));
        entryOfValue = DefaultsValue(*command);
    }
    return platform::DefaultsChange::edit(std::string(kEntryEdit), std::move(argument), std::move(entryOfValue));
}

} // namespace

ShortcutStore::ShortcutStore(platform::UserDefaults& defaults, platform::NotificationCenter& notifications)
    : defaults_(defaults)
    , notifications_(notifications)
    , overrides_(readOverrides(defaults))
{
}

ShortcutStore& ShortcutStore::shared()
{
    static ShortcutStore store(platform::UserDefaults::standard(), platform::NotificationCenter::shared());
    return store;
}

std::optional<Shortcut> ShortcutStore::shortcut(EditorCommand command) const
{
    const ShortcutOverrides& entries = overrides_.get();
    if (const auto entry = entries.find(command.rawValue()); entry != entries.end())
        return entry->second;
    return command.defaultShortcut();
}

bool ShortcutStore::isCustom(EditorCommand command) const
{
    return shortcut(command) != command.defaultShortcut();
}

void ShortcutStore::store(std::optional<Shortcut> shortcut, EditorCommand command)
{
    const bool isDefault = shortcut == command.defaultShortcut();
    std::string rawValue(command.rawValue());
    ShortcutOverrides entries = overrides_.peek();
    if (isDefault)
        entries.erase(rawValue);
    else
        entries.insert_or_assign(rawValue, std::move(shortcut));
    overrides_.set(std::move(entries));
    unsaved_.insert(std::move(rawValue));
}

void ShortcutStore::save()
{
    if (!StoredShortcuts::encode(overrides_.peek())) {
        // Kept for the next save, which meets the same text; the change
        // holds for this session all the same.
        platform::log("Shortcuts not saved: a shortcut holds text that is not UTF-8");
    } else {
        // Only the entries changed, each as its own change: applied to
        // what the file holds then, they keep other editors' entries.
        const bool cleared = std::exchange(cleared_, false);
        if (cleared)
            defaults_.set(defaultsKey, *StoredShortcuts::encode({}));
        else if (unsaved_.empty())
            defaults_.change(defaultsKey, entryChange(std::nullopt, overrides_.peek()));
        for (const std::string& command : std::exchange(unsaved_, {}))
            defaults_.change(defaultsKey, entryChange(command, overrides_.peek()));
        overrides_.set(readOverrides(defaults_));
    }
    // Posted either way: menus must show the change.
    notifications_.post(didChange, this);
}

void ShortcutStore::resetAll()
{
    overrides_.set({});
    unsaved_.clear();
    cleared_ = true;
    save();
}

} // namespace zorv
