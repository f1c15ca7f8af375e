#include "platform/UserDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/DefaultsJson.h"
#include "platform/Log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::platform {

namespace {

namespace fs = std::filesystem;

// Settings are small; a file far beyond this is not ours to load.
constexpr std::size_t kMaxFileSize = 64u << 20;

// What an open file holds, up to the limit; nothing and a reason otherwise.
std::optional<std::string> readAll(int fd, std::string& why)
{
    // Read what is there, never what the size claims.
    std::string text;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0)
            return text;
        text.append(chunk, static_cast<std::size_t>(got));
        if (text.size() > kMaxFileSize) {
            why = "larger than 64 MiB";
            return std::nullopt;
        }
    }
}

bool isMissing(int error)
{
    return error == ENOENT || error == ENOTDIR; // no file, or not even its folder
}

// The settings in the file at path: an empty dictionary when there is no
// file; nothing and a reason when it cannot be read as a JSON object. Only a
// regular file (or a link to one) is read. Anything else is refused without
// being opened, as opening a named pipe waits for a writer and opening a
// device may do something; the open itself does not wait either, and what it
// opened is checked again, as another file may have taken the name since.
std::optional<DefaultsValue::Dictionary> readSettings(const fs::path& path, std::string& why)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (isMissing(errno))
            return DefaultsValue::Dictionary();
        why = std::strerror(errno);
        return std::nullopt;
    }
    int fd = -1;
    if (S_ISREG(info.st_mode)) {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && isMissing(errno))
            return DefaultsValue::Dictionary();
        if (fd < 0) {
            why = std::strerror(errno);
            return std::nullopt;
        }
    }
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "not a regular file";
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    const auto text = readAll(fd, why);
    ::close(fd);
    if (!text)
        return std::nullopt;
    if (text->empty()) {
        why = "the file is empty";
        return std::nullopt;
    }
    return DefaultsJson::decode(*text, &why);
}

// The lock that every writer of one settings file holds while it reads,
// merges and replaces the file, waited for UserDefaults::kLockPatience at
// most.
//
// It is a file of its own, "<name>.lock" beside the settings file: the
// settings file is replaced by a rename, so a lock on it would stay with the
// old file. A file rather than the folder, as an exclusive lock over NFS
// needs a file open for writing. Beside the name the store uses, not the
// file a symbolic link there leads to, so nothing is added to a dotfiles
// repository the settings live in; every editor uses the same name. Never
// removed: removing a lock file races with a writer that has just opened it.
//
// Where the lock file cannot be made or the file system has no locks, the
// writer goes on unlocked: it still merges, only not against a writer at
// the same moment. Only a lock that another holds past the patience stops
// the writer (busy()).
class SettingsLock {
public:
    explicit SettingsLock(const fs::path& settings,
        std::chrono::milliseconds patience = UserDefaults::kLockPatience)
        : fd_(::open(lockPath(settings).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_ < 0)
            return;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
                return;
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return; // no locks here
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                ::close(fd_);
                fd_ = -1;
                busy_ = true;
                return;
            }
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }
    // Closing the descriptor releases the lock.
    ~SettingsLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    static fs::path lockPath(const fs::path& settings)
    {
        return settings.parent_path() / (settings.filename().string() + ".lock");
    }
    // Another writer held the lock for longer than the patience.
    bool busy() const { return busy_; }

private:
    int fd_;
    bool busy_ = false;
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

// Whether a value has no more than `limit` levels of arrays and dictionaries
// inside it; stops descending at the limit.
bool nestingWithin(const DefaultsValue& value, int limit)
{
    const auto* items = value.get<DefaultsValue::Array>();
    const auto* members = value.get<DefaultsValue::Dictionary>();
    if (!items && !members)
        return true;
    if (limit == 0)
        return false;
    if (items) {
        for (const auto& item : *items)
            if (!nestingWithin(item, limit - 1))
                return false;
    } else {
        for (const auto& [key, member] : *members)
            if (!nestingWithin(member, limit - 1))
                return false;
    }
    return true;
}

