// A stand-in for the editor around its instance channel, for the channel's
// tests, which start it as a process of its own:
//
//   zorv_instance_channel_probe [--wait] [--patience MS] FOLDER NAME [FILE…]
//
// It starts the channel NAME in FOLDER with the files and prints the outcome
// on a line of its own: "serving", "handed-off", "unanswered", "refused" or
// "alone", "incomplete" or "none-named". Serving, it then prints the files of each later
// start as a line of JSON (an array of each path's bytes in base64) and runs
// until its standard input ends (then it ends as an editor does, its channel
// closed) or it is killed; otherwise it ends, with status 0 when its files were
// handed over. FILEs are taken byte for byte from argv. With --wait it first prints
// "ready" and waits for a byte on its standard input, so that several probes
// can be let go at the same moment.
#include "app/startup/InstanceChannel.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

namespace {

const char* outcomeName(zorv::InstanceChannel::Outcome outcome)
{
    using Outcome = zorv::InstanceChannel::Outcome;
    switch (outcome) {
    case Outcome::serving:
        return "serving";
    case Outcome::handedOff:
        return "handed-off";
    case Outcome::unanswered:
        return "unanswered";
    case Outcome::refused:
        return "refused";
    case Outcome::alone:
        return "alone";
    case Outcome::incomplete:
        return "incomplete";
    case Outcome::noneNamed:
        return "none-named";
    }
    return "?";
}

void printLine(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    bool wait = false;
    std::chrono::milliseconds patience = zorv::platform::kInstanceChannelPatience;
    while (!arguments.isEmpty() && arguments.front().startsWith(QStringLiteral("--"))) {
        const QString option = arguments.takeFirst();
        if (option == QStringLiteral("--wait"))
            wait = true;
        else if (option == QStringLiteral("--patience") && !arguments.isEmpty())
            patience = std::chrono::milliseconds(arguments.takeFirst().toInt());
        else
            return 2;
    }
    if (arguments.size() < 2)
        return 2;
    // The files are the last arguments; their bytes stay as given.
    std::vector<std::filesystem::path> files;
    for (int i = argc - int(arguments.size()) + 2; i < argc; ++i)
        files.emplace_back(argv[i]);

    if (wait) {
        printLine("ready");
        char go = 0;
        if (::read(STDIN_FILENO, &go, 1) != 1)
            return 2;
    }
    zorv::InstanceChannel channel(QFile::encodeName(arguments[0]).toStdString(), arguments[1].toStdString());
    const zorv::InstanceChannel::Outcome outcome = channel.start(files, patience);
    printLine(outcomeName(outcome));
    if (outcome != zorv::InstanceChannel::Outcome::serving)
        return outcome == zorv::InstanceChannel::Outcome::handedOff ? 0 : 1;
    channel.onRequest = [](const std::vector<std::filesystem::path>& later) {
        QJsonArray paths;
        for (const std::filesystem::path& file : later)
            paths.append(QString::fromLatin1(QByteArray::fromStdString(file.native()).toBase64()));
        printLine(QJsonDocument(paths).toJson(QJsonDocument::Compact));
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}
