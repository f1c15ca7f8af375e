#include "ui/prefs/ThemeWorkspace.h"

#include "settings/ThemeStore.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include <system_error>

namespace zorv::ui {
namespace {

void openInFileManager(const std::filesystem::path& folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(folder.c_str())));
}

} // namespace

ThemeWorkspace ThemeWorkspace::desktop()
{
    return {
        [] { return ThemeStore::standardUserFolder(); },
        openInFileManager,
        [](const std::filesystem::path& file) { openInFileManager(file.parent_path()); },
    };
}

void ThemeWorkspace::showThemesFolder() const
{
    const std::optional<std::filesystem::path> folder = themesFolder ? themesFolder() : std::nullopt;
    if (!folder)
        return;
    std::error_code ignored;
    std::filesystem::create_directories(*folder, ignored);
    if (openFolder)
        openFolder(*folder);
}

void ThemeWorkspace::saveAsThemeFile(ThemeStore& themes) const
{
    const std::optional<std::filesystem::path> file = themes.exportCurrent();
    if (file && revealFile)
        revealFile(*file);
}

} // namespace zorv::ui
