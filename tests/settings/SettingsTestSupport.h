#pragma once

#include "settings/EditorCommand.h"
#include "settings/Shortcut.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/observation/NotificationCenter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ios>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// Readable failure messages.
inline void PrintTo(const Shortcut& shortcut, std::ostream* out)
{
    *out << "{\"" << shortcut.key << "\", 0x" << std::hex << shortcut.modifiers << std::dec << "}";
}

inline void PrintTo(EditorCommand command, std::ostream* out)
{
    *out << command.rawValue();
}

namespace test {

// Settings on a file of their own and a notification center of their own, so
// a test sees only what it wrote and what it posted.
class SettingsSandbox {
public:
    SettingsSandbox() : defaults_(std::make_unique<platform::UserDefaults>(path())) {}

    // The same folder in a child the test runs code in (ChildCalls.h).
    std::filesystem::path path() const { return dir_.path() / "defaults.json"; }
    platform::UserDefaults& defaults() { return *defaults_; }
    platform::NotificationCenter& notifications() { return notifications_; }

    // A fresh view of the file, as the next launch would read it: once every change this store made has landed, however long the
    // disk takes.
    std::unique_ptr<platform::UserDefaults> reread() const
    {
        EXPECT_TRUE(defaults_->flush()) << "the settings' changes did not land";
        return std::make_unique<platform::UserDefaults>(path());
    }

    void setBytes(std::string_view key, std::string_view text)
    {
        defaults_->set(key, platform::DefaultsValue::Bytes(text.begin(), text.end()));
        EXPECT_TRUE(defaults_->flush()) << "the settings' change did not land";
    }

    // The bytes stored under key as text, or "<none>".
    std::string bytesText(std::string_view key) const
    {
        const auto bytes = reread()->data(key);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
    }

private:
    TempFolder dir_;
    std::unique_ptr<platform::UserDefaults> defaults_;
    platform::NotificationCenter notifications_;
};

// Counts the posts of one notification and the objects they carried.
class PostCounter {
public:
    PostCounter(platform::NotificationCenter& center, std::string name)
        : observation_(center.observe(std::move(name), [this](const void* object) { objects.push_back(object); }))
    {
    }
    std::vector<const void*> objects;

private:
    platform::NotificationCenter::Observation observation_;
};

} // namespace test
} // namespace zorv
