#include "platform/defaults/DefaultsStore.h"

#include "platform/defaults/UserDefaults.h"

#include "platform/defaults/DefaultsClock.h"
#include "platform/defaults/DefaultsFile.h"
#include "platform/defaults/DefaultsJournal.h"
#include "platform/defaults/DefaultsJson.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileSystemDeadline.h"
#include "platform/files/LockFile.h"
#include "platform/system/Log.h"
#include "platform/threads/Dispatch.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace zorv::platform {

namespace {

namespace fs = std::filesystem;

// The lock that every writer of one settings file holds while it reads,
// merges and replaces the file, waited for kSettingsLockPatience at
// most.
//
// It is a file of its own, "<name>.lock" beside the settings file: the
// settings file is replaced by a rename, so a lock on it would stay with the
// old file. A file rather than the folder, as an exclusive lock over NFS
// needs a file open for writing. Beside the name the store uses, not the
// file a symbolic link there leads to, so nothing is added to a dotfiles
// repository the settings live in; every editor uses the same name.
//
// Where the lock file cannot be made or the file system has no locks, the
// writer goes on unlocked: it still merges, only not against a writer at
// the same moment. Only a lock that another holds past the patience stops
// the writer (busy()). Where another holds it when first tried, waiting is
// called before this waits for it.
class SettingsLock {
public:
    explicit SettingsLock(const fs::path& settings,
        std::chrono::milliseconds patience = kSettingsLockPatience,
        const std::function<void()>& waiting = {})
    {
        if (!file_.open(lockPath(settings)))
            return;
        LockFile::State state = file_.tryLock();
        if (state == LockFile::State::held && patience.count() > 0) {
            if (waiting)
                waiting();
            state = file_.lock(patience, waited_);
        }
        if (state == LockFile::State::held) {
            file_.release();
            busy_ = true;
        }
    }
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    static fs::path lockPath(const fs::path& settings)
    {
        return settings.parent_path() / (settings.filename().string() + ".lock");
    }
    // Another writer held the lock for longer than the patience.
    bool busy() const { return busy_; }
    // The lock was held by another when first tried, and this waited.
    bool waited() const { return waited_; }

private:
    LockFile file_;
    bool busy_ = false;
    bool waited_ = false;
};

std::string utcTimestamp()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc {};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

std::optional<DefaultsValue> valueOf(const DefaultsValue::Dictionary& values, std::string_view key)
{
    if (const auto found = values.find(key); found != values.end())
        return found->second;
    return std::nullopt;
}

bool nestingAllowed(std::string_view key, const std::optional<DefaultsValue>& value)
{
    if (!value || value->nestedWithin(UserDefaults::kMaxNesting))
        return true;
    log("UserDefaults: not storing \"" + std::string(key) + "\": nested deeper than "
        + std::to_string(UserDefaults::kMaxNesting) + " levels");
    return false;
}

// The settings file's object, as DefaultsFile::read gives it; the log says
// which keys it left out.
std::optional<DefaultsValue::Dictionary> readSettings(const fs::path& path, std::string& why)
{
    std::vector<std::string> leftOut;
    auto file = DefaultsFile::read(path, why, leftOut);
    for (const std::string& key : leftOut)
        log("UserDefaults: left \"" + key + "\" of " + path.string() + " out: nested deeper than "
            + std::to_string(UserDefaults::kMaxNesting) + " levels, more than the settings hold");
    return file;
}

// The changes applied in the order they were made; a result nested too
// deeply leaves its key as it was.
void applyInOrder(DefaultsContents& contents, std::vector<DefaultsChange::Keyed> changes)
{
    contents.applyInOrder(std::move(changes), nestingAllowed);
}

} // namespace

DefaultsStore::DefaultsStore(std::filesystem::path file)
    : path_(std::move(file))
{
    load();
    lastFile_ = contents_;
    // What editors that quit while the lock was held left for the next
    // writer holds already.
    std::vector<DefaultsChange::Keyed> journalled;
    readJournals(journalled, false);
    DefaultsContents contents = std::move(contents_);
    applyInOrder(contents, std::move(journalled));
    adopt(std::move(contents));
}

