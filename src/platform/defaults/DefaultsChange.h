#pragma once

#include "platform/defaults/DefaultsValue.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace zorv::platform {

// A change of one settings value, kept as an operation rather than as the
// value it gives, so that a change that waits for the settings lock (or for
// another editor, when this one quits while the lock is held) does the same
// thing when it lands: putting a file first in a list keeps what others added
// meanwhile; removing what a list held keeps what others added since.
//
// All but a computed change are plain data and have a stored form, so they
// can be written down for another process to apply.
class DefaultsChange {
public:
    using Compute = std::function<std::optional<DefaultsValue>(std::optional<DefaultsValue> current)>;

    // The value becomes this one.
    static DefaultsChange set(DefaultsValue value);
    // The key goes.
    static DefaultsChange remove();
    // The entry goes first in the list, once (an equal entry elsewhere in it
    // goes), and the list keeps at most limit entries. A value that is not a
    // list counts as an empty one.
    static DefaultsChange putFirst(DefaultsValue entry, std::size_t limit);
    // Every entry equal to one of these leaves the list; others stay in
    // their order. A value that is not a list stays as it is.
    static DefaultsChange removeEach(DefaultsValue::Array entries);
    // Any change in code: takes the value as it is (none when the key is not
    // set) and answers the new one (none removes the key). It must depend on
    // nothing else. It has no stored form.
    static DefaultsChange computed(Compute compute);

    // Whether this change replaces the value whatever it was.
    bool replacesValue() const { return kind_ == Kind::set || kind_ == Kind::remove; }
    bool isComputed() const { return kind_ == Kind::computed; }

    // The key's value after the change.
    std::optional<DefaultsValue> applied(std::optional<DefaultsValue> current) const;

    // The stored form of a change of key: {"key": …, "change": "set" |
    // "remove" | "put first" | "remove each", "value": …, "limit": n}.
    // Nothing for a computed change.
    std::optional<DefaultsValue> stored(const std::string& key) const;
    // The key and change of a stored form; nothing, with the reason in why,
    // for anything that is not exactly such a form.
    struct Keyed;
    static std::optional<Keyed> fromStored(const DefaultsValue& stored, std::string& why);

private:
    enum class Kind { set, remove, putFirst, removeEach, computed };
    DefaultsChange(Kind kind, DefaultsValue value, std::size_t limit = 0, Compute compute = {});

    Kind kind_;
    // The new value, the entry put first or the list of entries removed.
    DefaultsValue value_;
    std::size_t limit_;
    Compute compute_;
};

struct DefaultsChange::Keyed {
    std::string key;
    DefaultsChange change;
};

} // namespace zorv::platform
