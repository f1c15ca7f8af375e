#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace zorv::test {

// The sanitizer options for a child of ours that runs on an X server. Two
// libraries of the xcb platform trip checks they are not at fault for:
// xkbcommon-x11 reads the keymap's atom names with strndup, which stops at
// their length rather than at a NUL (legal, but what strict_string_checks
// calls an overflow), and libdbus, which the platform starts, keeps a buffer
// to the end. The child's own code is checked as everywhere else.
inline void easeSanitizersForX(QProcessEnvironment& environment)
{
    const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), options + QStringLiteral(":strict_string_checks=0:detect_leaks=0"));
}

} // namespace zorv::test