void DefaultsStore::load()
{
    std::string why;
    auto loaded = readSettings(path_, why);
    if (!loaded) {
        // Looked at again under the writers' lock before it is moved aside:
        // a writer may have replaced it a moment ago.
        const SettingsLock lock(path_);
        if (lock.busy()) {
            // Left for the first write, which looks at it again.
            log("UserDefaults: " + path_.string() + " could not be read (" + why + ") and "
                + SettingsLock::lockPath(path_).string() + " is held by another program; started with empty settings");
            return;
        }
        loaded = readSettings(path_, why);
        if (!loaded) {
            readOnly_ = !setAside(why, Moment::loading);
            return;
        }
    }
    adopt(DefaultsContents::fromFile(std::move(*loaded)));
}

void DefaultsStore::adopt(DefaultsContents contents)
{
    contents_ = std::move(contents);
}

namespace {

// Keeps a file we cannot read under "<name>.corrupt-<UTC time>": it may hold
// the user's only copy of settings worth recovering by hand. False when it
// could not be moved, and is left alone. The log line ends with what
// follows either way.
bool setAsideFile(const fs::path& file, const std::string& why, std::string_view whenMoved, std::string_view whenLeft)
{
    const std::string base = file.filename().string() + ".corrupt-" + utcTimestamp();
    std::string error;
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const auto aside = file.parent_path() / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
        std::error_code ignored;
        if (fs::exists(fs::symlink_status(aside, ignored)))
            continue;
        if (const std::error_code failed = renameWithoutReplacing(file, aside)) {
            error = "cannot move " + file.string() + " to " + aside.string() + ": " + failed.message();
            break;
        }
        log("UserDefaults: " + file.string() + " could not be read (" + why + "); moved it to " + aside.string()
            + std::string(whenMoved));
        return true;
    }
    log("UserDefaults: " + file.string() + " could not be read (" + why + ") nor moved aside (" + error + ")"
        + std::string(whenLeft));
    return false;
}

} // namespace

bool DefaultsStore::setAside(const std::string& why, Moment moment)
{
    if (moment == Moment::loading)
        return setAsideFile(path_, why, " and started with empty settings",
            "; using empty settings and leaving the file alone");
    return setAsideFile(path_, why, " and is writing the settings held in memory in its place",
        "; leaving the file alone and keeping the changes for the next write");
}

std::vector<fs::path> DefaultsStore::readJournals(std::vector<DefaultsChange::Keyed>& changes, bool locked) const
{
    std::vector<fs::path> applied;
    for (const fs::path& journal : DefaultsJournal::list(path_)) {
        std::string why;
        const auto journalled = DefaultsJournal::read(journal, why);
        if (!journalled) {
            // Only a writer, which holds the lock, moves it; the others
            // leave it to that writer.
            if (locked)
                setAsideFile(journal, why, "; none of its changes were applied", "; none of its changes were applied");
            continue;
        }
        changes.insert(changes.end(), journalled->begin(), journalled->end());
        applied.push_back(journal);
    }
    return applied;
}

void DefaultsStore::addPending(const PendingChanges& pending, std::vector<DefaultsChange::Keyed>& changes)
{
    for (const auto& [key, keyChanges] : pending)
        for (const Pending& change : keyChanges)
            changes.push_back({key, change.change, change.time});
}

void DefaultsStore::set(std::string_view key, DefaultsValue value)
{
    if (!nestingAllowed(key, value))
        return;
    change(key, DefaultsChange::set(std::move(value)));
}

void DefaultsStore::change(std::string_view key, DefaultsChange change)
{
    if (key == DefaultsContents::kTimesMember) {
        log("UserDefaults: not storing \"" + std::string(key) + "\": the file keeps the times of changes there");
        return;
    }
    {
        std::lock_guard lock(valuesMutex_);
        const std::int64_t time = DefaultsClock::now();
        contents_.apply(key, change, time, nestingAllowed);
        changed(key, std::move(change), time);
    }
    save();
}