fs::path homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/tmp";
}

std::optional<DefaultsValue> valueOf(const DefaultsValue::Dictionary& values, std::string_view key)
{
    if (const auto found = values.find(key); found != values.end())
        return found->second;
    return std::nullopt;
}

void assign(DefaultsValue::Dictionary& values, std::string_view key, std::optional<DefaultsValue> value)
{
    if (value)
        values.insert_or_assign(std::string(key), std::move(*value));
    else if (const auto found = values.find(key); found != values.end())
        values.erase(found);
}

} // namespace

UserDefaults::UserDefaults(std::filesystem::path file)
    : path_(std::move(file))
{
    load();
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults(standardPath());
    return defaults;
}

std::filesystem::path UserDefaults::standardPath()
{
    std::filesystem::path config;
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        config = xdg;
    else
        config = homeFolder() / ".config";
    return config / "Zorv Vired" / "Zorv Audio Editor.json";
}

void UserDefaults::load()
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
    values_ = std::move(*loaded);
}

// Keeps a file we cannot read: it may hold the user's only copy of settings
// worth recovering by hand. False when it could not be moved, and is left
// alone.
bool UserDefaults::setAside(const std::string& why, Moment moment)
{
    const std::string base = path_.filename().string() + ".corrupt-" + utcTimestamp();
    std::string error;
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const auto aside = path_.parent_path() / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
        std::error_code ignored;
        if (fs::exists(aside, ignored))
            continue;
        if (!renameWithoutReplacing(path_, aside, error))
            break;
        log("UserDefaults: " + path_.string() + " could not be read (" + why + "); moved it to " + aside.string()
            + (moment == Moment::loading ? " and started with empty settings"
                                         : " and is writing the settings held in memory in its place"));
        return true;
    }
    log("UserDefaults: " + path_.string() + " could not be read (" + why + ") nor moved aside (" + error
        + (moment == Moment::loading ? "); using empty settings and leaving the file alone"
                                     : "); leaving the file alone and keeping the changes for the next write"));
    return false;
}

template <class Result, class Read>
Result UserDefaults::read(std::string_view key, Result missing, Read&& convert) const
{
    std::lock_guard lock(valuesMutex_);
    const auto found = values_.find(key);
    if (found == values_.end())
        return missing;
    return convert(found->second);
}

std::optional<DefaultsValue> UserDefaults::object(std::string_view key) const
{
    return read(key, std::optional<DefaultsValue>(), [](const DefaultsValue& v) { return v; });
}

std::optional<std::string> UserDefaults::string(std::string_view key) const
{
    return read(key, std::optional<std::string>(), [](const DefaultsValue& v) { return v.textValue(); });
}

std::int64_t UserDefaults::integer(std::string_view key) const
{
    return read(key, std::int64_t {0}, [](const DefaultsValue& v) { return v.integerValue(); });
}

double UserDefaults::doubleValue(std::string_view key) const
{
    return read(key, 0.0, [](const DefaultsValue& v) { return v.doubleValue(); });
}

bool UserDefaults::boolean(std::string_view key) const
{
    return read(key, false, [](const DefaultsValue& v) { return v.boolValue(); });
}

namespace {

// Reads a value only when it is of kind T.
template <class T>
std::optional<T> ifKind(const DefaultsValue& value)
{
    if (const T* typed = value.get<T>())
        return *typed;
    return std::nullopt;
}

} // namespace

std::optional<DefaultsValue::Bytes> UserDefaults::data(std::string_view key) const
{
    return read(key, std::optional<DefaultsValue::Bytes>(), ifKind<DefaultsValue::Bytes>);
}

std::optional<DefaultsValue::Array> UserDefaults::array(std::string_view key) const
{
    return read(key, std::optional<DefaultsValue::Array>(), ifKind<DefaultsValue::Array>);
}

std::optional<DefaultsValue::Dictionary> UserDefaults::dictionary(std::string_view key) const
{
    return read(key, std::optional<DefaultsValue::Dictionary>(), ifKind<DefaultsValue::Dictionary>);
}

