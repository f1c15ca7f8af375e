#include "app/document/EditorViewFactory.h"
#include "app/document/PanelViewFactory.h"
#include "app/document/PreferencesWindowAdapter.h"
#include "app/shell/AboutDialog.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationIdentity.h"
#include "app/shell/CommandLine.h"
#include "app/shell/InstanceChannel.h"
#include "app/shell/UnplannedEnd.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/observation/NotificationCenter.h"
#include "platform/system/Log.h"
#include "platform/threads/Dispatch.h"
#include "settings/ThemeStore.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// The session's editor: this process, which then takes later starts' files
// through the returned channel (none when it runs on its own), or another
// one, which took this start's files (or failed to), and this start ends
// with the status given.
struct Role {
    std::unique_ptr<zorv::InstanceChannel> channel;
    std::optional<int> endWith;
};

Role takeRole(const std::vector<std::filesystem::path>& files, const std::optional<std::string>& display)
{
    const std::string name = zorv::InstanceChannel::sessionName(display);
    const std::optional<std::filesystem::path> folder = zorv::InstanceChannel::privateFolder(name);
    if (!folder)
        return {};
    auto channel = std::make_unique<zorv::InstanceChannel>(*folder, name);
    switch (channel->start(files)) {
    case zorv::InstanceChannel::Outcome::serving:
        return {std::move(channel), std::nullopt};
    case zorv::InstanceChannel::Outcome::alone:
        return {};
    case zorv::InstanceChannel::Outcome::handedOff:
        return {nullptr, 0};
    case zorv::InstanceChannel::Outcome::unanswered:
    case zorv::InstanceChannel::Outcome::refused:
    case zorv::InstanceChannel::Outcome::incomplete:
    case zorv::InstanceChannel::Outcome::noneNamed:
        break;
    }
    return {nullptr, 1};
}

// The arguments after the program's name.
std::span<char* const> argumentsOf(int argc, char** argv)
{
    return argc > 0 ? std::span<char* const>(argv + 1, std::size_t(argc - 1)) : std::span<char* const>();
}

// --help, --version and a mistake, answered before the application object is
// made, which needs a display (without one Qt ends the process before main
// could say anything).
std::optional<int> answerBeforeQt(const zorv::CommandLine& line)
{
    switch (line.action) {
    case zorv::CommandLine::Action::usage:
        std::fputs(zorv::CommandLine::usage().c_str(), stdout);
        return 0;
    case zorv::CommandLine::Action::version:
        std::printf("Zorv Audio Editor %s\n", zorv::AboutDialog::versionText().toUtf8().constData());
        return 0;
    case zorv::CommandLine::Action::mistake:
    case zorv::CommandLine::Action::missingValue:
        zorv::platform::log(line.mistakeMessage());
        return 2;
    case zorv::CommandLine::Action::open:
        break;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication::setApplicationName(QStringLiteral("Zorv Audio Editor"));
    QApplication::setApplicationVersion(QStringLiteral(ZORV_VERSION));
    const zorv::CommandLine commandLine = zorv::CommandLine::read(argumentsOf(argc, argv));
    if (const std::optional<int> status = answerBeforeQt(commandLine))
        return *status;
    // Qt takes its options out of all it is given, "--" and the names after it
    // included, so it is given the program's name and its own options only; it
    // keeps them for the whole run.
    std::vector<char*> forQt(argv, argv + (argc > 0 ? 1 : 0));
    forQt.insert(forQt.end(), commandLine.qtOptions.begin(), commandLine.qtOptions.end());
    int qtCount = int(forQt.size());
    forQt.push_back(nullptr);
    QApplication app(qtCount, forQt.data());
    zorv::ApplicationIdentity::apply();
    // Number texts are locale-free; Qt sets the C locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
    // Closing the last window brings back the drop window; the application
    // ends through Quit or by closing the drop window.
    QApplication::setQuitOnLastWindowClosed(false);
    // SIGTERM ends the run as Quit does, settings kept.
    zorv::UnplannedEnd::endLoopOnTerminate();

    // An option of Qt's that this platform leaves in argv (an X11 one elsewhere).
    if (qtCount > 1) {
        zorv::platform::log(zorv::CommandLine::unknownOptionMessage(forQt[1]));
        return 2;
    }
    // One editor per desktop session: a later start hands its files over and
    // ends before it makes anything of its own.
    Role role = takeRole(commandLine.files, commandLine.display);
    if (role.endWith)
        return *role.endWith;

    zorv::ThemeStore& themes = zorv::ThemeStore::createShared();
    zorv::AppDelegate::Options options;
    zorv::platform::NotificationCenter& notifications = zorv::platform::NotificationCenter::shared();
    options.editorFactory = zorv::editorViewFactory(themes, notifications);
    options.loopPanelFactory = zorv::loopPanelViewFactory(themes, notifications);
    options.eqPanelFactory = zorv::eqPanelViewFactory(themes, notifications);
    options.preferencesFactory = zorv::preferencesWindowFactory();
    if (role.channel) {
        options.stopTakingRequests = [&role] { role.channel->stopServing(); };
        options.resumeTakingRequests = [&role] { (void)role.channel->resumeServing(); };
    }
    // The delegate lives for the whole run.
    zorv::AppDelegate delegate(std::move(options));
    if (role.channel)
        role.channel->onRequest = [&delegate](const std::vector<std::filesystem::path>& later) {
            delegate.openLaterStart(later);
        };

    // A lost display ends the run as Quit does, settings kept.
    zorv::UnplannedEnd::keepSettingsAtExit();
    delegate.finishLaunching(commandLine.files);
    const int status = app.exec();
    if (role.channel) {
        // Stopped already when the delegate ended the application; the
        // socket goes before the work below, which may take a while.
        role.channel->stopServing();
        role.channel->onRequest = nullptr;
    }
    // Background work (a file being read, a loop search) may still be running
    // and about to post its result; it must end before the documents and the
    // application object go.
    zorv::platform::waitForBackgroundWork();
    // A change whose write found the settings locked by another program:
    // written now, or kept for the next editor that writes the settings.
    zorv::platform::UserDefaults::standard().synchronize();
    return status;
}
