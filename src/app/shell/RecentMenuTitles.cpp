#include "app/shell/RecentMenuTitles.h"

#include <QFile>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <cstddef>

namespace zorv::RecentMenuTitles {
namespace {

const QString separator = QStringLiteral(" — ");

QString decoded(const std::filesystem::path& part)
{
    return QFile::decodeName(part.string().c_str());
}

// The folders a file is in, outermost first, as the system spells them.
QStringList foldersOf(const std::filesystem::path& file)
{
    QStringList folders;
    for (const auto& part : file.parent_path().relative_path())
        folders << decoded(part);
    return folders;
}

// The last `count` of the folders; more than there are is the whole path
// from the root.
QString folderTail(const QStringList& folders, qsizetype count)
{
    if (count > folders.size())
        return QLatin1Char('/') + folders.join(QLatin1Char('/'));
    return folders.mid(folders.size() - count).join(QLatin1Char('/'));
}

// The fewest of a file's folders, counted from the file up, that tell it
// from the other files of its name.
QString distinctFolders(const QStringList& own, const std::vector<QStringList>& namesakes)
{
    qsizetype count = 1;
    const auto shared = [&](const QStringList& other) { return folderTail(other, count) == folderTail(own, count); };
    while (count <= own.size() && std::any_of(namesakes.begin(), namesakes.end(), shared))
        ++count;
    return folderTail(own, count);
}

} // namespace

QString Title::text() const
{
    return folder.isEmpty() ? name : name + separator + folder;
}

std::vector<Title> parts(const std::vector<std::filesystem::path>& files)
{
    std::vector<QString> names;
    std::vector<QStringList> folders;
    for (const auto& file : files) {
        names.push_back(decoded(file.filename()));
        folders.push_back(foldersOf(file));
    }
    std::vector<Title> titles;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::vector<QStringList> namesakes;
        for (std::size_t j = 0; j < files.size(); ++j)
            if (j != i && names[j] == names[i])
                namesakes.push_back(folders[j]);
        titles.push_back({names[i], namesakes.empty() ? QString() : distinctFolders(folders[i], namesakes)});
    }
    return titles;
}

std::vector<QString> titles(const std::vector<std::filesystem::path>& files)
{
    std::vector<QString> texts;
    for (const Title& title : parts(files))
        texts.push_back(title.text());
    return texts;
}

QString elided(const Title& title, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(title.text()) <= width)
        return title.text();
    if (title.folder.isEmpty())
        return metrics.elidedText(title.name, Qt::ElideMiddle, width);
    const QString named = title.name + separator;
    const int room = width - metrics.horizontalAdvance(named);
    // Kept readable: a folder left with less room than this gives up the
    // name's room too.
    const int leastFolder = metrics.horizontalAdvance(QStringLiteral("/a…z/"));
    if (room >= leastFolder)
        return named + metrics.elidedText(title.folder, Qt::ElideMiddle, room);
    return metrics.elidedText(title.text(), Qt::ElideMiddle, width);
}

} // namespace zorv::RecentMenuTitles
