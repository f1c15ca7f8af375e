#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

namespace zorv {

namespace platform {
class UserDefaults;
} // namespace platform

// The files opened or saved as lately, newest first, each once, at most
// maxCount, kept by absolute path in the user defaults for the File menu's
// Open Recent submenu: as text, or as bytes when the path is not UTF-8.
// Main thread only, but for note, which the end's watch also calls while
// the main thread is held (RunEnd): the store guards itself.
class RecentDocuments final {
public:
    static constexpr std::string_view defaultsKey = "recent_documents";
    static constexpr std::size_t maxCount = 10;

    explicit RecentDocuments(platform::UserDefaults& defaults);

    // Newest first. Entries that are neither texts nor bytes are skipped,
    // and so are relative paths (a person may edit the settings file by
    // hand): the folder they were relative to is not known, so they are
    // dropped rather than guessed.
    std::vector<std::filesystem::path> files() const;
    // Puts the file (made absolute) first, once, keeping at most maxCount,
    // in the list as the settings file holds it when written: what another
    // editor noted or cleared meanwhile stays so, and a file it noted after
    // this stays before it (each file's newest change wins).
    void note(const std::filesystem::path& file);
    // Removes the files the list holds now; one that another editor adds
    // or notes again later stays, even when this change is written after it.
    void clear();

private:
    platform::UserDefaults& defaults_;
};

} // namespace zorv
