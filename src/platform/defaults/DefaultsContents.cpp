#include "platform/defaults/DefaultsContents.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace zorv::platform {

DefaultsContents DefaultsContents::fromFile(DefaultsValue::Dictionary file)
{
    DefaultsContents contents;
    if (const auto found = file.find(kTimesMember); found != file.end()) {
        if (const auto* times = found->second.get<DefaultsValue::Dictionary>())
            for (const auto& [key, time] : *times)
                if (const std::int64_t* made = time.get<std::int64_t>(); made && *made > 0)
                    contents.times.emplace(key, *made);
        file.erase(found);
    }
    contents.values = std::move(file);
    return contents;
}

DefaultsValue::Dictionary DefaultsContents::toFile() const
{
    DefaultsValue::Dictionary file = values;
    DefaultsValue::Dictionary stored;
    for (const auto& [key, time] : times)
        stored.emplace(key, time);
    if (!stored.empty())
        file.insert_or_assign(std::string(kTimesMember), DefaultsValue(std::move(stored)));
    return file;
}

std::int64_t DefaultsContents::latestTime() const
{
    std::int64_t latest = 0;
    for (const auto& [key, time] : times)
        latest = std::max(latest, time);
    return latest;
}

void DefaultsContents::apply(std::string_view key, const DefaultsChange& change, std::int64_t time,
    const Allowed& allowed)
{
    const auto held = times.find(key);
    const std::int64_t heldTime = held == times.end() ? 0 : held->second;
    if (change.replacesValue() && time < heldTime)
        return;
    const auto found = values.find(key);
    std::optional<DefaultsValue> current;
    if (found != values.end())
        current = found->second;
    auto changed = change.applied(std::move(current));
    if (!allowed(key, changed))
        return;
    if (changed)
        values.insert_or_assign(std::string(key), std::move(*changed));
    else if (found != values.end())
        values.erase(found);
    // A removed key keeps its time, so an older value does not come back.
    if (time > heldTime)
        times.insert_or_assign(std::string(key), time);
}

void DefaultsContents::applyInOrder(std::vector<DefaultsChange::Keyed> changes, const Allowed& allowed)
{
    std::stable_sort(changes.begin(), changes.end(),
        [](const DefaultsChange::Keyed& a, const DefaultsChange::Keyed& b) { return a.time < b.time; });
    for (const auto& [key, change, time] : changes)
        apply(key, change, time, allowed);
}

} // namespace zorv::platform
