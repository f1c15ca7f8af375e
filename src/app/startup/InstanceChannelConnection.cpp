#include "app/startup/InstanceChannelConnection.h"

#include "app/startup/InstanceRequest.h"

#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

#include <sys/socket.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;

using InstanceRequest::headerBytes;
// Qt reads a connection in pieces of at most this size.
constexpr qint64 readPiece = 64 * 1024;

// The sender's confirmation, from what Qt read already or from the
// connection; beforeReading (a test seam) runs first.
bool confirmed(QLocalSocket& socket, const std::function<void()>& beforeReading)
{
    if (beforeReading)
        beforeReading();
    char byte = 0;
    if (socket.bytesAvailable() > 0)
        return socket.getChar(&byte) && byte == InstanceRequest::confirmByte;
    const int fd = int(socket.socketDescriptor());
    return fd >= 0 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 1 && byte == InstanceRequest::confirmByte;
}

void drop(QLocalSocket& socket)
{
    socket.abort();
    socket.deleteLater();
}

} // namespace

InstanceChannelConnection::InstanceChannelConnection(QLocalSocket* socket, const Take& take,
                                                     const std::function<void()>& beforeReadingConfirmation)
    : socket_(socket)
    , take_(take)
    , beforeReadingConfirmation_(beforeReadingConfirmation)
{
}

std::shared_ptr<InstanceChannelConnection> InstanceChannelConnection::follow(
    QLocalSocket* socket, std::chrono::milliseconds stallPatience, const Take& take,
    const std::function<void()>& beforeReadingConfirmation)
{
    socket->setReadBufferSize(readPiece);
    std::shared_ptr<InstanceChannelConnection> connection(
        new InstanceChannelConnection(socket, take, beforeReadingConfirmation));
    connection->stall_ = new QTimer(socket);
    connection->stall_->setSingleShot(true);
    connection->stall_->setInterval(stallPatience);
    QObject::connect(connection->stall_, &QTimer::timeout, socket,
                     [socket, connection] { connection->letGo(*socket); });
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, connection] { connection->receive(*socket); });
    // What arrived before the sender closed still counts.
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, connection] {
        connection->receive(*socket);
        connection->letGo(*socket);
    });
    connection->stall_->start();
    if (socket->bytesAvailable() > 0)
        connection->receive(*socket);
    return connection;
}

void InstanceChannelConnection::letGo()
{
    if (socket_)
        letGo(*socket_);
}

void InstanceChannelConnection::receive(QLocalSocket& socket)
{
    if (stage_ == Stage::confirming && socket.bytesAvailable() > 0)
        settle(socket);
    if (stage_ != Stage::reading)
        return;
    // Takes only what the frame still lacks.
    const qsizetype before = bytes_.size();
    if (bytes_.size() < headerBytes)
        bytes_ += socket.read(headerBytes - bytes_.size());
    if (bytes_.size() >= headerBytes) {
        const quint32 length = InstanceRequest::announcedLength(bytes_);
        if (length > InstanceRequest::maxRequestBytes) {
            letGo(socket);
            return;
        }
        const qsizetype whole = headerBytes + qsizetype(length);
        // (Only what is there: read(n) would make room for n bytes each time.)
        while (bytes_.size() < whole && socket.bytesAvailable() > 0)
            bytes_ += socket.read(std::min<qint64>(whole - bytes_.size(), socket.bytesAvailable()));
        if (bytes_.size() == whole) {
            answer(socket);
            return;
        }
    }
    // A sender that still sends is not stalled, however long its request takes.
    if (bytes_.size() > before)
        stall_->start();
}

void InstanceChannelConnection::answer(QLocalSocket& socket)
{
    std::optional<std::vector<fs::path>> files = InstanceRequest::read(bytes_.mid(headerBytes));
    bytes_ = QByteArray();
    if (!files) {
        stage_ = Stage::done;
        socket.write(&InstanceRequest::refusedAnswer, 1);
        socket.disconnectFromServer();
        return;
    }
    // A sender that closed before its answer gave up on it.
    if (socket.state() != QLocalSocket::ConnectedState) {
        letGo(socket);
        return;
    }
    files_ = std::move(*files);
    stage_ = Stage::confirming;
    socket.write(&InstanceRequest::confirmAnswer, 1);
    socket.flush();
    stall_->start();
}

void InstanceChannelConnection::settle(QLocalSocket& socket)
{
    // Shut first, so this is the last say: a confirmation on its way now
    // either is read below or fails at the sender.
    if (const qintptr fd = socket.socketDescriptor(); fd >= 0)
        ::shutdown(int(fd), SHUT_RD);
    const bool taken = confirmed(socket, beforeReadingConfirmation_);
    stage_ = Stage::done;
    if (taken)
        take_(std::move(files_));
    drop(socket);
}

void InstanceChannelConnection::letGo(QLocalSocket& socket)
{
    if (stage_ == Stage::confirming) {
        settle(socket);
        return;
    }
    stage_ = Stage::done;
    drop(socket);
}

} // namespace zorv
