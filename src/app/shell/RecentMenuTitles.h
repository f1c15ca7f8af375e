#pragma once

#include <QString>

class QFontMetrics;

#include <filesystem>
#include <vector>

// The texts of the Open Recent items. Each item shows its file's name as the
// system spells it. Names the list holds more than once are followed by
// " — " and the file's folder ("take.wav — a"); where the folders' names are
// the same too, by as many folders above as tell the file from the others of
// its name ("take.wav — x/a"), and by the whole folder path from the root
// where nothing shorter does ("take.wav — /a"). The Window menu names its
// windows the same way.
namespace zorv::RecentMenuTitles {

// An item's text in its two parts.
struct Title {
    QString name;
    // Empty where the name is the only one of its kind.
    QString folder;

    QString text() const;
};

// One title for each of `files` (absolute paths, each once), in their order.
std::vector<Title> parts(const std::vector<std::filesystem::path>& files);
// Their texts.
std::vector<QString> titles(const std::vector<std::filesystem::path>& files);

// The text of `title` in at most `width` pixels of `metrics`: a folder too
// long for it loses its middle first (a long path keeps its first folders
// and the ones nearest the file), then a name too long for it alone.
QString elided(const Title& title, const QFontMetrics& metrics, int width);

} // namespace zorv::RecentMenuTitles
