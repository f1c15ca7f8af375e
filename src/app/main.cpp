#include "app/document/EditorViewFactory.h"
#include "app/document/PanelViewFactory.h"
#include "app/document/PreferencesWindowAdapter.h"
#include "app/shell/AboutDialog.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationIdentity.h"
#include "app/shell/CommandLine.h"
#include "app/shell/InstanceChannel.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/observation/NotificationCenter.h"
#include "platform/system/Log.h"
#include "platform/threads/Dispatch.h"
#include "settings/ThemeStore.h"

#include <QApplication>

#include <algorithm>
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
std::optional<int> answerBeforeQt(std::span<char* const> arguments)
{
    const zorv::CommandLine line = zorv::CommandLine::readGiven(arguments);
    switch (line.action) {
    case zorv::CommandLine::Action::usage:
        std::fputs(zorv::CommandLine::usage().c_str(), stdout);
        return 0;
    case zorv::CommandLine::Action::version:
        std::printf("Zorv Audio Editor %s\n", zorv::AboutDialog::versionText().toUtf8().constData());
        return 0;
    case zorv::CommandLine::Action::mistake:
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
    const std::span<char* const> arguments = argumentsOf(argc, argv);
    if (const std::optional<int> status = answerBeforeQt(arguments))
        return *status;
    // Qt takes its options out of all it is given, "--" and the names after it
    // included, so it is given the program's name and the options only; it
    // keeps them for the whole run. The names after "--" are files.
    const std::size_t end = zorv::CommandLine::endOfOptions(arguments);
    const std::span<char* const> afterEnd = arguments.subspan(std::min(end + 1, arguments.size()));
    std::vector<char*> forQt(argv, argv + (argc > 0 ? 1 + end : 0));
    int qtCount = int(forQt.size());
    forQt.push_back(nullptr);
    QApplication app(qtCount, forQt.data());
    zorv::ApplicationIdentity::apply();
    // Number texts are locale-free; Qt sets the C locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
    // Closing the last window brings back the drop window; the application
    // ends through Quit or by closing the drop window.
    QApplication::setQuitOnLastWindowClosed(false);

    // What Qt left of the options, byte for byte: a file's name need not be UTF-8.
    const std::span<char* const> left = argumentsOf(qtCount, forQt.data());
    const zorv::CommandLine commandLine = zorv::CommandLine::read(left, afterEnd);
    if (commandLine.action == zorv::CommandLine::Action::mistake) {
        // An option of Qt's that this platform leaves.
        zorv::platform::log(commandLine.mistakeMessage());
        return 2;
    }
    // One editor per desktop session: a later start hands its files over and
    // ends before it makes anything of its own.
    Role role = takeRole(commandLine.files, zorv::CommandLine::displayTaken(arguments.first(end), left));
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
