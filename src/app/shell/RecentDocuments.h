#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

namespace zorv {

namespace platform {
class UserDefaults;
} // namespace platform

// The files opened lately, newest first, kept in the user defaults for the
// File menu's Open Recent submenu. Main thread only.
class RecentDocuments final {
public:
    static constexpr std::string_view defaultsKey = "recent_documents";
    static constexpr std::size_t maxCount = 10;

    explicit RecentDocuments(platform::UserDefaults& defaults);

    // Newest first; entries that are not texts are skipped.
    std::vector<std::filesystem::path> files() const;
    // Puts the file first (once), keeping at most maxCount.
    void note(const std::filesystem::path& file);
    void clear();

private:
    platform::UserDefaults& defaults_;
};

} // namespace zorv
