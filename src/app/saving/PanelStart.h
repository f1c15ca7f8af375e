#pragma once

#include <QString>

#include <filesystem>
#include <optional>

namespace zorv {

// Where a file panel starts. A panel lists its folder on the main thread, so
// it never starts in a folder whose disk does not answer (docs/ARCHITECTURE.md,
// "Another program's changes"); and it is always given its folder, since
// Qt's own start, the folder a panel showed last, may be on such a disk.
// Asked just before the panel is made.
struct PanelStart {
    QString folder;
    // What the panel tells in its message: that the disk of the folder it
    // was to start in does not answer. Empty otherwise.
    QString message;

    // `wanted` where its disk answers within the file system's patience,
    // else the home folder, telling why; the home folder without one. Where
    // the folder the panels showed last does not answer, Qt's settings of
    // its panels are dropped, since a panel made goes there first.
    static PanelStart in(const std::optional<std::filesystem::path>& wanted);
    // The folder Qt's panels showed last, as the application's panels leave
    // it in Qt's settings once they close; nothing before any did.
    static std::optional<std::filesystem::path> lastShown();
};

} // namespace zorv
