#pragma once

#include "settings/EditorCommand.h"
#include "settings/Shortcut.h"
#include "settings/ShortcutOverrides.h"

#include "platform/observation/Observation.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace zorv {

namespace platform {
class NotificationCenter;
class UserDefaults;
} // namespace platform

// The user's shortcut for every editor command: overrides of the defaults,
// kept under "shortcuts" in the user defaults, read when the store is made
// and again by every save(). Views read it through observation; the menu
// bar, which is not an observing view, learns of changes from the
// notification posted by save(). Main thread only.
class ShortcutStore final {
public:
    // Posted by save() with the store as object.
    static constexpr std::string_view didChange = "ZorvShortcutsDidChange";
    static constexpr std::string_view defaultsKey = "shortcuts";

    // A store over these defaults and this notification center; reads the
    // overrides now. An unreadable or malformed stored value gives a store
    // without overrides and is left as it is until the next save.
    ShortcutStore(platform::UserDefaults& defaults, platform::NotificationCenter& notifications);
    ShortcutStore(const ShortcutStore&) = delete;
    ShortcutStore& operator=(const ShortcutStore&) = delete;

    // The process's store, over the standard defaults and the shared center.
    static ShortcutStore& shared();

    // Every entry, observed.
    const ShortcutOverrides& overrides() const { return overrides_.get(); }

    // The command's current shortcut: its override when it has an entry
    // (which may be none), else its default.
    std::optional<Shortcut> shortcut(EditorCommand command) const;
    // Whether the current shortcut differs from the default.
    bool isCustom(EditorCommand command) const;

    // Sets the command's shortcut; its own default removes the entry instead.
    // Neither saves nor notifies: call save() after the last change.
    void store(std::optional<Shortcut> shortcut, EditorCommand command);
    // Writes the changes made since the last save under "shortcuts" and
    // posts didChange. Each changed entry is its own change of the stored
    // overrides (kept as that one entry when it has to wait for another
    // editor), applied to the overrides stored when the file is written, so
    // a command another editor changed meanwhile keeps its shortcut, and of
    // two editors' changes of one command the one made last wins, whichever
    // is written last; the store then holds the overrides written. When the
    // entries cannot be encoded nothing is written, and didChange is posted
    // all the same (the change still holds in memory).
    void save();
    // Removes every entry and saves ({}).
    void resetAll();

private:

    platform::UserDefaults& defaults_;
    platform::NotificationCenter& notifications_;
    platform::Observable<ShortcutOverrides> overrides_;
    // The commands whose entries changed since the last save, and whether
    // every entry was removed first.
    std::set<std::string, std::less<>> unsaved_;
    bool cleared_ = false;
};

} // namespace zorv
