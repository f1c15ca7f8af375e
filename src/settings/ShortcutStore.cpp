#include "settings/ShortcutStore.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace zorv {

namespace {

ShortcutOverrides readOverrides(const platform::UserDefaults& defaults)
{
    const auto bytes = defaults.data(ShortcutStore::defaultsKey);
    if (!bytes)
        return {};
    return StoredShortcuts::decode(*bytes).value_or(ShortcutOverrides{});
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
    ShortcutOverrides entries = overrides_.peek();
    if (shortcut == command.defaultShortcut()) {
        if (const auto entry = entries.find(command.rawValue()); entry != entries.end())
            entries.erase(entry);
    } else {
        entries.insert_or_assign(std::string(command.rawValue()), std::move(shortcut));
    }
    overrides_.set(std::move(entries));
}

void ShortcutStore::save()
{
    if (const auto bytes = StoredShortcuts::encode(overrides_.peek()))
        defaults_.set(defaultsKey, platform::DefaultsValue(*bytes));
    else
        platform::log("Shortcuts not saved: a shortcut holds text that is not UTF-8");
    // Posted either way: the change holds for this session, and menus must show it.
    notifications_.post(didChange, this);
}

void ShortcutStore::resetAll()
{
    overrides_.set({});
    save();
}

} // namespace zorv
