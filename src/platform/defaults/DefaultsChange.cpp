/*
 * Builds changes of a settings value, applies them to whatever value the key holds at that moment,
 * and turns them into a stored form and back. The factories all end in one private constructor;
 * `applied` then replays the operation, weighing the change's time against the times of the
 * entries it touches. `stored` and `fromStored` take their kind names from the same function, so
 * writing and reading agree. An edit carries just a name, looked up in a process-wide table
 * guarded by a mutex whenever it is applied or read back, so `define` has to run before either.
 */
#include "platform/defaults/DefaultsChange.h"

#include "platform/defaults/DefaultsClock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

namespace zorv::platform {

namespace {

using Array = DefaultsValue::Array;
using Dictionary = DefaultsValue::Dictionary;

// The edits defined in this process, by name.
struct Edits {
    std::mutex mutex;
    // The transparent comparator lets a lookup take a string_view without building a string.
    std::map<std::string, DefaultsChange::Edit, std::less<>> byName;
};

Edits& edits()
{
    // Constructed on first use, so a `define` called from a static initializer in another source
    // file finds the table ready whatever the initialization order.
    static Edits defined;
    return defined;
}

DefaultsChange::Edit definedEdit(std::string_view name)
{
    Edits& all = edits();
    std::lock_guard lock(all.mutex);
    const auto found = all.byName.find(name);
    // Returns a copy, so the edit runs after the lock is released and may itself reach this table
    // without deadlocking. An empty function stands for an unknown name.
    return found == all.byName.end() ? DefaultsChange::Edit {} : found->second;
}

} // namespace

DefaultsChange::DefaultsChange(Kind kind, DefaultsValue value, std::size_t limit, Compute compute, std::string name,
    std::optional<DefaultsValue> entry)
    : kind_(kind)
    , value_(std::move(value))
    , limit_(limit)
    , compute_(std::move(compute))
    , name_(std::move(name))
    , entry_(std::move(entry))
{
}

// These texts are part of the stored form: altering one makes `fromStored` refuse changes already
// written under the old text.
std::string_view DefaultsChange::storedName(Kind kind)
{
    switch (kind) {
    case Kind::set:
        return "set";
    case Kind::remove:
        return "remove";
    case Kind::putFirst:
        return "put first";
    case Kind::removeEach:
        return "remove each";
    case Kind::edit:
        return "edit";
    case Kind::computed:
        break;
    }
    return {};
}

DefaultsChange DefaultsChange::set(DefaultsValue value)
{
    return DefaultsChange(Kind::set, std::move(value));
}

DefaultsChange DefaultsChange::remove()
{
    // The empty array merely fills the value; neither `applied` nor `stored` reads it for this
    // kind.
    return DefaultsChange(Kind::remove, Array {});
}

DefaultsChange DefaultsChange::putFirst(DefaultsValue entry, std::size_t limit)
{
    return DefaultsChange(Kind::putFirst, std::move(entry), limit);
}

DefaultsChange DefaultsChange::removeEach(Array entries)
{
    // The value is an array for this kind by construction, which is why `entries` and `applied`
    // dereference it unchecked.
    return DefaultsChange(Kind::removeEach, std::move(entries));
}

DefaultsChange DefaultsChange::computed(Compute compute)
{
    return DefaultsChange(Kind::computed, Array {}, 0, std::move(compute));
}

DefaultsChange DefaultsChange::edit(std::string name, DefaultsValue argument, std::optional<DefaultsValue> entry)
{
    return DefaultsChange(Kind::edit, std::move(argument), 0, {}, std::move(name), std::move(entry));
}

void DefaultsChange::define(std::string name, Edit edit)
{
    Edits& all = edits();
    std::lock_guard lock(all.mutex);
    // A second definition replaces the first, also for changes created earlier, as they look the
    // name up when applied.
    all.byName.insert_or_assign(std::move(name), std::move(edit));
}

DefaultsValue::Array DefaultsChange::entries() const
{
    switch (kind_) {
    case Kind::putFirst:
        return {value_};
    case Kind::removeEach:
        return *value_.get<Array>();
    case Kind::edit:
        return entry_ ? Array {*entry_} : Array {};
    case Kind::set:
    case Kind::remove:
    case Kind::computed:
        break;
    }
    return {};
}

std::optional<DefaultsValue> DefaultsChange::applied(std::optional<DefaultsValue> current, std::int64_t time,
    const EntryTime& entryTime) const
{
    switch (kind_) {
    case Kind::set:
        return value_;
    case Kind::remove:
        return std::nullopt;
    case Kind::putFirst: {
        if (entryTime(value_) > time)
            return current;
        Array entries;
        bool placed = false;
        if (const Array* held = current ? current->get<Array>() : nullptr)
            for (const DefaultsValue& entry : *held) {
                // Skipped before the position test, so every old copy goes even if the list held
                // several.
                if (entry == value_)
                    continue;
                // With a change at 20 and entries last changed at 30, 20 and 10, the new entry
                // lands between 30 and 20.
                if (!placed && entryTime(entry) <= time) {
                    entries.push_back(value_);
                    placed = true;
                }
                entries.push_back(entry);
            }
        // Reached without a place when the list is empty or all its other entries are newer.
        if (!placed)
            entries.push_back(value_);
        // Cuts from the old end, which can be the new entry itself: with a limit of 2, entries at
        // 40 and 30 push out one put first at 20.
        if (entries.size() > limit_)
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(limit_), entries.end());
        return DefaultsValue(std::move(entries));
    }
    case Kind::removeEach: {
        const Array* held = current ? current->get<Array>() : nullptr;
        if (!held)
            return current;
        const Array& gone = *value_.get<Array>();
        Array kept;
        // For a removal at 20, a listed entry last changed at 20 goes, while one changed at 30
        // stays. If nothing is kept, the key holds an empty list rather than disappearing.
        for (const DefaultsValue& entry : *held)
            if (std::find(gone.begin(), gone.end(), entry) == gone.end() || entryTime(entry) > time)
                kept.push_back(entry);
        return DefaultsValue(std::move(kept));
    }
    case Kind::edit:
        if (entry_ && entryTime(*entry_) > time)
            return current;
        if (const Edit edit = definedEdit(name_))
            return edit(std::move(current), value_);
        return current;
    case Kind::computed:
        return compute_(std::move(current));
    }
    return current;
}

