#include "app/saving/PanelStart.h"

#include "app/saving/SaveAlerts.h"
#include "platform/files/FileSystemDeadline.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QUrl>

#include <system_error>

namespace zorv {

namespace {

// Qt's settings of its file panels: a group of their own, and a key of an
// older form.
const QString qtPanelsGroup = QStringLiteral("FileDialog");
const QString qtPanelsOlderKey = QStringLiteral("Qt/filedialog");

bool answers(const std::filesystem::path& folder)
{
    return platform::finishedWithin(folder, [folder] {
        std::error_code ignored;
        (void)std::filesystem::is_directory(folder, ignored);
    });
}

} // namespace

PanelStart PanelStart::in(const std::optional<std::filesystem::path>& wanted)
{
    // A panel being made first goes to the folder Qt's panels showed last,
    // whatever folder it is given, as it takes up their settings. Where that
    // folder does not answer, those settings go (the panels' sizes and
    // history with them), so that it goes only where it is sent. A second
    // look at a folder whose first is still held answers at once.
    if (const auto last = lastShown(); last && !answers(*last)) {
        QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
        settings.remove(qtPanelsGroup);
        settings.remove(qtPanelsOlderKey);
    }
    if (!wanted)
        return {QDir::homePath(), {}};
    if (answers(*wanted))
        return {QFile::decodeName(wanted->c_str()), {}};
    return {QDir::homePath(), SaveAlerts::diskNotAnsweringText(*wanted)};
}

std::optional<std::filesystem::path> PanelStart::lastShown()
{
    // Qt's file panels keep it in their settings group as they close.
    const QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    const QUrl last = settings.value(qtPanelsGroup + QStringLiteral("/lastVisited")).toUrl();
    if (!last.isLocalFile() || last.toLocalFile().isEmpty())
        return std::nullopt;
    return std::filesystem::path(QFile::encodeName(last.toLocalFile()).toStdString());
}

} // namespace zorv
