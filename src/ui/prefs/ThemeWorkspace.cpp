/*
 * Carries out the pane's folder and file actions through three stored functions, which desktop()
 * fills with the real desktop's. An empty function just skips its step, so a partly filled
 * workspace still works.
 */
#include "ui/prefs/ThemeWorkspace.h"

#include "settings/ThemeStore.h"
#include "ui/prefs/FileManagerReveal.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include <system_error>
#include <utility>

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
        [](const std::filesystem::path& file, NotShown notShown) {
            revealInFileManager(QDBusConnection::sessionBus(), file, std::move(notShown));
        },
    };
}

void ThemeWorkspace::showThemesFolder() const
{
    const std::optional<std::filesystem::path> folder = themesFolder ? themesFolder() : std::nullopt;
    if (!folder)
        return;
    // With an error code the call reports a failure instead of throwing; the folder is handed to
    // openFolder either way.
    std::error_code ignored;
    std::filesystem::create_directories(*folder, ignored);
    if (openFolder)
        openFolder(*folder);
}

void ThemeWorkspace::saveAsThemeFile(ThemeStore& themes,
                                     std::function<void(const std::filesystem::path& file)> notShown) const
{
    const std::optional<std::filesystem::path> file = themes.exportCurrent();
    if (!file || !revealFile)
        return;
    // The callback may run after this method has returned, so it holds its own copy of the path
    // and takes over notShown.
    revealFile(*file, [file = *file, notShown = std::move(notShown)] {
        if (notShown)
            notShown(file);
    });
}

} // namespace zorv::ui
