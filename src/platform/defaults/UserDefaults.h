#pragma once

#include "platform/defaults/DefaultsChange.h"
#include "platform/defaults/DefaultsContents.h"
#include "platform/defaults/DefaultsDiskThread.h"
#include "platform/defaults/DefaultsValue.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::platform {

// The user's settings: a typed key-value store kept in one JSON file (its
// form is described in DefaultsJson.h). Reads come from memory; every change
// is written to the file at once, merged per key under the settings lock
// with what other processes wrote. A write that fails keeps its changes
// pending for the next write and logs one line; nothing throws. How writes
// merge, order changes by their times, wait for the lock, keep journals and
// set a broken file aside: see docs/ARCHITECTURE.md, "Settings".
//
// Every call on the file's disk runs on a thread of its own
// (DefaultsDiskThread), waited for within the file system's patience: where
// the disk does not answer, a change stays pending in memory, where reads
// see it, and lands once the disk answers (or is journalled at the end).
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
    // "$XDG_CONFIG_HOME/Zorv Vired/Zorv Audio Editor.json", with
    // XDG_CONFIG_HOME falling back to ~/.config when unset or not absolute.
    static std::filesystem::path standardPath();

    const std::filesystem::path& path() const { return path_; }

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
    // under way is waited for first. Where the disk does not answer, this
    // returns after the file system's patience (twice it, and the lock's,
    // at most), the log saying that the changes could not be kept.
    void synchronize();

    // How many writes have waited for another's lock rather than only
    // trying it, for diagnosis and tests.
    std::uint64_t lockWaits() const;

    static constexpr int kMaxNesting = DefaultsValue::kMaxNesting;
    static constexpr std::chrono::milliseconds kLockPatience {1000};
    static constexpr std::chrono::milliseconds kRetryInterval {500};

private:
    struct Pending {
        std::uint64_t number;
        std::int64_t time;
        DefaultsChange change;
    };
    using PendingChanges = std::map<std::string, std::vector<Pending>, std::less<>>;

    // When a file that cannot be read is found; the log says what follows.
    enum class Moment { loading, writing };

    void load();
    bool setAside(const std::string& why, Moment moment);
    // Adds the changes of the journals beside the file to changes; answers
    // the journals read. Under the lock, one that cannot be read is set
    // aside.
    std::vector<std::filesystem::path> readJournals(std::vector<DefaultsChange::Keyed>& changes, bool locked) const;
    // This store's pending changes, keyed, with their times.
    static void addPending(const PendingChanges& pending, std::vector<DefaultsChange::Keyed>& changes);
    // Takes contents as what the store holds (with valuesMutex_ held).
    void adopt(DefaultsContents contents);
    // Tries the write again after kRetryInterval, once, while changes wait.
    void retryLater();
    // Whether changes wait to be written.
    bool pending() const;
    // Writes the pending changes to a journal (with saveMutex_ held).
    void keepForTheNextWriter();
    // Drops the pending changes up to those carried, which have been written
    // (or kept). Called with valuesMutex_ held.
    void forget(const PendingChanges& carried);
    // How long a write waits for another writer's lock: the patience, or,
    // once the lock was found held past it, only a try (but when quitting).
    enum class Patience { usual, full };
    // Writes the pending changes on the disk thread, waiting for it within
    // the file system's patience; past it, tries again later.
    void save();
    // The write itself, on the disk thread (with saveMutex_ held).
    void write(Patience patience);
    template <class Result, class Read>
    Result read(std::string_view key, Result missing, Read&& convert) const;
    // Notes a change of key that the next write must carry; one that sets
    // the whole value replaces the key's earlier changes. Called with
    // valuesMutex_ held.
    void changed(std::string_view key, DefaultsChange change, std::int64_t time);

    const std::filesystem::path path_;
    mutable std::mutex valuesMutex_;
    DefaultsContents contents_;
    // The changes made since the last write that reached the file, by key
    // and in order, each with its number, so a write takes off only the
    // changes it carried.
    PendingChanges unsaved_;
    std::uint64_t changeCount_ = 0;
    // What the file held when this store last read or wrote it, without the
    // journals read since: where the file has become unreadable, a write
    // applies the changes over this, each once and in the order made.
    // Written under saveMutex_ (and by the constructor).
    DefaultsContents lastFile_;
    // Held across a whole write, so writes reach the file in the order of
    // the changes they carry.
    std::mutex saveMutex_;
    // Set when a file that could not be read could not be moved aside either:
    // it is then left alone rather than replaced.
    bool readOnly_ = false;
    // The last write found the lock held by another past the patience.
    // Guarded by saveMutex_.
    bool lockHeldElsewhere_ = false;
    std::atomic<std::uint64_t> lockWaits_ {0};
    // A retry is due.
    std::atomic<bool> retryDue_ {false};
    // A write found the disk not answering, and none has finished since:
    // said once.
    std::atomic<bool> diskSilent_ {false};
    // Gone with the store, so a retry due after it does nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Last, so that it goes first: it waits for a call on the disk still
    // under way, which uses the rest.
    mutable DefaultsDiskThread disk_;
};

} // namespace zorv::platform
