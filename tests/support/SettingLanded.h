#pragma once

// A change another editor makes to a settings file, landed there before
// the test goes on: a store's write may outlive its patience on a busy
// machine, and the change then lands only later.

#include "platform/defaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <utility>

namespace zorv::test {

inline void setAndLand(const std::filesystem::path& settings, std::string_view key, platform::DefaultsValue value)
{
    platform::UserDefaults other(settings);
    other.set(key, std::move(value));
    EXPECT_TRUE(other.flush()) << "another editor's change of \"" << key << "\" did not land";
}

} // namespace zorv::test