namespace {

bool nestingAllowed(std::string_view key, const std::optional<DefaultsValue>& value)
{
    if (!value || nestingWithin(*value, UserDefaults::kMaxNesting))
        return true;
    log("UserDefaults: not storing \"" + std::string(key) + "\": nested deeper than "
        + std::to_string(UserDefaults::kMaxNesting) + " levels");
    return false;
}

// The key's value in values after the change; a result nested too deeply
// leaves it as it was.
void apply(DefaultsValue::Dictionary& values, std::string_view key, const UserDefaults::Change& change)
{
    auto changed = change(valueOf(values, key));
    if (nestingAllowed(key, changed))
        assign(values, key, std::move(changed));
}

} // namespace

void UserDefaults::set(std::string_view key, DefaultsValue value)
{
    if (!nestingAllowed(key, value))
        return;
    {
        std::lock_guard lock(valuesMutex_);
        values_.insert_or_assign(std::string(key), value);
        changed(key, [value = std::move(value)](const std::optional<DefaultsValue>&) { return value; }, true);
    }
    save();
}

void UserDefaults::remove(std::string_view key)
{
    {
        std::lock_guard lock(valuesMutex_);
        assign(values_, key, std::nullopt);
        changed(key, [](const std::optional<DefaultsValue>&) { return std::nullopt; }, true);
    }
    save();
}

void UserDefaults::update(std::string_view key, Change change)
{
    {
        std::lock_guard lock(valuesMutex_);
        apply(values_, key, change);
        changed(key, std::move(change), false);
    }
    save();
}

void UserDefaults::synchronize()
{
    bool pending = false;
    {
        std::lock_guard lock(valuesMutex_);
        pending = !unsaved_.empty();
    }
    if (pending)
        save(Patience::full);
}

void UserDefaults::changed(std::string_view key, Change change, bool wholeValue)
{
    auto& changes = unsaved_[std::string(key)];
    if (wholeValue)
        changes.clear();
    changes.push_back({++changeCount_, std::move(change)});
}

void UserDefaults::save(Patience patience)
{
    std::lock_guard saving(saveMutex_);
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
    const SettingsLock lock(path_, tryOnly ? std::chrono::milliseconds(0) : kLockPatience);
    const bool wasHeld = std::exchange(lockHeldElsewhere_, lock.busy());
    if (lock.busy()) {
        if (!wasHeld)
            log("UserDefaults: could not save " + path_.string() + ": " + SettingsLock::lockPath(path_).string()
                + " is held by another program; keeping the changes for the next write");
        return;
    }
    DefaultsValue::Dictionary held;
    decltype(unsaved_) carried;
    {
        std::lock_guard guard(valuesMutex_);
        held = values_;
        carried = unsaved_;
    }
    // This store's changes over what the file holds now; all this store
    // holds when the file cannot be read (and has been moved aside).
    std::string why;
    auto merged = readSettings(path_, why);
    if (merged) {
        for (const auto& [key, changes] : carried)
            for (const Pending& pending : changes)
                apply(*merged, key, pending.change);
    } else if (setAside(why, Moment::writing)) {
        merged = std::move(held);
    } else {
        return;
    }
    std::string error;
    if (!writeFileAtomically(path_, DefaultsJson::encode(*merged), error)) {
        log("UserDefaults: could not save " + path_.string() + ": " + error);
        return;
    }

    std::lock_guard guard(valuesMutex_);
    for (const auto& [key, changes] : carried) {
        const auto found = unsaved_.find(key);
        if (found == unsaved_.end())
            continue;
        const std::uint64_t last = changes.back().number;
        std::erase_if(found->second, [last](const Pending& pending) { return pending.number <= last; });
        if (found->second.empty())
            unsaved_.erase(found);
    }
    // A change made meanwhile on another thread applies to the file's value
    // as it does at its own write.
    for (const auto& [key, changes] : unsaved_)
        for (const Pending& pending : changes)
            apply(*merged, key, pending.change);
    values_ = std::move(*merged);
}

} // namespace zorv::platform
