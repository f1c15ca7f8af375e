#include "app/document/EditorViewFactory.h"
#include "app/document/PanelViewFactory.h"
#include "app/document/PreferencesWindowAdapter.h"
#include "app/shell/AboutDialog.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationIdentity.h"
#include "app/shell/CommandLine.h"
#include "app/shell/InstanceChannel.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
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
    const std::optional<std::filesystem::path> folder = zorv::InstanceChannel::privateFolder();
    if (!folder)
        return {};
    auto channel = std::make_unique<zorv::InstanceChannel>(*folder, zorv::InstanceChannel::sessionName(display));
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
        break;
    }
    return {nullptr, 1};
}

// The arguments after the program's name.
std::span<char* const> argumentsOf(int argc, char** argv)
{
    return argc > 0 ? std::span<char* const>(argv + 1, std::size_t(argc - 1)) : std::span<char* const>();
}

// --help and --version, answered before the application object is made,
// which needs a display.
std::optional<int> answerInformation(std::span<char* const> arguments)
{
    switch (zorv::CommandLine::read(arguments).action) {
    case zorv::CommandLine::Action::usage:
        std::fputs(zorv::CommandLine::usage().c_str(), stdout);
        return 0;
    case zorv::CommandLine::Action::version:
        std::printf("Zorv Audio Editor %s\n", zorv::AboutDialog::versionText().toUtf8().constData());
        return 0;
    case zorv::CommandLine::Action::open:
    case zorv::CommandLine::Action::mistake:
        break;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication::setApplicationName(QStringLiteral("Zorv Audio Editor"));
    QApplication::setApplicationVersion(QStringLiteral(ZORV_VERSION));
    if (const std::optional<int> status = answerInformation(argumentsOf(argc, argv)))
        return *status;
    const std::vector<char*> given(argv, argv + argc);
    QApplication app(argc, argv);
    zorv::ApplicationIdentity::apply();
    // Number texts are locale-free; Qt sets the C locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
    // Closing the last window brings back the drop window; the application
    // ends through Quit or by closing the drop window.
    QApplication::setQuitOnLastWindowClosed(false);

    // What Qt left in argv, byte for byte: a file's name need not be UTF-8.
    const std::span<char* const> left = argumentsOf(argc, argv);
    const zorv::CommandLine commandLine = zorv::CommandLine::read(left);
    if (commandLine.action == zorv::CommandLine::Action::mistake) {
        zorv::platform::log(commandLine.mistakeMessage());
        return 2;
    }
    // One editor per desktop session: a later start hands its files over and
    // ends before it makes anything of its own.
    Role role = takeRole(commandLine.files, zorv::CommandLine::displayTaken(given, left));
    if (role.endWith)
        return *role.endWith;

    zorv::ThemeStore& themes = zorv::ThemeStore::createShared();
    zorv::AppDelegate::Options options;
    zorv::platform::NotificationCenter& notifications = zorv::platform::NotificationCenter::shared();
    options.editorFactory = zorv::editorViewFactory(themes, notifications);
    options.loopPanelFactory = zorv::loopPanelViewFactory(themes, notifications);
    options.eqPanelFactory = zorv::eqPanelViewFactory(themes, notifications);
    options.preferencesFactory = zorv::preferencesWindowFactory();
    // The delegate lives for the whole run.
    zorv::AppDelegate delegate(std::move(options));
    if (role.channel)
        role.channel->onRequest = [&delegate](const std::vector<std::filesystem::path>& later) {
            delegate.openLaterStart(later);
        };

    delegate.finishLaunching(commandLine.files);
    const int status = app.exec();
    if (role.channel)
        role.channel->onRequest = nullptr;
    // Background work (a file being read, a loop search) may still be running
    // and about to post its result; it must end before the documents and the
    // application object go.
    zorv::platform::waitForBackgroundWork();
    // A change whose write found the settings locked by another program:
    // written now, or kept for the next editor that writes the settings.
    zorv::platform::UserDefaults::standard().synchronize();
    return status;
}
