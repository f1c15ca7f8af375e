#pragma once

#include "app/document/DialogRunner.h"

#include <filesystem>
#include <functional>
#include <string>

class QWidget;

namespace zorv {

namespace platform {
class UserDefaults;
} // namespace platform

// Writing in a folder the user may have to grant first: stored grants
// ("folder_bookmarks") that cover it are started; when the folder is still
// not writable the user is asked to pick it (or an ancestor) in a panel.
struct FolderAccess {
    // The folder to write in.
    std::filesystem::path target;
    // The window the panel belongs to.
    QWidget* window = nullptr;
    // Why the panel asks.
    std::string message;
    platform::UserDefaults* defaults = nullptr;
    DialogRunner run = runDialogModally;
    // Whether the system lets this process write in a folder.
    std::function<bool(const std::filesystem::path&)> isWritable = isWritableFolder;

    // Runs `action` once the target is writable: at once, or after the user
    // picked a folder with "Allow" (which is remembered even when it does
    // not cover the target; then the system beeps and nothing runs).
    // Answers whether the action ran.
    bool withAccess(const std::function<void()>& action) const;

    static bool isWritableFolder(const std::filesystem::path& folder);
};

} // namespace zorv
