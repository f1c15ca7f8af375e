#pragma once

#include <QIcon>
#include <QString>

namespace zorv::ApplicationIdentity {

// The reverse-DNS id the installed desktop entry and icon are named after.
QString id();

// "<version>d", the version being the application's (set from the build),
// as the About panel and --version show it.
QString versionText();

// The application's icon: the installed one of the icon theme when there is
// one, else the copy built into the program.
QIcon icon();

// Names the desktop entry the running application belongs to (so a desktop
// groups its windows under the installed entry) and gives every window the
// application's icon.
void apply();

} // namespace zorv::ApplicationIdentity