std::optional<DefaultsValue> DefaultsStore::latest(std::string_view key) const
{
    struct Read {
        std::optional<DefaultsValue::Dictionary> file;
        std::vector<DefaultsChange::Keyed> changes;
    };
    auto read = answerWithin<Read>(path_, [self = shared_from_this()] {
        Read read;
        std::string why;
        read.file = readSettings(self->path_, why);
        if (read.file)
            self->readJournals(read.changes, false);
        return read;
    });
    std::optional<DefaultsValue::Dictionary> file = read ? std::move(read->file) : std::nullopt;
    std::vector<DefaultsChange::Keyed> changes = read ? std::move(read->changes) : decltype(read->changes) {};
    std::lock_guard lock(valuesMutex_);
    if (!file)
        return valueOf(contents_.values, key);
    if (const auto found = unsaved_.find(key); found != unsaved_.end())
        addPending({{found->first, found->second}}, changes);
    DefaultsContents contents = DefaultsContents::fromFile(std::move(*file));
    applyInOrder(contents, std::move(changes));
    return valueOf(contents.values, key);
}

bool DefaultsStore::pending() const
{
    std::lock_guard lock(valuesMutex_);
    return !unsaved_.empty();
}

void DefaultsStore::synchronize()
{
    if (!pending())
        return;
    // kSettingsFlushLimit in all: a write under way may carry them all, and
    // one the disk holds is waited for a patience, as it may answer now;
    // then this write's own patience, which the wait for another writer's
    // lock lengthens (waitLonger).
    const bool idle = idleWithin(path_, kFileSystemPatience);
    if (idle && !pending())
        return;
    const bool done = idle && finishedWithin(path_, [self = shared_from_this()] {
        const std::lock_guard saving(self->saveMutex_);
        self->write(Patience::full);
        self->keepForTheNextWriter();
    }, kFileSystemPatience);
    if (!done)
        log("UserDefaults: could not save " + path_.string() + " before quitting, nor keep its changes beside it: "
            "its disk does not answer; they land only if it answers before the process ends");
}

bool DefaultsStore::flush()
{
    for (;;) {
        (void)idleWithin(path_, kUntilItAnswers);
        if (!pending())
            return true;
        // Refused only where another call came first and was given up on
        // meanwhile: waited for again.
        if (finishedWithin(path_, [self = shared_from_this()] {
                const std::lock_guard saving(self->saveMutex_);
                self->write(Patience::full);
            }, kUntilItAnswers))
            return !pending();
    }
}

std::uint64_t DefaultsStore::lockWaits() const
{
    return lockWaits_.load();
}

void DefaultsStore::changed(std::string_view key, DefaultsChange change, std::int64_t time)
{
    auto& changes = unsaved_[std::string(key)];
    if (change.replacesValue())
        changes.clear();
    changes.push_back({++changeCount_, time, std::move(change)});
}

void DefaultsStore::keepForTheNextWriter()
{
    DefaultsJournal::Changes kept;
    PendingChanges carried;
    {
        std::lock_guard guard(valuesMutex_);
        carried = unsaved_;
        for (const auto& [key, changes] : unsaved_) {
            // A change in code has no stored form; the key's value in memory
            // stands for the key's changes.
            const bool computed = std::any_of(
                changes.begin(), changes.end(), [](const Pending& pending) { return pending.change.isComputed(); });
            const std::int64_t last = changes.back().time;
            if (!computed) {
                for (const Pending& pending : changes)
                    kept.push_back({key, pending.change, pending.time});
            } else if (auto value = valueOf(contents_.values, key)) {
                kept.push_back({key, DefaultsChange::set(std::move(*value)), last});
            } else {
                kept.push_back({key, DefaultsChange::remove(), last});
            }
        }
    }
    if (kept.empty())
        return;
    const std::string count = std::to_string(kept.size()) + (kept.size() == 1 ? " change" : " changes");
    std::string error;
    const auto journal = DefaultsJournal::write(path_, kept, error);
    if (!journal) {
        log("UserDefaults: could not save " + path_.string() + " nor keep its " + count + " for a later write ("
            + error + "); they are lost");
        return;
    }
    log("UserDefaults: could not save " + path_.string() + " before quitting; kept its " + count + " in "
        + journal->string() + ", which the next write of these settings applies");
    std::lock_guard guard(valuesMutex_);
    forget(carried);
}

void DefaultsStore::forget(const PendingChanges& carried)
{
    for (const auto& [key, changes] : carried) {
        const auto found = unsaved_.find(key);
        if (found == unsaved_.end())
            continue;
        const std::uint64_t last = changes.back().number;
        std::erase_if(found->second, [last](const Pending& pending) { return pending.number <= last; });
        if (found->second.empty())
            unsaved_.erase(found);
    }
}

