#pragma once

#include "settings/ThemeEntry.h"

#include <QString>

namespace zorv::ui {

// The line below a theme's name in the Theme pane: the file's name for a
// user's theme file, else where the theme comes from.
QString themeSubtitle(const ThemeEntry& entry);

} // namespace zorv::ui
