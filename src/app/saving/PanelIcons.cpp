#include "app/saving/PanelIcons.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

namespace zorv {

namespace {

// By the name alone: the database's other ways look at the file itself.
QMimeType typeByName(const QFileInfo& info)
{
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

} // namespace

PanelIcons& PanelIcons::shared()
{
    // Never destroyed: a model kept for the run may still ask it at the end.
    static auto* icons = new PanelIcons;
    return *icons;
}

void PanelIcons::install(QFileDialog& panel)
{
    panel.setIconProvider(&shared());
}

// The file info comes from the model's thread, which stat()ed the entry:
// whether it is a file or a folder is known without asking the disk again.
QIcon PanelIcons::icon(const QFileInfo& info) const
{
    if (!info.isFile())
        return QFileIconProvider::icon(info);
    return QIcon::fromTheme(typeByName(info).iconName(), QFileIconProvider::icon(QAbstractFileIconProvider::File));
}

QString PanelIcons::type(const QFileInfo& info) const
{
    if (!info.isFile())
        return QFileIconProvider::type(info);
    const QMimeType type = typeByName(info);
    return type.comment().isEmpty() ? type.name() : type.comment();
}

} // namespace zorv
