#pragma once

#include "platform/defaults/DefaultsChange.h"
#include "platform/defaults/DefaultsValue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::platform {

// What a settings store or file holds: the values, and for each key the time
// (DefaultsClock.h) of the latest change applied to it. With the times, the
// changes that waited (this store's, and other editors' in journals) are
// applied in the order they were made, and a change that replaces a value
// never lands over a newer one already there.
struct DefaultsContents {
    // The member of the file that holds the times, {key: time}; it is no
    // key. A key removed keeps its time there.
    static constexpr std::string_view kTimesMember = "$change times";

    DefaultsValue::Dictionary values;
    std::map<std::string, std::int64_t, std::less<>> times;

    // The contents of a file's object. A file of an earlier version has no
    // times: its values count as older than any change with a time. Times
    // that are not whole numbers are left out the same way.
    static DefaultsContents fromFile(DefaultsValue::Dictionary file);
    // The object a file holds.
    DefaultsValue::Dictionary toFile() const;

    // The latest time held, 0 for none.
    std::int64_t latestTime() const;

    // Applies the change of key made at time, unless it replaces the value
    // and the key holds a change made after it (a change of contents, such
    // as putting an entry first, always applies: it keeps what others did).
    // A result the check refuses leaves the key as it was.
    using Allowed = std::function<bool(std::string_view key, const std::optional<DefaultsValue>& value)>;
    void apply(std::string_view key, const DefaultsChange& change, std::int64_t time, const Allowed& allowed);
    // Applies the changes in the order they were made; of equal times (such
    // as those of an earlier version, all 0), in the order given.
    void applyInOrder(std::vector<DefaultsChange::Keyed> changes, const Allowed& allowed);
};

} // namespace zorv::platform
