#include "platform/UserDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/DefaultsJson.h"
#include "platform/Log.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::platform {

namespace {

// Settings are small; a file far beyond this is not ours to load.
constexpr std::size_t kMaxFileSize = 64u << 20;

// The whole file, or nothing and a reason. A missing file is an empty text.
std::optional<std::string> readSettingsFile(const std::filesystem::path& path, std::string& why)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) // no file, or not even its folder
            return std::string();
        why = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return std::nullopt;
    }
    // Read what is there, never what the size claims, up to the limit.
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        text.append(chunk, static_cast<std::size_t>(got));
        if (text.size() > kMaxFileSize) {
            why = "larger than 64 MiB";
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return text;
}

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

std::filesystem::path homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/tmp";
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
    const auto text = readSettingsFile(path_, why);
    if (!text) {
        setAside(why);
        return;
    }
    std::error_code ignored;
    if (text->empty() && !std::filesystem::exists(path_, ignored))
        return;
    if (auto loaded = DefaultsJson::decode(*text, &why))
        values_ = std::move(*loaded);
    else
        setAside(text->empty() ? "the file is empty" : why);
}

// Keeps a file we cannot read: it may hold the user's only copy of settings
// worth recovering by hand.
void UserDefaults::setAside(const std::string& why)
{
    const std::string base = path_.filename().string() + ".corrupt-" + utcTimestamp();
    std::string error;
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const auto aside = path_.parent_path() / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
        std::error_code ignored;
        if (std::filesystem::exists(aside, ignored))
            continue;
        if (!renameWithoutReplacing(path_, aside, error))
            break;
        log("UserDefaults: " + path_.string() + " could not be read (" + why + "); moved it to "
            + aside.string() + " and started with empty settings");
        return;
    }
    readOnly_ = true;
    log("UserDefaults: " + path_.string() + " could not be read (" + why + ") nor moved aside (" + error
        + "); using empty settings and leaving the file alone");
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

void UserDefaults::set(std::string_view key, DefaultsValue value)
{
    if (!nestingWithin(value, kMaxNesting)) {
        log("UserDefaults: not storing \"" + std::string(key) + "\": nested deeper than "
            + std::to_string(kMaxNesting) + " levels");
        return;
    }
    {
        std::lock_guard lock(valuesMutex_);
        values_.insert_or_assign(std::string(key), std::move(value));
    }
    save();
}

void UserDefaults::remove(std::string_view key)
{
    {
        std::lock_guard lock(valuesMutex_);
        if (const auto found = values_.find(key); found != values_.end())
            values_.erase(found);
    }
    save();
}

void UserDefaults::save()
{
    std::lock_guard saving(saveMutex_);
    std::string text;
    {
        std::lock_guard lock(valuesMutex_);
        text = DefaultsJson::encode(values_);
    }
    if (readOnly_) {
        log("UserDefaults: not saving over " + path_.string() + ", which could not be read");
        return;
    }
    std::error_code folderError;
    if (path_.has_parent_path())
        std::filesystem::create_directories(path_.parent_path(), folderError);
    std::string error;
    if (folderError)
        error = "cannot create " + path_.parent_path().string() + ": " + folderError.message();
    else if (writeFileAtomically(path_, text, error))
        return;
    log("UserDefaults: could not save " + path_.string() + ": " + error);
}

} // namespace zorv::platform
