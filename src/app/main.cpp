#include "app/shell/EditorViewFactory.h"
#include "app/shell/PanelViewFactory.h"
#include "app/shell/PreferencesWindowAdapter.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/EditorRun.h"
#include "app/startup/CommandLine.h"
#include "app/startup/Launch.h"
#include "app/startup/UnplannedEnd.h"
#include "platform/observation/NotificationCenter.h"
#include "platform/system/Log.h"
#include "settings/ThemeStore.h"

#include <QApplication>

#include <filesystem>
#include <optional>
#include <vector>

namespace {

// The editor's windows with their contents, made once this start is the
// session's editor.
zorv::AppDelegate::Options editorOptions()
{
    zorv::ThemeStore& themes = zorv::ThemeStore::createShared();
    zorv::AppDelegate::Options options;
    zorv::platform::NotificationCenter& notifications = zorv::platform::NotificationCenter::shared();
    options.editorFactory = zorv::editorViewFactory(themes, notifications);
    options.loopPanelFactory = zorv::loopPanelViewFactory(themes, notifications);
    options.eqPanelFactory = zorv::eqPanelViewFactory(themes, notifications);
    options.preferencesFactory = zorv::preferencesWindowFactory();
    return options;
}

} // namespace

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
    // An option of Qt's that this platform leaves in argv (an X11 one elsewhere).
    if (qtCount > 1) {
        zorv::platform::log(zorv::CommandLine::unknownOptionMessage(forQt[1]));
        return 2;
    }
    return zorv::EditorRun::start(commandLine.files, commandLine.display, editorOptions,
        [&files = commandLine.files](zorv::EditorRun& run) { return run.exec(files); });
}
