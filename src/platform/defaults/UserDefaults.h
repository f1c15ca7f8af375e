#pragma once

#include "platform/defaults/DefaultsChange.h"
#include "platform/defaults/DefaultsValue.h"
#include "platform/threads/Patience.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::platform {

class DefaultsStore;

// The user's settings: a typed key-value store kept in one JSON file (its
// form is described in DefaultsJson.h). Reads come from memory; every change
// is written to the file at once, merged per key under the settings lock
// with what other processes wrote. A write that fails keeps its changes
// pending for the next write and logs one line; nothing throws. How writes
// merge, order changes by their times, wait for the lock, keep journals and
// set a broken file aside: see docs/ARCHITECTURE.md, "Settings".
//
// Every call on the file's disk runs on a thread of its own
// (platform::finishedWithin, by the file's path), waited for within the file
// system's patience: where the disk does not answer, a change stays pending
// in memory, where reads see it, and lands once the disk answers (or is
// journalled at the end). Such a call shares what it uses with the store
// (DefaultsStore), so the store goes without waiting for it.
//
// Meant for the main thread; a mutex keeps a reader on another thread safe.
class UserDefaults {
public:
    // A store over the given file, loaded now; a missing file is an empty store.
    explicit UserDefaults(std::filesystem::path file);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The process's settings, at standardPath() as it is on first use.
    static UserDefaults& standard();
    // The same, shared: for a call that may outlive its caller, and the
    // statics of the process with it (the end's watch).
    static std::shared_ptr<UserDefaults> sharedStandard();
    // "$XDG_CONFIG_HOME/Zorv Vired/Zorv Audio Editor.json", with
    // XDG_CONFIG_HOME falling back to ~/.config when unset or not absolute.
    static std::filesystem::path standardPath();

    const std::filesystem::path& path() const;

    // The readers; see DefaultsValue for the conversions.
    std::optional<DefaultsValue> object(std::string_view key) const;
    // A text, or the text of a stored number; nothing for other kinds.
    std::optional<std::string> string(std::string_view key) const;
    // 0 when missing or unreadable.
    std::int64_t integer(std::string_view key) const;
    // 0 when missing or unreadable.
    double doubleValue(std::string_view key) const;
    // false when missing or unreadable.
    bool boolean(std::string_view key) const;
    // These answer only a value of their own kind.
    std::optional<DefaultsValue::Bytes> data(std::string_view key) const;
    std::optional<DefaultsValue::Array> array(std::string_view key) const;
    std::optional<DefaultsValue::Dictionary> dictionary(std::string_view key) const;

    // Stores the value and writes the file. A value nested deeper than
    // kMaxNesting arrays and dictionaries is refused (and logged), so the
    // file stays readable, and so is a change of the key that holds the
    // times in the file (DefaultsContents::kTimesMember).
    void set(std::string_view key, DefaultsValue value);
    // Removes the key, from the file too (where another process may have
    // set it since this store read it), and writes the file.
    void remove(std::string_view key);

    // Applies the change to the value in memory and writes the file, where
    // the change is applied again to the value the file holds then: an entry
    // another process added to a list meanwhile is kept, not overwritten by
    // this store's copy. Until a write carries it, the change stays pending
    // as a change, applied to the file's value of the write that does.
    void change(std::string_view key, DefaultsChange change);
    // A change in code (see DefaultsChange::computed). It is run more than
    // once, on the value in memory and on the file's, so it must not call
    // back into the store. Having no stored form, it is kept in a journal as
    // the value it gave in memory.
    using Change = DefaultsChange::Compute;
    void update(std::string_view key, Change change);

    // The key's value as a write now would leave it: what the file holds
    // (with the journals), read without the lock, and this store's pending
    // changes over it; the value in memory when the file cannot be read, or
    // its disk does not answer within the patience.
    std::optional<DefaultsValue> latest(std::string_view key) const;

    // Writes the pending changes, if there are any (when quitting), waiting
    // for the lock the full patience; what still cannot be written is kept
    // in a journal for the next writer, and the log says which. A write
    // under way is waited for first, a file system's patience at most. Where
    // the disk does not answer, this returns once kSettingsFlushLimit has
    // gone by at most, the log saying that the changes could not be kept.
    void synchronize();
    // Writes the pending changes and waits for them to land however long the
    // disk takes, a write under way first, and the lock the full patience:
    // for tests and tools that check the file. True when none is left
    // pending (the lock held elsewhere leaves them so). Never on a window's
    // thread.
    bool flush();
    // Waits, however long the disk takes, until no call on the file's disk
    // is under way: a write that outlived its patience has landed (or
    // failed). Writes nothing itself: for tests that check which write
    // carried a change. Never on a window's thread.
    void waitUntilIdle();

    // How many writes have waited for another's lock rather than only
    // trying it, for diagnosis and tests.
    std::uint64_t lockWaits() const;

    static constexpr int kMaxNesting = DefaultsValue::kMaxNesting;
    static constexpr std::chrono::milliseconds kRetryInterval {500};

private:
    std::shared_ptr<DefaultsStore> store_;
};

} // namespace zorv::platform
