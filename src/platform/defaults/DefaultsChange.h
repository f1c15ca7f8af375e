#pragma once

#include "platform/defaults/DefaultsValue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
    // A change of the value's contents that code above this layer defines
    // under a name: takes the value as it is and the edit's argument.
    using Edit = std::function<std::optional<DefaultsValue>(std::optional<DefaultsValue> current,
        const DefaultsValue& argument)>;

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
    // The edit defined under name, with this argument. Unlike a computed
    // change it has a stored form (the name and the argument), so another
    // process that defined the same edit applies the same change. Applied
    // where it is not defined, it leaves the value as it is; its stored form
    // is refused there (fromStored), so a journal holding it is kept.
    // Given an entry (a row of a table the value holds), it is a change of
    // that entry alone (see applied).
    static DefaultsChange edit(std::string name, DefaultsValue argument,
        std::optional<DefaultsValue> entry = std::nullopt);
    // Defines the edit of that name for every change and stored form of it
    // in this process. Meant for the start of the process (a static
    // initializer), before any store reads the journals.
    static void define(std::string name, Edit edit);

    // Whether this change replaces the value whatever it was.
    bool replacesValue() const { return kind_ == Kind::set || kind_ == Kind::remove; }
    bool isComputed() const { return kind_ == Kind::computed; }

    // The entries of the value this change is about, each changed on its
    // own: the entry put first, the entries removed, an edit's entry. None
    // for a change of the whole value.
    DefaultsValue::Array entries() const;

    // When the newest change of an entry of the value was made (DefaultsClock.h).
    using EntryTime = std::function<std::int64_t(const DefaultsValue& entry)>;
    // The key's value after the change made at time. Of an entry whose
    // newest change is newer than that, nothing changes: it is not put
    // first, removed nor edited. An entry put first goes before the entries
    // whose newest change is older (or as old), after the newer ones, so a
    // list kept newest first stays so whatever order the changes land in.
    std::optional<DefaultsValue> applied(std::optional<DefaultsValue> current, std::int64_t time,
        const EntryTime& entryTime) const;

    // The stored form of a change of key made at time (DefaultsClock.h):
    // {"key": …, "change": "set" | "remove" | "put first" | "remove each" |
    // "edit", "value": …, "limit": n, "edit": name, "entry": …, "time": t},
    // "entry" left out for an edit without one. Nothing for a computed
    // change.
    std::optional<DefaultsValue> stored(const std::string& key, std::int64_t time) const;
    // The key and change of a stored form; nothing, with the reason in why,
    // for anything that is not exactly such a form.
    struct Keyed;
    static std::optional<Keyed> fromStored(const DefaultsValue& stored, std::string& why);

private:
    // Each kind's stored name is given by storedName, kind by kind; nothing
    // relies on the order of the kinds here.
    enum class Kind { set, remove, putFirst, removeEach, edit, computed };
    // The name of the kind in a stored form; empty for a computed change,
    // which has none.
    static std::string_view storedName(Kind kind);
    DefaultsChange(Kind kind, DefaultsValue value, std::size_t limit = 0, Compute compute = {}, std::string name = {},
        std::optional<DefaultsValue> entry = std::nullopt);

    Kind kind_;
    // The new value, the entry put first, the list of entries removed or
    // the edit's argument.
    DefaultsValue value_;
    std::size_t limit_;
    Compute compute_;
    // The edit's name, and the entry it is about, if any.
    std::string name_;
    std::optional<DefaultsValue> entry_;
};

// A change time as a journal or the file holds it: a whole number above 0,
// read as DefaultsClock::seen says (one ahead of the clock counts as older
// than any the clock has reached); nothing for anything else, or for no
// value.
std::optional<std::int64_t> storedTime(const DefaultsValue* value);

// A change of a key and when it was made (DefaultsClock.h).
struct DefaultsChange::Keyed {
    std::string key;
    DefaultsChange change;
    std::int64_t time = 0;
};

} // namespace zorv::platform