std::optional<DefaultsValue> DefaultsChange::stored(const std::string& key, std::int64_t time) const
{
    if (kind_ == Kind::computed)
        return std::nullopt;
    Dictionary form {{"key", key}, {"change", std::string(storedName(kind_))}};
    if (kind_ != Kind::remove)
        form.emplace("value", value_);
    // A limit beyond the signed 64-bit range is clamped, as a plain cast could turn it negative
    // and `fromStored` refuses limits below 1.
    if (kind_ == Kind::putFirst)
        form.emplace("limit", static_cast<std::int64_t>(std::min<std::size_t>(limit_, INT64_MAX)));
    if (kind_ == Kind::edit)
        form.emplace("edit", name_);
    if (entry_)
        form.emplace("entry", *entry_);
    form.emplace("time", time);
    std::optional<DefaultsValue> result;
    result.emplace(std::move(form));
    return result;
}

std::optional<std::int64_t> storedTime(const DefaultsValue* value)
{
    // No value and a value of another kind both give a null pointer, so one test refuses them
    // together with times of 0 or less.
    const std::int64_t* time = value ? value->get<std::int64_t>() : nullptr;
    if (!time || *time <= 0)
        return std::nullopt;
    return DefaultsClock::seen(*time);
}

std::optional<DefaultsChange::Keyed> DefaultsChange::fromStored(const DefaultsValue& stored, std::string& why)
{
    const Dictionary* form = stored.get<Dictionary>();
    const DefaultsValue* key = form ? memberOf(*form, "key") : nullptr;
    const DefaultsValue* name = form ? memberOf(*form, "change") : nullptr;
    if (!key || !key->get<std::string>() || !name || !name->get<std::string>()) {
        why = "a change without a key or a kind";
        return std::nullopt;
    }
    // The computed kind is left out because its name is empty: a form whose "change" is an empty
    // text would otherwise match it.
    constexpr Kind kStoredKinds[] = {Kind::set, Kind::remove, Kind::putFirst, Kind::removeEach, Kind::edit};
    const auto known = std::find_if(std::begin(kStoredKinds), std::end(kStoredKinds),
        [&](Kind kind) { return storedName(kind) == *name->get<std::string>(); });
    if (known == std::end(kStoredKinds)) {
        why = "a change of an unknown kind";
        return std::nullopt;
    }
    const Kind kind = *known;
    const DefaultsValue* value = memberOf(*form, "value");
    const DefaultsValue* limit = memberOf(*form, "limit");
    const std::int64_t* count = limit ? limit->get<std::int64_t>() : nullptr;
    const DefaultsValue* editName = memberOf(*form, "edit");
    const std::string* edit = editName ? editName->get<std::string>() : nullptr;
    // For other kinds an "entry" member is not counted below, so a form carrying one fails the
    // size test.
    const DefaultsValue* entry = kind == Kind::edit ? memberOf(*form, "entry") : nullptr;
    const std::optional<std::int64_t> time = storedTime(memberOf(*form, "time"));
    // The 3 are key, change and time. A "put first" form needs 5 members, an edit with an entry 6;
    // any extra member makes the form refused instead of being silently lost.
    const std::size_t expectedMembers
        = 3 + (kind != Kind::remove) + (kind == Kind::putFirst) + (kind == Kind::edit) + (entry != nullptr);
    // The order matters: the presence of a value is tested before its kind is looked at, and the
    // count's pointer before its number.
    const bool wellFormed = form->size() == expectedMembers && (kind == Kind::remove || value)
        && (kind != Kind::removeEach || value->get<Array>()) && (kind != Kind::putFirst || (count && *count > 0))
        && (kind != Kind::edit || edit) && time;
    if (!wellFormed) {
        why = "a \"" + std::string(storedName(kind)) + "\" change that is not well formed";
        return std::nullopt;
    }
    // Kept for a process that knows it, rather than dropped as done.
    if (kind == Kind::edit && !definedEdit(*edit)) {
        why = "an edit this program does not know (\"" + *edit + "\")";
        return std::nullopt;
    }
    const std::string& keyText = *key->get<std::string>();
    const std::int64_t made = *time;
    // The dereferences in these cases rely on the well-formedness test above.
    switch (kind) {
    case Kind::set:
        return Keyed {keyText, set(*value), made};
    case Kind::remove:
        return Keyed {keyText, remove(), made};
    case Kind::putFirst:
        return Keyed {keyText, putFirst(*value, static_cast<std::size_t>(*count)), made};
    case Kind::removeEach:
        return Keyed {keyText, removeEach(*value->get<Array>()), made};
    case Kind::edit:
        // Qualified because the local pointer `edit` hides the factory of that name.
        return Keyed {keyText,
            DefaultsChange::edit(*edit, *value, entry ? std::optional<DefaultsValue>(*entry) : std::nullopt), made};
    case Kind::computed:
        break;
    }
    why = "a change of an unknown kind";
    return std::nullopt;
}

} // namespace zorv::platform
