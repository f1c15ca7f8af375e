#pragma once

#include <QByteArray>
#include <QPointer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QLocalSocket;
class QTimer;

namespace zorv {

// A later start's connection to the session's editor, on the channel's
// thread: reads its request, answers it, and takes it once the start has
// confirmed the answer (the exchange is in InstanceRequest.h). A request
// longer than InstanceRequest::maxRequestBytes, and a sender that sends
// nothing for the stall patience (however long its request takes as a
// whole), are let go without taking anything.
class InstanceChannelConnection final {
public:
    // Called on the channel's thread with the files of a request taken.
    using Take = std::function<void(std::vector<std::filesystem::path> files)>;

    // Follows `socket`, a connection just accepted (deleted once decided).
    // `take` and `beforeReadingConfirmation` (a test seam, run right before
    // the confirmation is read) must outlive the socket.
    static std::shared_ptr<InstanceChannelConnection> follow(QLocalSocket* socket,
                                                             std::chrono::milliseconds stallPatience,
                                                             const Take& take,
                                                             const std::function<void()>& beforeReadingConfirmation);

    // Whether the connection is still there.
    bool isOpen() const { return !socket_.isNull(); }
    // Decides the request now (a confirmation that arrived already is still
    // read) and closes the connection.
    void letGo();

private:
    enum class Stage { reading, confirming, done };

    InstanceChannelConnection(QLocalSocket* socket, const Take& take,
                              const std::function<void()>& beforeReadingConfirmation);

    void receive(QLocalSocket& socket);
    void answer(QLocalSocket& socket);
    void settle(QLocalSocket& socket);
    void letGo(QLocalSocket& socket);

    QPointer<QLocalSocket> socket_;
    const Take& take_;
    const std::function<void()>& beforeReadingConfirmation_;
    Stage stage_ = Stage::reading;
    QByteArray bytes_;
    std::vector<std::filesystem::path> files_;
    // Lets the sender go once it sent nothing for the stall patience.
    QTimer* stall_ = nullptr;
};

} // namespace zorv