void DefaultsStore::save()
{
    const bool answered = finishedWithin(path_, [self = shared_from_this()] {
        const std::lock_guard saving(self->saveMutex_);
        self->write(Patience::usual);
    });
    if (answered) {
        diskSilent_ = false;
        return;
    }
    // Pending, in memory, until a write lands them: the retry's, a later
    // change's, or the one under way, which the disk holds.
    if (!diskSilent_.exchange(true))
        log("UserDefaults: could not save " + path_.string() + " yet: its disk does not answer; keeping the changes "
            "and writing them once it does");
    retryLater();
}

void DefaultsStore::write(Patience patience)
{
    if (readOnly_) {
        log("UserDefaults: not saving over " + path_.string() + ", which could not be read");
        return;
    }
    std::error_code folderError;
    if (path_.has_parent_path())
        fs::create_directories(path_.parent_path(), folderError);
    if (folderError) {
        log("UserDefaults: could not save " + path_.string() + ": cannot create " + path_.parent_path().string()
            + ": " + folderError.message());
        return;
    }

    // Once a write found the lock held past the patience, the writes after
    // it only try it, until one gets it: a writer stopped while it holds the
    // lock must not cost every change of this process a second's wait.
    const bool tryOnly = lockHeldElsewhere_ && patience == Patience::usual;
    // A wait for another writer is no silence of the disk: the caller waits
    // that much longer.
    const SettingsLock lock(path_, tryOnly ? std::chrono::milliseconds(0) : kSettingsLockPatience,
        [] { waitLonger(kSettingsLockPatience); });
    if (lock.waited())
        ++lockWaits_;
    const bool wasHeld = std::exchange(lockHeldElsewhere_, lock.busy());
    if (lock.busy()) {
        if (!wasHeld)
            log("UserDefaults: could not save " + path_.string() + ": " + SettingsLock::lockPath(path_).string()
                + " is held by another program; keeping the changes and trying again when it is free");
        retryLater();
        return;
    }
    decltype(unsaved_) carried;
    {
        std::lock_guard guard(valuesMutex_);
        carried = unsaved_;
    }
    // The changes other editors left in journals and this store's, in the
    // order they were made, over what the file holds now; over what it held
    // when this store last read or wrote it when it cannot be read now (and
    // has been moved aside): the store's memory holds the journals it read
    // already, which would then count twice.
    std::string why;
    const auto file = readSettings(path_, why);
    DefaultsContents merged;
    std::vector<DefaultsChange::Keyed> changes;
    if (file)
        merged = DefaultsContents::fromFile(*file);
    else if (setAside(why, Moment::writing))
        merged = lastFile_;
    else
        return;
    addPending(carried, changes);
    const std::vector<fs::path> journals = readJournals(changes, true);
    applyInOrder(merged, std::move(changes));
    std::string error;
    if (!writeFileAtomically(path_, DefaultsJson::encode(merged.toFile()), error)) {
        log("UserDefaults: could not save " + path_.string() + ": " + error);
        return;
    }
    // Before the lock is let go, so no writer applies them twice. (Killed
    // between the two steps, the next write applies them again, which for
    // each kind of change gives what applying it once gave, unless the key
    // changed in between.)
    for (const fs::path& journal : journals)
        if (::unlink(journal.c_str()) != 0 && errno != ENOENT)
            log("UserDefaults: could not remove " + journal.string() + ", whose changes are saved: "
                + std::strerror(errno));

    lastFile_ = merged;
    std::lock_guard guard(valuesMutex_);
    forget(carried);
    // A change made meanwhile on another thread applies to the file's value
    // as it does at its own write.
    std::vector<DefaultsChange::Keyed> meanwhile;
    addPending(unsaved_, meanwhile);
    applyInOrder(merged, std::move(meanwhile));
    adopt(std::move(merged));
}

void DefaultsStore::retryLater()
{
    // Without the application object (a tool) there is no loop to run it.
    if (!QCoreApplication::instance() || retryDue_.exchange(true))
        return;
    platform::after(std::chrono::duration<double>(UserDefaults::kRetryInterval).count(),
        [store = weak_from_this()] {
            const auto self = store.lock();
            if (!self)
                return;
            self->retryDue_ = false;
            if (self->pending())
                self->save();
        });
}

} // namespace zorv::platform
