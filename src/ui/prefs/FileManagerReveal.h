#pragma once

#include <QDBusConnection>

#include <filesystem>
#include <functional>

namespace zorv::ui {

// Asks the desktop's file manager on `bus` to show `file` selected in its
// folder (the freedesktop FileManager1 interface, which the common file
// managers serve). Where none answers (no bus, no file manager that serves
// it, an error or no reply in time), `notShown` runs, from the event loop or
// at once; it never runs when the file manager took the request.
void revealInFileManager(QDBusConnection bus, const std::filesystem::path& file, std::function<void()> notShown);

} // namespace zorv::ui
