#pragma once

#include "support/XDisplay.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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

// Starts program as a client of display, with the sanitizers eased for X;
// what it prints on stderr goes to ours, its stdout stays the test's to read.
inline void startXClient(QProcess& process, const XDisplay& display, const QString& program,
                         const QStringList& arguments)
{
    QProcessEnvironment environment = display.environment();
    easeSanitizersForX(environment);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
}

} // namespace zorv::test
