#include "app/document/EditorViewFactory.h"
#include "app/document/PanelViewFactory.h"
#include "app/document/PreferencesWindowAdapter.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationIdentity.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "settings/ThemeStore.h"

#include <QApplication>
#include <QFile>
#include <QStringList>

#include <clocale>
#include <filesystem>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorv Audio Editor"));
    QApplication::setApplicationVersion(QStringLiteral(ZORV_VERSION));
    zorv::ApplicationIdentity::apply();
    // Number texts are locale-free; Qt sets the C locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
    // Closing the last window brings back the drop window; the application
    // ends through Quit or by closing the drop window.
    QApplication::setQuitOnLastWindowClosed(false);

    zorv::ThemeStore& themes = zorv::ThemeStore::createShared();
    zorv::AppDelegate::Options options;
    zorv::platform::NotificationCenter& notifications = zorv::platform::NotificationCenter::shared();
    options.editorFactory = zorv::editorViewFactory(themes, notifications);
    options.loopPanelFactory = zorv::loopPanelViewFactory(themes, notifications);
    options.eqPanelFactory = zorv::eqPanelViewFactory(themes, notifications);
    options.preferencesFactory = zorv::preferencesWindowFactory();
    // The delegate lives for the whole run.
    zorv::AppDelegate delegate(std::move(options));

    std::vector<std::filesystem::path> files;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        files.emplace_back(QFile::encodeName(arguments[i]).toStdString());
    delegate.finishLaunching(files);
    const int status = app.exec();
    // Background work (a file being read, a loop search) may still be running
    // and about to post its result; it must end before the documents and the
    // application object go.
    zorv::platform::waitForBackgroundWork();
    return status;
}
