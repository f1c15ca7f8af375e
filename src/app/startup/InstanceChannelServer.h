#pragma once

#include "app/startup/InstanceChannelConnection.h"
#include "app/startup/InstanceChannelFiles.h"
#include "app/startup/InstanceChannelStep.h"
#include "platform/files/FileIdentity.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLocalServer;

namespace zorv {

// The session's editor listening on the channel's socket, on the channel's
// thread (made, used and destroyed there): it takes later starts' connections
// from this user only, and follows each until its request is decided.
//
// The socket is this server's own file, known by its device and inode: it
// removes the socket only while it is still that file, so an editor never
// removes the socket of another.
class InstanceChannelServer final {
public:
    // `take` and `beforeReadingConfirmation` as InstanceChannelConnection
    // has them; `afterStep` is run once the server is bound and once its
    // socket is in place. They must outlive the server.
    InstanceChannelServer(InstanceChannelFiles files, std::chrono::milliseconds stallPatience,
                          InstanceChannelConnection::Take take,
                          const std::function<void()>& beforeReadingConfirmation,
                          const InstanceChannelSteps& afterStep);
    ~InstanceChannelServer();
    InstanceChannelServer(const InstanceChannelServer&) = delete;
    InstanceChannelServer& operator=(const InstanceChannelServer&) = delete;

    // How a try to listen ended.
    enum class Listened {
        listening,
        notBound,   // no socket could be bound under the server's own name
        notInPlace, // bound, but its socket was lost before it was moved over
                    // the channel's (a cleaner removed its name, or the move
                    // failed): a try again may succeed
    };

    // Listens on the channel's socket; logged when it cannot.
    Listened listen();
    bool isListening() const { return server_ != nullptr; }
    // Whether the socket there is still the one this server made.
    bool ownsSocket() const;
    // Stops listening: its socket goes (while it is still its own), and each
    // request on an open connection is decided before the connection goes.
    void close();

private:
    // Logs why it cannot listen, and stops.
    Listened cannotListen(Listened how, const std::string& why);
    void acceptConnections();
    void removeOwnSocket();

    InstanceChannelFiles files_;
    std::chrono::milliseconds stallPatience_;
    InstanceChannelConnection::Take take_;
    const std::function<void()>& beforeReadingConfirmation_;
    const InstanceChannelSteps& afterStep_;
    std::unique_ptr<QLocalServer> server_;
    // The socket file this server made, while it listens.
    std::optional<platform::FileIdentity> socketFile_;
    std::vector<std::shared_ptr<InstanceChannelConnection>> connections_;
};

} // namespace zorv
