#include "app/shell/EditorViewFactory.h"
#include "app/shell/PanelViewFactory.h"
#include "app/shell/PreferencesWindowAdapter.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/EditorRun.h"
#include "app/startup/ApplicationIdentity.h"
#include "app/startup/CommandLine.h"
#include "app/startup/Launch.h"
#include "app/startup/UnplannedEnd.h"
#include "platform/observation/NotificationCenter.h"
#include "platform/system/Log.h"
#include "settings/ThemeStore.h"

#include <QApplication>

#include <clocale>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    // Before any thread is made (Qt's, the worker pool's, the sound
    // server's), so that none of them takes SIGTERM, SIGINT or SIGHUP, and
    // before anything that may touch a disk (docs/ARCHITECTURE.md, "Ending a
    // run").
    zorv::UnplannedEnd::takeEndingSignalsOnTheirOwnThread();
    // A write past a file-size limit fails instead of ending the run
    // (docs/ARCHITECTURE.md, "File safety").
    zorv::UnplannedEnd::neverEndAtTheFileSizeLimit();
    QApplication::setApplicationName(QStringLiteral("Zorv Audio Editor"));
    QApplication::setApplicationVersion(QStringLiteral(ZORV_VERSION));
    const zorv::CommandLine commandLine = zorv::CommandLine::read(zorv::Launch::argumentsOf(argc, argv));
    if (const std::optional<int> status = zorv::Launch::answerBeforeQt(commandLine))
        return *status;
    // Qt takes its options out of all it is given, "--" and the names after it
    // included, so it is given the program's name and its own options only; it
    // keeps them for the whole run.
    std::vector<char*> forQt(argv, argv + (argc > 0 ? 1 : 0));
    forQt.insert(forQt.end(), commandLine.qtOptions.begin(), commandLine.qtOptions.end());
    int qtCount = int(forQt.size());
    forQt.push_back(nullptr);
    QApplication app(qtCount, forQt.data());
    // A signal that ends the run, come while the application object was made
    // (held, perhaps, by the person's Qt settings on a disk slow to answer),
    // ends the start here.
    if (const int signal = zorv::UnplannedEnd::signalTaken())
        return 128 + signal;
    zorv::ApplicationIdentity::apply();
    // Number texts are locale-free; Qt sets the C locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
    // Closing the last window brings back the drop window; the application
    // ends through Quit or by closing the drop window.
    QApplication::setQuitOnLastWindowClosed(false);

    // An option of Qt's that this platform leaves in argv (an X11 one elsewhere).
    if (qtCount > 1) {
        zorv::platform::log(zorv::CommandLine::unknownOptionMessage(forQt[1]));
        return 2;
    }
    // A later start hands its files over and ends before it makes anything
    // of its own (docs/ARCHITECTURE.md, "One editor per session").
    zorv::Launch::Role role = zorv::Launch::takeRole(commandLine.files, commandLine.display);
    if (role.endWith)
        return *role.endWith;

    zorv::ThemeStore& themes = zorv::ThemeStore::createShared();
    zorv::AppDelegate::Options options;
    zorv::platform::NotificationCenter& notifications = zorv::platform::NotificationCenter::shared();
    options.editorFactory = zorv::editorViewFactory(themes, notifications);
    options.loopPanelFactory = zorv::loopPanelViewFactory(themes, notifications);
    options.eqPanelFactory = zorv::eqPanelViewFactory(themes, notifications);
    options.preferencesFactory = zorv::preferencesWindowFactory();
    // The delegate lives for the whole run, which ends as told in
    // docs/ARCHITECTURE.md, "Ending a run".
    zorv::EditorRun run(role, std::move(options));
    return run.exec(commandLine.files);
}
