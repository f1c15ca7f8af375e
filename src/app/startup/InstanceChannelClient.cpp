#include "app/startup/InstanceChannelClient.h"

#include "app/startup/InstanceRequest.h"

#include <QFile>
#include <QLocalSocket>

#include <algorithm>
#include <cerrno>

#include <sys/socket.h>

namespace zorv::InstanceChannelClient {
namespace {

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Sends the confirmation: true once the kernel put it on the editor's side of
// the connection, which it refuses when the editor shut that side.
bool confirm(QLocalSocket& socket)
{
    const int fd = int(socket.socketDescriptor());
    ssize_t sent = -1;
    do
        sent = fd < 0 ? -1 : ::send(fd, &InstanceRequest::confirmByte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (sent < 0 && errno == EINTR);
    return sent == 1;
}

} // namespace

Answer send(const std::filesystem::path& socketPath, const QByteArray& frame, Clock::time_point deadline)
{
    QLocalSocket socket;
    socket.connectToServer(QFile::decodeName(socketPath.c_str()));
    if (!socket.waitForConnected(millisecondsUntil(deadline)))
        return Answer::none;
    socket.write(frame);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(millisecondsUntil(deadline)))
            return Answer::none;
    while (socket.bytesAvailable() == 0)
        if (!socket.waitForReadyRead(millisecondsUntil(deadline)))
            return Answer::none; // the editor closed the connection, or time is up
    char answer = 0;
    socket.getChar(&answer);
    switch (answer) {
    case InstanceRequest::refusedAnswer:
        return Answer::refused;
    case InstanceRequest::confirmAnswer:
        // Taken once the confirmation is on the editor's side of the
        // connection; an editor that let the request go (it ends, or this
        // start was too slow) has shut it, and the confirmation fails.
        return confirm(socket) ? Answer::taken : Answer::none;
    default:
        return Answer::foreign;
    }
}

} // namespace zorv::InstanceChannelClient
