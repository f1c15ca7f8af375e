/*
 * Chooses the line under a theme's name by the kind of its source.
 */
#include "ui/prefs/ThemeEntryText.h"

#include <QFile>

namespace zorv::ui {

QString themeSubtitle(const ThemeEntry& entry)
{
    switch (entry.source.kind) {
    case ThemeEntry::Source::Kind::user:
        return QFile::decodeName(entry.source.location.filename().c_str());
    case ThemeEntry::Source::Kind::automatic:
        return QStringLiteral("Dark or Light, following the system");
    case ThemeEntry::Source::Kind::bundled:
        return QStringLiteral("Factory theme");
    }
    // Only a value outside the three kinds gets here; it yields a null string.
    return {};
}

} // namespace zorv::ui
