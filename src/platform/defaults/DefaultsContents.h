#pragma once

#include "platform/defaults/DefaultsChange.h"
#include "platform/defaults/DefaultsValue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv::platform {

// What a settings store or file holds: the values, and for each key the times
// (DefaultsClock.h) of the changes applied to it, by which changes are
// applied in order (see docs/ARCHITECTURE.md, "Settings").
struct DefaultsContents {
    // The member of the file that holds the times, {key: time}; it is no
    // key. A key whose entries have changed one at a time holds
    // {"time": t, "others": t, "entries": [[entry, t], …]} instead (see
    // KeyTimes). A key removed keeps its times there.
    static constexpr std::string_view kTimesMember = "$change times";

    // When a key's changes were made.
    struct KeyTimes {
        // The latest change of any kind.
        std::int64_t latest = 0;
        // When the entries not in entries last changed, at the latest: the
        // last time the whole value was replaced (or an entry's time was
        // dropped below to keep the list short).
        std::int64_t others = 0;
        // The entries changed on their own since, each with its newest
        // change's time.
        std::vector<std::pair<DefaultsValue, std::int64_t>> entries;

        // The newest change of the entry.
        std::int64_t of(const DefaultsValue& entry) const;
        // Notes the change made at time, once it has been applied.
        void note(const DefaultsChange& change, std::int64_t time);

        // The entries kept at most; beyond, the oldest go (into others). More
        // than a table of shortcuts has rows or a list of files is long, so
        // only a change that waited while that many others were made can
        // lose to an entry forgotten here.
        static constexpr std::size_t kMaxEntries = 100;
    };

    DefaultsValue::Dictionary values;
    std::map<std::string, KeyTimes, std::less<>> times;

    // The contents of a file's object. A value without a time (one a person
    // wrote into the file by hand) counts as older than any change with a
    // time. Times that are not whole numbers above 0 are left out the same
    // way; a time ahead of the clock is read as DefaultsClock::seen says.
    static DefaultsContents fromFile(DefaultsValue::Dictionary file);
    // The object a file holds.
    DefaultsValue::Dictionary toFile() const;

    // Applies the change of key made at time, unless it replaces the value
    // and the key holds a change made after it. A change of entries applies
    // to the entries that hold no newer change (DefaultsChange::applied),
    // and keeps what others did to the rest. A result the check refuses
    // leaves the key as it was.
    using Allowed = std::function<bool(std::string_view key, const std::optional<DefaultsValue>& value)>;
    void apply(std::string_view key, const DefaultsChange& change, std::int64_t time, const Allowed& allowed);
    // Applies the changes in the order they were made; of equal times, in
    // the order given.
    void applyInOrder(std::vector<DefaultsChange::Keyed> changes, const Allowed& allowed);
};

} // namespace zorv::platform
