#include "platform/defaults/DefaultsChange.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace zorv::platform {

namespace {

using Array = DefaultsValue::Array;
using Dictionary = DefaultsValue::Dictionary;

// The names of the stored kinds, in the order of DefaultsChange's kinds.
constexpr std::array<std::string_view, 4> kStoredNames {"set", "remove", "put first", "remove each"};

const DefaultsValue* member(const Dictionary& members, std::string_view name)
{
    const auto found = members.find(name);
    return found == members.end() ? nullptr : &found->second;
}

} // namespace

DefaultsChange::DefaultsChange(Kind kind, DefaultsValue value, std::size_t limit, Compute compute)
    : kind_(kind)
    , value_(std::move(value))
    , limit_(limit)
    , compute_(std::move(compute))
{
}

DefaultsChange DefaultsChange::set(DefaultsValue value)
{
    return DefaultsChange(Kind::set, std::move(value));
}

DefaultsChange DefaultsChange::remove()
{
    return DefaultsChange(Kind::remove, Array {});
}

DefaultsChange DefaultsChange::putFirst(DefaultsValue entry, std::size_t limit)
{
    return DefaultsChange(Kind::putFirst, std::move(entry), limit);
}

DefaultsChange DefaultsChange::removeEach(Array entries)
{
    return DefaultsChange(Kind::removeEach, std::move(entries));
}

DefaultsChange DefaultsChange::computed(Compute compute)
{
    return DefaultsChange(Kind::computed, Array {}, 0, std::move(compute));
}

std::optional<DefaultsValue> DefaultsChange::applied(std::optional<DefaultsValue> current) const
{
    switch (kind_) {
    case Kind::set:
        return value_;
    case Kind::remove:
        return std::nullopt;
    case Kind::putFirst: {
        Array entries {value_};
        if (const Array* held = current ? current->get<Array>() : nullptr)
            for (const DefaultsValue& entry : *held)
                if (entries.size() < limit_ && entry != value_)
                    entries.push_back(entry);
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
        for (const DefaultsValue& entry : *held)
            if (std::find(gone.begin(), gone.end(), entry) == gone.end())
                kept.push_back(entry);
        return DefaultsValue(std::move(kept));
    }
    case Kind::computed:
        return compute_(std::move(current));
    }
    return current;
}

std::optional<DefaultsValue> DefaultsChange::stored(const std::string& key) const
{
    if (kind_ == Kind::computed)
        return std::nullopt;
    Dictionary form {{"key", key}, {"change", std::string(kStoredNames[static_cast<std::size_t>(kind_)])}};
    if (kind_ != Kind::remove)
        form.emplace("value", value_);
    if (kind_ == Kind::putFirst)
        form.emplace("limit", static_cast<std::int64_t>(std::min<std::size_t>(limit_, INT64_MAX)));
    std::optional<DefaultsValue> result;
    result.emplace(std::move(form));
    return result;
}

std::optional<DefaultsChange::Keyed> DefaultsChange::fromStored(const DefaultsValue& stored, std::string& why)
{
    const Dictionary* form = stored.get<Dictionary>();
    const DefaultsValue* key = form ? member(*form, "key") : nullptr;
    const DefaultsValue* name = form ? member(*form, "change") : nullptr;
    if (!key || !key->get<std::string>() || !name || !name->get<std::string>()) {
        why = "a change without a key or a kind";
        return std::nullopt;
    }
    const auto known = std::find(kStoredNames.begin(), kStoredNames.end(), *name->get<std::string>());
    if (known == kStoredNames.end()) {
        why = "a change of an unknown kind";
        return std::nullopt;
    }
    const auto kind = static_cast<Kind>(known - kStoredNames.begin());
    const DefaultsValue* value = member(*form, "value");
    const DefaultsValue* limit = member(*form, "limit");
    const std::int64_t* count = limit ? limit->get<std::int64_t>() : nullptr;
    const std::size_t expectedMembers = 2 + (kind != Kind::remove) + (kind == Kind::putFirst);
    const bool wellFormed = form->size() == expectedMembers && (kind == Kind::remove || value)
        && (kind != Kind::removeEach || value->get<Array>()) && (kind != Kind::putFirst || (count && *count > 0));
    if (!wellFormed) {
        why = "a \"" + std::string(*known) + "\" change that is not well formed";
        return std::nullopt;
    }
    const std::string& keyText = *key->get<std::string>();
    switch (kind) {
    case Kind::set:
        return Keyed {keyText, set(*value)};
    case Kind::remove:
        return Keyed {keyText, remove()};
    case Kind::putFirst:
        return Keyed {keyText, putFirst(*value, static_cast<std::size_t>(*count))};
    case Kind::removeEach:
        return Keyed {keyText, removeEach(*value->get<Array>())};
    case Kind::computed:
        break;
    }
    why = "a change of an unknown kind";
    return std::nullopt;
}

} // namespace zorv::platform
