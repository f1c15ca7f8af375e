#include "app/document/EditorViewFactory.h"
#include "app/document/PanelViewFactory.h"
#include "app/document/PreferencesWindowAdapter.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationIdentity.h"
#include "app/shell/InstanceChannel.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "settings/ThemeStore.h"

#include <QApplication>
#include <QFile>
#include <QStringList>

#include <clocale>
#include <filesystem>
#include <memory>
#include <optional>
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

Role takeRole(const std::vector<std::filesystem::path>& files)
{
    const std::optional<std::filesystem::path> folder = zorv::InstanceChannel::privateFolder();
    if (!folder)
        return {};
    auto channel = std::make_unique<zorv::InstanceChannel>(*folder, zorv::InstanceChannel::sessionName());
    switch (channel->start(files)) {
    case zorv::InstanceChannel::Outcome::serving:
        return {std::move(channel), std::nullopt};
    case zorv::InstanceChannel::Outcome::alone:
        return {};
    case zorv::InstanceChannel::Outcome::handedOff:
        return {nullptr, 0};
    case zorv::InstanceChannel::Outcome::unanswered:
    case zorv::InstanceChannel::Outcome::refused:
        break;
    }
    return {nullptr, 1};
}

} // namespace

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

    std::vector<std::filesystem::path> files;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        files.emplace_back(QFile::encodeName(arguments[i]).toStdString());
    // One editor per desktop session: a later start hands its files over and
    // ends before it makes anything of its own.
    Role role = takeRole(files);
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
            // Opened as File ▸ Open opens them; a start without files is the reopen event.
            if (later.empty())
                delegate.reopen();
            else
                delegate.openFiles(later);
        };

    delegate.finishLaunching(files);
    const int status = app.exec();
    if (role.channel)
        role.channel->onRequest = nullptr;
    // Background work (a file being read, a loop search) may still be running
    // and about to post its result; it must end before the documents and the
    // application object go.
    zorv::platform::waitForBackgroundWork();
    // A change whose write found the settings locked by another program.
    zorv::platform::UserDefaults::standard().synchronize();
    return status;
}
