#pragma once

#include "platform/defaults/DefaultsChange.h"
#include "platform/defaults/DefaultsContents.h"
#include "platform/defaults/DefaultsValue.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::platform {

// What a UserDefaults holds and the work on its file (see UserDefaults.h
// for what each call does). Shared with every call on the file's disk,
// which runs on a thread of its own (platform::finishedWithin, by the
// file's path) and may outlive the UserDefaults where that disk does not
// answer: so nothing waits for such a call, and it lands whenever the disk
// answers.
class DefaultsStore : public std::enable_shared_from_this<DefaultsStore> {
public:
    // Loaded now; a missing file is an empty store.
    explicit DefaultsStore(std::filesystem::path file);
    DefaultsStore(const DefaultsStore&) = delete;
    DefaultsStore& operator=(const DefaultsStore&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The key's value, converted under the lock; missing when there is none.
    template <class Result, class Convert>
    Result read(std::string_view key, Result missing, Convert&& convert) const
    {
        std::lock_guard lock(valuesMutex_);
        const auto found = contents_.values.find(key);
        if (found == contents_.values.end())
            return missing;
        return convert(found->second);
    }

    void set(std::string_view key, DefaultsValue value);
    void change(std::string_view key, DefaultsChange change);
    std::optional<DefaultsValue> latest(std::string_view key) const;
    void synchronize();
    bool flush();
    std::uint64_t lockWaits() const;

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
    // Writes the pending changes on a thread of their own, waiting for it
    // within the file system's patience; past it, tries again later.
    void save();
    // The write itself, on that thread (with saveMutex_ held).
    void write(Patience patience);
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
};

} // namespace zorv::platform
