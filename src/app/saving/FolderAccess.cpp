#include "app/saving/FolderAccess.h"

#include "app/saving/FolderBookmarks.h"
#include "app/saving/SavePanelFields.h"
#include "platform/Beep.h"
#include "settings/Preferences.h"

#include <QFileDialog>

#include <unistd.h>

namespace zorv {

bool FolderAccess::isWritableFolder(const std::filesystem::path& folder)
{
    return ::access(folder.c_str(), W_OK) == 0;
}

bool FolderAccess::withAccess(const std::function<void()>& action) const
{
    FolderBookmarks bookmarks(defaults ? *defaults : Preferences::defaults());
    bookmarks.startCovering(target);
    if (isWritable(target)) {
        action();
        return true;
    }

    QFileDialog panel(window);
    panel.setOption(QFileDialog::DontUseNativeDialog);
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
    bookmarks.startCovering(target);
    if (!isWritable(target)) {
        platform::beep();
        return false;
    }
    action();
    return true;
}

} // namespace zorv
