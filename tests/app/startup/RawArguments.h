#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace zorv::test {

// Starts a program with arguments given as bytes. QProcess takes its
// arguments as text, so a name that is not UTF-8 would reach the program
// changed; /bin/sh passes each one on written as printf's octal escapes.
inline void startWithRawArguments(QProcess& process, const QString& program, const std::vector<std::string>& arguments)
{
    QString script = QStringLiteral("exec \"$0\"");
    for (const std::string& argument : arguments) {
        script += QStringLiteral(" \"$(printf '");
        for (const unsigned char byte : argument)
            script += QString::asprintf("\\%03o", unsigned(byte));
        script += QStringLiteral("')\"");
    }
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, program});
}

} // namespace zorv::test
