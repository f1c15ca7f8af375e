/*
 * Keeps setting values together with the times of their changes, so that changes arriving out of
 * order still settle by time. fromFile splits a file's object into values and times, and toFile
 * joins them again. applyInOrder sorts a batch and hands each change to apply, which weighs it
 * against the key's KeyTimes, computes the new value, asks the caller's check, and only then
 * stores the value and notes the time. A refused result therefore changes neither map.
 */
#include "platform/defaults/DefaultsContents.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace zorv::platform {

namespace {

using Array = DefaultsValue::Array;
using Dictionary = DefaultsValue::Dictionary;

// A key's times as the file holds them: a time, or the times of its entries
// (DefaultsContents::kTimesMember). Parts that are not well formed are left
// out, as older than any change.
DefaultsContents::KeyTimes keyTimes(const DefaultsValue& stored)
{
    DefaultsContents::KeyTimes times;
    if (const auto time = storedTime(&stored)) {
        times.latest = times.others = *time;
        return times;
    }
    const Dictionary* members = stored.get<Dictionary>();
    if (!members)
        return times;
    times.latest = storedTime(memberOf(*members, "time")).value_or(0);
    times.others = storedTime(memberOf(*members, "others")).value_or(0);
    const DefaultsValue* entries = memberOf(*members, "entries");
    // A pair timed before others is dropped, and of() then answers others for it: with others at
    // 50, a pair at 40 counts as 50.
    if (const Array* pairs = entries ? entries->get<Array>() : nullptr)
        for (const DefaultsValue& pair : *pairs)
            if (const Array* entry = pair.get<Array>(); entry && entry->size() == 2)
                if (const auto time = storedTime(&(*entry)[1]); time && *time >= times.others)
                    times.entries.emplace_back((*entry)[0], *time);
    // latest must not lie below any other time held, or apply would let an older replacement
    // through. A stored time of 5 with others 8 and an entry at 12 becomes 12.
    for (const auto& [entry, time] : times.entries)
        times.latest = std::max(times.latest, time);
    times.latest = std::max(times.latest, times.others);
    return times;
}

DefaultsValue storedForm(const DefaultsContents::KeyTimes& times)
{
    // A plain number reads back as both latest and others, so it can stand only for times where
    // the two are equal and no entry has its own.
    if (times.entries.empty() && times.others == times.latest)
        return times.latest;
    Dictionary form {{"time", times.latest}};
    if (times.others > 0)
        form.emplace("others", times.others);
    Array entries;
    for (const auto& [entry, time] : times.entries)
        entries.emplace_back(Array {entry, time});
    if (!entries.empty())
        form.emplace("entries", std::move(entries));
    return form;
}

template <class Entries>
auto findEntry(Entries& entries, const DefaultsValue& entry)
{
    return std::find_if(entries.begin(), entries.end(), [&](const auto& held) { return held.first == entry; });
}

} // namespace

std::int64_t DefaultsContents::KeyTimes::of(const DefaultsValue& entry) const
{
    const auto found = findEntry(entries, entry);
    return found == entries.end() ? others : found->second;
}

void DefaultsContents::KeyTimes::note(const DefaultsChange& change, std::int64_t time)
{
    latest = std::max(latest, time);
    if (change.replacesValue()) {
        // Applied only when no change of the key is newer: every entry
        // changed now.
        others = time;
        entries.clear();
        return;
    }
    for (const DefaultsValue& entry : change.entries()) {
        if (of(entry) > time)
            continue; // left as it was (DefaultsChange::applied)
        if (const auto found = findEntry(entries, entry); found != entries.end())
            found->second = time;
        else
            entries.emplace_back(entry, time);
    }
    // Raising others to the dropped time keeps of() from answering too early for that entry: with
    // others at 20 and the oldest entry at 30, others becomes 30. Dropping the oldest first keeps
    // the remaining times at or above others, as keyTimes requires when it reads them back.
    while (entries.size() > kMaxEntries) {
        const auto oldest = std::min_element(
            entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        others = std::max(others, oldest->second);
        entries.erase(oldest);
    }
}

DefaultsContents DefaultsContents::fromFile(DefaultsValue::Dictionary file)
{
    DefaultsContents contents;
    if (const auto found = file.find(kTimesMember); found != file.end()) {
        if (const auto* times = found->second.get<DefaultsValue::Dictionary>())
            for (const auto& [key, stored] : *times)
                if (KeyTimes held = keyTimes(stored); held.latest > 0)
                    contents.times.emplace(key, std::move(held));
        // Erased even when it is not a dictionary, so it does not end up among the values.
        file.erase(found);
    }
    contents.values = std::move(file);
    return contents;
}

DefaultsValue::Dictionary DefaultsContents::toFile() const
{
    DefaultsValue::Dictionary file = values;
    DefaultsValue::Dictionary stored;
    for (const auto& [key, held] : times)
        stored.emplace(key, storedForm(held));
    if (!stored.empty())
        file.insert_or_assign(std::string(kTimesMember), DefaultsValue(std::move(stored)));
    return file;
}

void DefaultsContents::apply(std::string_view key, const DefaultsChange& change, std::int64_t time,
    const Allowed& allowed)
{
    static const KeyTimes kNone;
    const auto held = times.find(key);
    const KeyTimes& known = held == times.end() ? kNone : held->second;
    // An equal time passes, so of two replacements made at 70 the one applied last stays. A change
    // of entries goes on whatever its time, as it is weighed entry by entry below.
    if (change.replacesValue() && time < known.latest)
        return;
    // The change works on a copy, so the stored value is still whole if the check refuses the
    // result.
    const auto found = values.find(key);
    std::optional<DefaultsValue> current;
    if (found != values.end())
        current = found->second;
    auto changed
        = change.applied(std::move(current), time, [&known](const DefaultsValue& entry) { return known.of(entry); });
    if (!allowed(key, changed))
        return;
    if (changed)
        values.insert_or_assign(std::string(key), std::move(*changed));
    else if (found != values.end())
        values.erase(found);
    // A removed key keeps its times, so an older value does not come back.
    (held == times.end() ? times.try_emplace(std::string(key)).first->second : held->second).note(change, time);
}

void DefaultsContents::applyInOrder(std::vector<DefaultsChange::Keyed> changes, const Allowed& allowed)
{
    // Order decides what survives: a replacement at 50 applied after an entry change at 60 would
    // be refused whole, while sorted it goes in first and the entry change lands on top of it.
    std::stable_sort(changes.begin(), changes.end(),
        [](const DefaultsChange::Keyed& a, const DefaultsChange::Keyed& b) { return a.time < b.time; });
    for (const auto& [key, change, time] : changes)
        apply(key, change, time, allowed);
}

} // namespace zorv::platform
