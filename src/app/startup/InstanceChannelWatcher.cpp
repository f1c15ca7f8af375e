#include "app/startup/InstanceChannelWatcher.h"

#include "app/startup/InstanceChannelElection.h"
#include "app/startup/InstanceChannelServer.h"
#include "platform/system/Log.h"

#include <QFile>
#include <QFileSystemWatcher>

#include <system_error>
#include <utility>

namespace zorv {
namespace {

namespace fs = std::filesystem;

} // namespace

InstanceChannelWatcher::InstanceChannelWatcher(InstanceChannelFiles files, InstanceChannelElection& election,
                                               InstanceChannelServer& server, const InstanceChannelSteps& afterStep)
    : files_(std::move(files))
    , election_(election)
    , server_(server)
    , afterStep_(afterStep)
{
    folderPoll_.setSingleShot(true);
    folderPoll_.setInterval(folderPollInterval);
    QObject::connect(&folderPoll_, &QTimer::timeout, &folderPoll_, [this] {
        std::error_code error;
        if (fs::is_directory(files_.folder(), error))
            serveAgainOrLetGo();
        else
            serveOnceFolderIsBack();
    });
}

InstanceChannelWatcher::~InstanceChannelWatcher() = default;

bool InstanceChannelWatcher::serve()
{
    // Watched from before the lock and the socket are looked at and made, so
    // a removal at any moment from then on is reported; one before is found
    // by the look at the lock file that follows (the socket is made after).
    watchFolder();
    if (!holdLockFile() || !listen()) {
        folderWatcher_.reset();
        return false;
    }
    return true;
}

bool InstanceChannelWatcher::listen()
{
    // A socket lost between its binding and its move into place (a cleaner
    // removed it under the server's own name, or the move failed) is bound
    // again, with the lock looked at again first, as after a removal seen
    // later; a few times, so a move that always fails does not hold the
    // editor here.
    for (int tries = 1;; ++tries) {
        const InstanceChannelServer::Listened listened = server_.listen();
        if (listened == InstanceChannelServer::Listened::listening)
            return true;
        if (listened == InstanceChannelServer::Listened::notBound || tries == placingTries || !holdLockFile())
            break;
    }
    platform::log("Zorv Audio Editor: cannot listen on " + files_.socket().string() + "; this editor runs on its own");
    return false;
}

void InstanceChannelWatcher::watchFolder()
{
    folderWatcher_ = std::make_unique<QFileSystemWatcher>();
    // Queued: listening again deletes the watcher.
    QObject::connect(folderWatcher_.get(), &QFileSystemWatcher::directoryChanged, folderWatcher_.get(),
                     [this] { listenAgainWhenGone(); }, Qt::QueuedConnection);
    // A folder that is not there is not watched; no lock file can be had in
    // it either.
    folderWatcher_->addPath(QFile::decodeName(files_.folder().c_str()));
}

bool InstanceChannelWatcher::holdLockFile()
{
    // The lock file may have gone with the socket (a cleaner emptied the
    // folder): this editor serves only while it holds the lock of the one
    // that is there, which it may take again.
    if (!election_.holdsLockFile() && election_.elect() != InstanceChannelElection::Result::won) {
        platform::log("Zorv Audio Editor: " + files_.lock().string()
                      + " is no longer this editor's; later starts no longer reach it");
        return false;
    }
    if (afterStep_)
        afterStep_(InstanceChannelStep::lockChecked);
    return true;
}

void InstanceChannelWatcher::listenAgainWhenGone()
{
    if (!server_.isListening() || (server_.ownsSocket() && election_.holdsLockFile()))
        return;
    platform::log("Zorv Audio Editor: " + files_.socket().string() + " or the lock beside it was removed or replaced; "
                  "listening again");
    folderWatcher_.reset();
    server_.close();
    serveAgainOrLetGo();
}

void InstanceChannelWatcher::serveAgainOrLetGo()
{
    // Looked at before serving fails: once the lock is let go below, the
    // folder may be made again at any moment, and must not then pass for
    // one that never went.
    std::error_code error;
    const bool folderWent = !fs::exists(files_.folder(), error);
    if (serve())
        return;
    // An editor that cannot serve does not keep later starts waiting.
    election_.release();
    // The folder itself went (a cleaner, a session that ended): served
    // again once it is back, unless another editor took it by then.
    if (folderWent || !fs::exists(files_.folder(), error))
        serveOnceFolderIsBack();
}

void InstanceChannelWatcher::serveOnceFolderIsBack()
{
    folderPoll_.start();
}

} // namespace zorv
