#pragma once

#include "app/startup/InstanceChannelFiles.h"
#include "app/startup/InstanceChannelStep.h"

#include <QTimer>

#include <chrono>
#include <memory>

class QFileSystemWatcher;

namespace zorv {

class InstanceChannelElection;
class InstanceChannelServer;

// Keeps the session's editor served, on the channel's thread (made, used and
// destroyed there). It serves only while it holds the lock of the lock file
// that is there, which it takes again when that file was replaced. It watches
// the folder from before it looks at the lock and listens, so a removal at
// any moment is seen: when the socket or the lock file there is no longer
// the editor's own (a cleaner, a person removed or replaced it), it listens
// again; when it cannot, it lets the lock go for the next editor, and where
// the folder itself went, it tries again once the folder is back.
class InstanceChannelWatcher final {
public:
    // `afterStep` is run once the lock is found to be the editor's, and must
    // outlive the watcher.
    InstanceChannelWatcher(InstanceChannelFiles files, InstanceChannelElection& election,
                           InstanceChannelServer& server, const InstanceChannelSteps& afterStep);
    ~InstanceChannelWatcher();
    InstanceChannelWatcher(const InstanceChannelWatcher&) = delete;
    InstanceChannelWatcher& operator=(const InstanceChannelWatcher&) = delete;

    // Watches the folder, then listens; false when it cannot serve.
    bool serve();

private:
    // Watches the folder anew.
    void watchFolder();
    // Holds the lock of the lock file there, taking it again when that file
    // is another; false (logged) when it cannot.
    bool holdLockFile();
    // Listens, binding again where the socket was lost before it was in
    // place; false (logged) when it cannot.
    bool listen();
    // Called when the folder changed.
    void listenAgainWhenGone();
    void serveAgainOrLetGo();
    void serveOnceFolderIsBack();

    static constexpr std::chrono::milliseconds folderPollInterval{500};
    // How many times a socket lost before it was in place is bound.
    static constexpr int placingTries = 3;

    InstanceChannelFiles files_;
    InstanceChannelElection& election_;
    InstanceChannelServer& server_;
    const InstanceChannelSteps& afterStep_;
    std::unique_ptr<QFileSystemWatcher> folderWatcher_;
    QTimer folderPoll_;
};

} // namespace zorv
