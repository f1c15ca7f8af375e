#pragma once

#include "platform/DefaultsValue.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::platform {

// The user's settings: a typed key-value store kept in one JSON file (its
// form is described in DefaultsJson.h).
//
// Reads come from memory. Every change is written to the file at once and
// atomically (temporary file, flush, rename), so the file is always either the
// old or the new settings. A write that fails keeps the change in memory and
// logs one line; nothing throws. A file that cannot be read as a JSON object
// is moved aside to "<name>.corrupt-<UTC time>", never deleted, and the store
// starts empty.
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
    // file stays readable.
    void set(std::string_view key, DefaultsValue value);
    // Removes the key (if present) and writes the file.
    void remove(std::string_view key);

    static constexpr int kMaxNesting = 256;

private:
    void load();
    void setAside(const std::string& why);
    void save();
    template <class Result, class Read>
    Result read(std::string_view key, Result missing, Read&& convert) const;

    const std::filesystem::path path_;
    mutable std::mutex valuesMutex_;
    DefaultsValue::Dictionary values_;
    // Held across a whole write, so writes reach the file in the order of
    // the changes they carry.
    std::mutex saveMutex_;
    // Set when a file that could not be read could not be moved aside either:
    // it is then left alone rather than replaced.
    bool readOnly_ = false;
};

} // namespace zorv::platform
