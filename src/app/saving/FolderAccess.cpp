#include "app/saving/FolderAccess.h"

#include "app/saving/FolderBookmarks.h"
#include "app/saving/PanelIcons.h"
#include "app/saving/PanelModelRelease.h"
#include "app/saving/SaveAlerts.h"
#include "app/saving/SavePanelFields.h"
#include "platform/files/LookWithin.h"
#include "platform/system/Beep.h"
#include "settings/Preferences.h"

#include <QFileDialog>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace zorv {

int FolderAccess::folderWriteError(const std::filesystem::path& folder)
{
    // Effective rights: plain access() judges root by its permitted
    // capabilities, which may allow what its writes will be refused.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

std::optional<int> FolderAccess::refusalWithin(const FolderBookmarks& bookmarks) const
{
    // The grants that cover the target are its folder or above it, on its
    // disk or one that holds it. They are started before writeError looks,
    // as a sandbox shows the target only once they are.
    const auto granted = platform::lookWithin<std::vector<std::string>>(target,
        [folders = bookmarks.covering(target)] { return FolderBookmarks::resolving(folders); });
    if (!granted)
        return std::nullopt;
    FolderBookmarks::start(*granted);
    return platform::lookWithin<int>(target, [target = target, writeError = writeError] { return writeError(target); });
}

bool FolderAccess::withAccess(const std::function<void()>& action) const
{
    FolderBookmarks bookmarks(defaults ? *defaults : Preferences::defaults());
    const std::optional<int> refusal = refusalWithin(bookmarks);
    if (!refusal) {
        SaveAlerts::presentRefusedForDiskNotAnswering(window, target, run);
        return false;
    }
    if (*refusal == 0) {
        action();
        return true;
    }
    // Only a folder this process cannot see (missing, or hidden by a
    // sandbox) can be granted by picking it; any other refusal is the
    // file system's answer, which no pick changes.
    if (*refusal != ENOENT && *refusal != ENOTDIR) {
        SaveAlerts::presentWriteError(window,
            "The folder “" + target.string() + "” cannot be written: " + std::generic_category().message(*refusal) + ".",
            run);
        return false;
    }

    QFileDialog panel(window);
    const PanelModelRelease modelRelease(panel);
    panel.setOption(QFileDialog::DontUseNativeDialog);
    PanelIcons::install(panel);
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    // Read-only: the panel offers no new folder.
    panel.setOption(QFileDialog::ReadOnly);
    panel.setDirectory(QString::fromStdString(target.string()));
    panel.setLabelText(QFileDialog::Accept, QStringLiteral("Allow"));
    SavePanelFields::setMessage(panel, QString::fromStdString(message));
    if (run(panel) != QDialog::Accepted)
        return false;
    const QStringList chosen = panel.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;

    bookmarks.remember(std::filesystem::path(chosen.first().toStdString()));
    const std::optional<int> granted = refusalWithin(bookmarks);
    if (!granted) {
        SaveAlerts::presentRefusedForDiskNotAnswering(window, target, run);
        return false;
    }
    if (*granted != 0) {
        platform::beep();
        return false;
    }
    action();
    return true;
}

} // namespace zorv
