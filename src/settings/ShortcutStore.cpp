#include "settings/ShortcutStore.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/observation/NotificationCenter.h"
#include "platform/system/Log.h"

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
    edit([rawValue = std::string(command.rawValue()), shortcut = std::move(shortcut), isDefault](
             ShortcutOverrides& entries) {
        if (isDefault)
            entries.erase(rawValue);
        else
            entries.insert_or_assign(rawValue, shortcut);
    });
}

void ShortcutStore::edit(Edit edit)
{
    ShortcutOverrides entries = overrides_.peek();
    edit(entries);
    overrides_.set(std::move(entries));
    unsaved_.push_back(std::move(edit));
}

void ShortcutStore::save()
{
    if (!StoredShortcuts::encode(overrides_.peek())) {
        // Kept for the next save, which meets the same text; the change
        // holds for this session all the same.
        platform::log("Shortcuts not saved: a shortcut holds text that is not UTF-8");
    } else {
        defaults_.update(defaultsKey, [edits = std::exchange(unsaved_, {})](std::optional<platform::DefaultsValue> current) {
            ShortcutOverrides entries = decoded(current);
            for (const Edit& edit : edits)
                edit(entries);
            if (const auto bytes = StoredShortcuts::encode(entries))
                return std::optional<platform::DefaultsValue>(*bytes);
            return current;
        });
        overrides_.set(readOverrides(defaults_));
    }
    // Posted either way: menus must show the change.
    notifications_.post(didChange, this);
}

void ShortcutStore::resetAll()
{
    edit([](ShortcutOverrides& entries) { entries.clear(); });
    save();
}

} // namespace zorv
