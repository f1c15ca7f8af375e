#include "app/startup/InstanceChannelServer.h"

#include "platform/files/FileIdentity.h"
#include "platform/system/Log.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;

bool fromThisUser(qintptr socket)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

} // namespace

InstanceChannelServer::InstanceChannelServer(InstanceChannelFiles files, std::chrono::milliseconds stallPatience,
                                             InstanceChannelConnection::Take take,
                                             const std::function<void()>& beforeReadingConfirmation,
                                             const InstanceChannelSteps& afterStep)
    : files_(std::move(files))
    , stallPatience_(stallPatience)
    , take_(std::move(take))
    , beforeReadingConfirmation_(beforeReadingConfirmation)
    , afterStep_(afterStep)
{
}

InstanceChannelServer::~InstanceChannelServer()
{
    close();
}

InstanceChannelServer::Listened InstanceChannelServer::listen()
{
    // Bound under a name of its own, then moved over the shared name: the
    // move replaces whatever an editor that died left there (a live one would
    // still hold the lock), and the server, which removes the name it was
    // bound to when it closes, never removes the shared name.
    const fs::path binding = files_.binding();
    const QString bindingName = QFile::decodeName(binding.c_str());
    QLocalServer::removeServer(bindingName);
    server_ = std::make_unique<QLocalServer>();
    if (!server_->listen(bindingName))
        return cannotListen(Listened::notBound, "cannot listen on " + binding.string() + " ("
                                + server_->errorString().toStdString() + ")");
    if (afterStep_)
        afterStep_(InstanceChannelStep::bound);
    socketFile_ = platform::FileIdentity::at(binding);
    if (!socketFile_ || ::rename(binding.c_str(), files_.socket().c_str()) != 0)
        return cannotListen(Listened::notInPlace, "cannot move the socket bound as " + binding.string() + " to "
                                + files_.socket().string() + " (" + std::strerror(errno) + ")");
    if (afterStep_)
        afterStep_(InstanceChannelStep::inPlace);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { acceptConnections(); });
    return Listened::listening;
}

InstanceChannelServer::Listened InstanceChannelServer::cannotListen(Listened how, const std::string& why)
{
    platform::log("Zorv Audio Editor: " + why);
    socketFile_.reset();
    server_.reset();
    return how;
}

bool InstanceChannelServer::ownsSocket() const
{
    return platform::FileIdentity::at(files_.socket()) == socketFile_;
}

void InstanceChannelServer::close()
{
    removeOwnSocket();
    for (const std::shared_ptr<InstanceChannelConnection>& connection : std::exchange(connections_, {}))
        connection->letGo();
    server_.reset();
}

void InstanceChannelServer::removeOwnSocket()
{
    // Only while it is still this server's own: another editor's (which
    // listens after this one's lock file was removed) stays.
    if (socketFile_ && ownsSocket())
        ::unlink(files_.socket().c_str());
    socketFile_.reset();
}

void InstanceChannelServer::acceptConnections()
{
    std::erase_if(connections_, [](const auto& connection) { return !connection->isOpen(); });
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!fromThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connections_.push_back(
            InstanceChannelConnection::follow(socket, stallPatience_, take_, beforeReadingConfirmation_));
    }
}

} // namespace zorv
