#pragma once

#include <QString>

#include <filesystem>
#include <vector>

// The texts of the Open Recent items. Each item shows its file's name as the
// system spells it. Names the list holds more than once are followed by
// " — " and the file's folder ("take.wav — a"); where the folders' names are
// the same too, by as many folders above as tell the file from the others of
// its name ("take.wav — x/a"), and by the whole folder path from the root
// where nothing shorter does ("take.wav — /a").
namespace zorv::RecentMenuTitles {

// One text for each of `files` (absolute paths, each once), in their order.
std::vector<QString> titles(const std::vector<std::filesystem::path>& files);

} // namespace zorv::RecentMenuTitles
