/*
 * Gives the settings their typed interface and finds where their file belongs, leaving storage,
 * locking and disk work to the DefaultsStore it shares. A typed reader hands the store a fallback
 * and a converter, which runs under the store's lock and returns a copy. Changes are passed on as
 * a value or as a DefaultsChange.
 */
#include "platform/defaults/UserDefaults.h"

#include "platform/defaults/DefaultsStore.h"
#include "platform/files/FileSystemDeadline.h"

#include <cstdlib>
#include <utility>

#include <pwd.h>
#include <unistd.h>

namespace zorv::platform {

namespace {

std::filesystem::path homeFolder()
{
    // An empty HOME counts as unset; it would otherwise make the settings path relative to the
    // working directory.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/tmp";
}

// Reads a value only when it is of kind T.
template <class T>
std::optional<T> ifKind(const DefaultsValue& value)
{
    if (const T* typed = value.get<T>())
        return *typed;
    return std::nullopt;
}

} // namespace

// The store must be owned by a shared_ptr from the start, because shared_from_this() works only on
// an object that has such an owner.
UserDefaults::UserDefaults(std::filesystem::path file)
    : store_(std::make_shared<DefaultsStore>(std::move(file)))
{
}

UserDefaults& UserDefaults::standard()
{
    return *sharedStandard();
}

std::shared_ptr<UserDefaults> UserDefaults::sharedStandard()
{
    // Initialised once, even with several threads arriving together. The path is fixed then, so a
    // later change of the environment affects standardPath() but not this object.
    static const std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(standardPath());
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

const std::filesystem::path& UserDefaults::path() const
{
    return store_->path();
}

// Returns a copy, since a reference into the store would be used after its lock is released.
std::optional<DefaultsValue> UserDefaults::object(std::string_view key) const
{
    return store_->read(key, std::optional<DefaultsValue>(), [](const DefaultsValue& v) { return v; });
}

std::optional<std::string> UserDefaults::string(std::string_view key) const
{
    return store_->read(key, std::optional<std::string>(), [](const DefaultsValue& v) { return v.textValue(); });
}

std::int64_t UserDefaults::integer(std::string_view key) const
{
    // The fallback's type sets the type read() returns: a plain 0 would make it int and cut off
    // larger values.
    return store_->read(key, std::int64_t {0}, [](const DefaultsValue& v) { return v.integerValue(); });
}

double UserDefaults::doubleValue(std::string_view key) const
{
    return store_->read(key, 0.0, [](const DefaultsValue& v) { return v.doubleValue(); });
}

bool UserDefaults::boolean(std::string_view key) const
{
    return store_->read(key, false, [](const DefaultsValue& v) { return v.boolValue(); });
}

std::optional<DefaultsValue::Bytes> UserDefaults::data(std::string_view key) const
{
    // No conversion here: a string stored under the key gives nothing, just as a missing key does.
    return store_->read(key, std::optional<DefaultsValue::Bytes>(), ifKind<DefaultsValue::Bytes>);
}

std::optional<DefaultsValue::Array> UserDefaults::array(std::string_view key) const
{
    return store_->read(key, std::optional<DefaultsValue::Array>(), ifKind<DefaultsValue::Array>);
}

std::optional<DefaultsValue::Dictionary> UserDefaults::dictionary(std::string_view key) const
{
    return store_->read(key, std::optional<DefaultsValue::Dictionary>(), ifKind<DefaultsValue::Dictionary>);
}

void UserDefaults::set(std::string_view key, DefaultsValue value)
{
    store_->set(key, std::move(value));
}

void UserDefaults::remove(std::string_view key)
{
    // Removal travels as a change like the others, so it can be applied to the file's contents as
    // well as to memory.
    store_->change(key, DefaultsChange::remove());
}

void UserDefaults::change(std::string_view key, DefaultsChange change)
{
    store_->change(key, std::move(change));
}

void UserDefaults::update(std::string_view key, Change compute)
{
    store_->change(key, DefaultsChange::computed(std::move(compute)));
}

std::optional<DefaultsValue> UserDefaults::latest(std::string_view key) const
{
    return store_->latest(key);
}

void UserDefaults::synchronize()
{
    store_->synchronize();
}

bool UserDefaults::flush()
{
    return store_->flush();
}

// The wait goes by the file's path alone and does not pass through the store, so none of the
// store's locks is held meanwhile.
void UserDefaults::waitUntilIdle()
{
    (void)idleWithin(path(), kUntilItAnswers);
}

std::uint64_t UserDefaults::lockWaits() const
{
    return store_->lockWaits();
}

} // namespace zorv::platform
