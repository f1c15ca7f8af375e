#pragma once

#include "ui/kit/DialogRunner.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace zorv {

class FolderBookmarks;

namespace platform {
class UserDefaults;
} // namespace platform

// Writing in a folder the user may have to grant first: stored grants
// ("folder_bookmarks") that cover it are started; when the folder is still
// out of sight the user is asked to pick it (or an ancestor) in a panel. A
// folder that is there but refuses writing is reported in an alert.
struct FolderAccess {
    // The folder to write in.
    std::filesystem::path target;
    // The window the panel belongs to.
    QWidget* window = nullptr;
    // Why the panel asks.
    std::string message;
    platform::UserDefaults* defaults = nullptr;
    DialogRunner run = runDialogModally;
    // Why the system does not let this process write in a folder: 0 when
    // it does, else the error number of the refusal.
    std::function<int(const std::filesystem::path&)> writeError = folderWriteError;

    // Runs `action` once the target is writable: at once, or, when the
    // target cannot be seen, after the user picked a folder with "Allow"
    // (which is remembered even when it does not cover the target; then the
    // system beeps and nothing runs). A target refusing writes for another
    // reason (permissions, a read-only file system) gets an alert naming it
    // and the reason instead of the panel, and so does one whose disk does
    // not answer within the file system's patience (the target, the grants
    // covering it and writeError are looked at off the main thread, the
    // windows answering meanwhile). Answers whether the action ran.
    bool withAccess(const std::function<void()>& action) const;

    // The refusal the file system gives this process's writes in the
    // folder, as writing would meet it (root without the capability to
    // override permissions is refused too); 0 when writing is allowed.
    static int folderWriteError(const std::filesystem::path& folder);

private:
    // Starts the grants covering the target and answers writeError for it,
    // both asked within the file system's patience; nothing when its disk
    // did not answer.
    std::optional<int> refusalWithin(const FolderBookmarks& bookmarks) const;
};

} // namespace zorv
