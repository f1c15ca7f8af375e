#pragma once

// Two editors' changes of one settings file, the older written last: what
// happens when another program holds the settings lock while the first
// editor changes a setting, and the second changes it after the lock is
// free.

#include "support/HeldLock.h"
#include "support/SettingLanded.h"

#include "platform/defaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace zorv::test {

// How the first editor's change reaches the file after the second's.
enum class Landing {
    // The first editor's next write.
    nextWrite,
    // The first editor quits while the lock is held again, and a later
    // editor's first write applies the journal it left.
    journal,
};

inline const char* describe(Landing landing)
{
    return landing == Landing::nextWrite ? "by the first editor's next write" : "from the first editor's journal";
}

// The first change is made (by the editor whose settings are first) while
// another program holds the lock, so it waits; the second is made and
// written once the lock is free; then the first lands as landing says.
inline void writeOlderChangeLast(const std::filesystem::path& settings, platform::UserDefaults& first,
    const std::function<void()>& firstChange, const std::function<void()>& secondChange, Landing landing)
{
    {
        HeldLock lock(settings);
        ASSERT_TRUE(lock.held());
        firstChange();
    }
    secondChange();
    if (landing == Landing::nextWrite) {
        first.synchronize();
        first.waitUntilIdle();
        return;
    }
    {
        HeldLock lock(settings);
        ASSERT_TRUE(lock.held());
        first.synchronize();
        first.waitUntilIdle();
    }
    setAndLand(settings, "a later editor's change", true);
}

} // namespace zorv::test
