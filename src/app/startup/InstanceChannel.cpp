#include "app/startup/InstanceChannel.h"

#include "app/startup/InstanceRequest.h"
#include "app/startup/XDisplayName.h"
#include "platform/system/Log.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using InstanceRequest::headerBytes;
// Between two tries to reach an editor that is starting or ending.
constexpr std::chrono::milliseconds retryInterval{10};
// Qt reads a connection in pieces of at most this size.
constexpr qint64 readPiece = 64 * 1024;

bool isPrivateFolder(const fs::path& folder)
{
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A file's device and inode, the link itself for a symbolic link.
using FileId = std::pair<std::uint64_t, std::uint64_t>;

std::optional<FileId> fileAt(const fs::path& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileId(status.st_dev, status.st_ino);
}

fs::path socketIn(const fs::path& folder, std::string_view name)
{
    return folder / (std::string(name) + ".socket");
}

// Of this process's own, so no other editor's server removes it when it
// closes; as long for every process.
fs::path bindingIn(const fs::path& folder, std::string_view name)
{
    char pid[16];
    std::snprintf(pid, sizeof pid, "%08x", unsigned(::getpid()));
    return folder / (std::string(name) + "." + pid + ".socket");
}

// The kernel takes a socket's path up to the size of sun_path, its
// terminating NUL included.
bool fitsSocketAddress(const fs::path& path)
{
    return path.native().size() < sizeof(sockaddr_un::sun_path);
}

bool fromThisUser(qintptr socket)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// Says which names a later start cannot hand over, and why.
void reportLeftOut(const std::vector<fs::path>& names)
{
    std::error_code why;
    (void)fs::current_path(why);
    for (const fs::path& name : names)
        platform::log("Zorv Audio Editor: “" + name.string()
                      + "” cannot be handed to the running editor: the current folder cannot be named ("
                      + why.message() + ")");
}

int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Sends a start's confirmation: true once the kernel put it on the editor's
// side of the connection, which it refuses when the editor shut that side.
bool confirm(QLocalSocket& socket)
{
    const int fd = int(socket.socketDescriptor());
    ssize_t sent = -1;
    do
        sent = fd < 0 ? -1 : ::send(fd, &InstanceRequest::confirmByte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (sent < 0 && errno == EINTR);
    return sent == 1;
}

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

// Its request being read, then waiting for the sender's confirmation.
struct InstanceChannel::Incoming {
    enum class Stage { reading, confirming, done };
    QPointer<QLocalSocket> socket;
    Stage stage = Stage::reading;
    QByteArray bytes;
    std::vector<fs::path> files;
    // Lets the sender go once it sent nothing for the stall patience.
    QTimer* stall = nullptr;
};

InstanceChannel::InstanceChannel(std::filesystem::path folder, std::string name,
                                 std::chrono::milliseconds stallPatience)
    : folder_(std::move(folder))
    , name_(std::move(name))
    , stallPatience_(stallPatience)
    , mainContext_(std::make_unique<QObject>())
{
}

InstanceChannel::~InstanceChannel()
{
    // The socket goes while the lock is still held, so no editor that comes
    // next has listened by then.
    stopListening();
    lock_.release();
}

std::filesystem::path InstanceChannel::socketPath() const
{
    return socketIn(folder_, name_);
}

std::filesystem::path InstanceChannel::lockPath() const
{
    return folder_ / (name_ + ".lock");
}

std::filesystem::path InstanceChannel::bindingPath() const
{
    return bindingIn(folder_, name_);
}

InstanceChannel::Outcome InstanceChannel::start(const std::vector<std::filesystem::path>& files,
                                                std::chrono::milliseconds patience)
{
    const Clock::time_point deadline = Clock::now() + patience;
    const InstanceRequest::Paths paths = InstanceRequest::handedOver(files);
    const QByteArray frame = InstanceRequest::frame(paths.absolute);
    bool reported = false;
    bool foreignReported = false;
    for (;;) {
        switch (elect()) {
        case Election::won:
            return listen() ? Outcome::serving : Outcome::alone;
        case Election::failed:
            return Outcome::alone;
        case Election::lost:
            break;
        }
        if (!reported) {
            reportLeftOut(paths.leftOut);
            reported = true;
        }
        // Names were given and none can be handed over: this is no reopen event.
        if (paths.absolute.empty() && !paths.leftOut.empty())
            return Outcome::noneNamed;
        if (frame.size() - headerBytes > qsizetype(maxRequestBytes)) {
            platform::log("Zorv Audio Editor: too many files to hand to the running editor");
            return Outcome::refused;
        }
        // No answer: the editor is still starting (it holds the lock but does
        // not listen yet), ending, or busy.
        switch (send(frame, deadline)) {
        case Answer::taken:
            return paths.leftOut.empty() ? Outcome::handedOff : Outcome::incomplete;
        case Answer::refused:
            platform::log("Zorv Audio Editor: the running editor refused the files");
            return Outcome::refused;
        case Answer::foreign:
            if (!std::exchange(foreignReported, true))
                platform::log("Zorv Audio Editor: the program answering on " + socketPath().string()
                              + " does not speak this editor's hand-over; waiting for the next editor");
            break;
        case Answer::none:
            break;
        }
        if (Clock::now() >= deadline) {
            platform::log("Zorv Audio Editor: the editor running in this session did not answer within "
                          + std::to_string(patience.count()) + " ms");
            return Outcome::unanswered;
        }
        std::this_thread::sleep_for(retryInterval);
    }
}

InstanceChannel::Election InstanceChannel::elect()
{
    // A lock file removed since it was opened elects nobody: the one there now does.
    if (lock_.isOpen() && !holdsLockFile())
        lock_.release();
    if (!lock_.open(lockPath())) {
        platform::log("Zorv Audio Editor: cannot open " + lockPath().string() + " (" + std::strerror(errno)
                      + "); this editor runs on its own");
        return Election::failed;
    }
    switch (lock_.tryLock()) {
    case platform::LockFile::State::taken:
        return Election::won;
    case platform::LockFile::State::held:
        return Election::lost;
    case platform::LockFile::State::failed:
        break;
    }
    platform::log("Zorv Audio Editor: cannot lock " + lockPath().string() + " (" + std::strerror(errno)
                  + "); this editor runs on its own");
    lock_.release();
    return Election::failed;
}

bool InstanceChannel::listen()
{
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("InstanceChannel"));
    listener_ = std::make_unique<QObject>();
    listener_->moveToThread(thread_.get());
    thread_->start();
    bool listening = false;
    QMetaObject::invokeMethod(listener_.get(), [this, &listening] { listening = serve(); },
                              Qt::BlockingQueuedConnection);
    if (listening)
        return true;
    stopListening();
    // Later starts find no editor to hand their files to and run on their own too.
    lock_.release();
    return false;
}

bool InstanceChannel::serve()
{
    // The lock file may have gone with the socket (a cleaner emptied the
    // folder): this editor serves only while it holds the lock of the one
    // that is there, which it may take again.
    if (!holdsLockFile()) {
        if (elect() != Election::won) {
            platform::log("Zorv Audio Editor: " + lockPath().string()
                          + " is no longer this editor's; later starts no longer reach it");
            return false;
        }
    }
    // Bound under a name of its own, then moved over the shared name: the
    // move replaces whatever an editor that died left there (a live one would
    // still hold the lock), and the server, which removes the name it was
    // bound to when it closes, never removes the shared name.
    const fs::path binding = bindingPath();
    const QString bindingName = QFile::decodeName(binding.c_str());
    QLocalServer::removeServer(bindingName);
    server_ = std::make_unique<QLocalServer>();
    std::string failure;
    if (!server_->listen(bindingName))
        failure = server_->errorString().toStdString();
    else if (socketFile_ = fileAt(binding); !socketFile_ || ::rename(binding.c_str(), socketPath().c_str()) != 0)
        failure = std::strerror(errno);
    if (!failure.empty()) {
        platform::log("Zorv Audio Editor: cannot listen on " + socketPath().string() + " (" + failure
                      + "); this editor runs on its own");
        socketFile_.reset();
        server_.reset();
        return false;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { acceptConnections(); });
    folderWatcher_ = std::make_unique<QFileSystemWatcher>(QStringList{QFile::decodeName(folder_.c_str())});
    // Queued: listening again deletes the watcher.
    QObject::connect(folderWatcher_.get(), &QFileSystemWatcher::directoryChanged, folderWatcher_.get(),
                     [this] { listenAgainWhenGone(); }, Qt::QueuedConnection);
    return true;
}

bool InstanceChannel::holdsLockFile() const
{
    return lock_.isFileAt(lockPath());
}

void InstanceChannel::listenAgainWhenGone()
{
    if (!server_ || (fileAt(socketPath()) == socketFile_ && holdsLockFile()))
        return;
    platform::log("Zorv Audio Editor: " + socketPath().string() + " or the lock beside it was removed or replaced; "
                  "listening again");
    closeServer();
    serveAgainOrLetGo();
}

void InstanceChannel::serveAgainOrLetGo()
{
    if (serve())
        return;
    // An editor that cannot serve does not keep later starts waiting.
    lock_.release();
    // The folder itself went (a cleaner, a session that ended): served
    // again once it is back, unless another editor took it by then.
    std::error_code error;
    if (!fs::exists(folder_, error))
        serveOnceFolderIsBack();
}

void InstanceChannel::serveOnceFolderIsBack()
{
    QTimer::singleShot(folderPollInterval, listener_.get(), [this] {
        std::error_code error;
        if (fs::is_directory(folder_, error))
            serveAgainOrLetGo();
        else
            serveOnceFolderIsBack();
    });
}

void InstanceChannel::removeOwnSocket()
{
    // Only while it is still this channel's own: another editor's (which
    // listens after this one's lock file was removed) stays.
    if (socketFile_ && fileAt(socketPath()) == socketFile_)
        ::unlink(socketPath().c_str());
    socketFile_.reset();
}

void InstanceChannel::closeServer()
{
    folderWatcher_.reset();
    removeOwnSocket();
    // Each request is decided before its connection goes with the server.
    for (const std::shared_ptr<Incoming>& incoming : std::exchange(connections_, {}))
        if (incoming->socket)
            letGo(*incoming->socket, *incoming);
    server_.reset();
}

void InstanceChannel::stopListening()
{
    if (!thread_)
        return;
    // The server and its connections go on their own thread, and the socket
    // with them.
    QMetaObject::invokeMethod(listener_.get(), [this] { closeServer(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    listener_.reset();
    thread_.reset();
}

void InstanceChannel::stopServing()
{
    stopListening();
    deliverTaken();
}

bool InstanceChannel::resumeServing()
{
    return lock_.isOpen() && !thread_ && listen();
}

InstanceChannel::Answer InstanceChannel::send(const QByteArray& frame, Clock::time_point deadline) const
{
    QLocalSocket socket;
    socket.connectToServer(QFile::decodeName(socketPath().c_str()));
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

void InstanceChannel::acceptConnections()
{
    std::erase_if(connections_, [](const std::shared_ptr<Incoming>& incoming) { return !incoming->socket; });
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!fromThisUser(socket->socketDescriptor())) {
            drop(*socket);
            continue;
        }
        socket->setReadBufferSize(readPiece);
        auto incoming = std::make_shared<Incoming>();
        incoming->socket = socket;
        connections_.push_back(incoming);
        incoming->stall = new QTimer(socket);
        incoming->stall->setSingleShot(true);
        incoming->stall->setInterval(stallPatience_);
        QObject::connect(incoming->stall, &QTimer::timeout, socket, [this, socket, incoming] {
            letGo(*socket, *incoming);
        });
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, incoming] {
            receive(*socket, *incoming);
        });
        // What arrived before the sender closed still counts.
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket, incoming] {
            receive(*socket, *incoming);
            letGo(*socket, *incoming);
        });
        incoming->stall->start();
        if (socket->bytesAvailable() > 0)
            receive(*socket, *incoming);
    }
}

void InstanceChannel::receive(QLocalSocket& socket, Incoming& incoming)
{
    if (incoming.stage == Incoming::Stage::confirming && socket.bytesAvailable() > 0)
        settle(socket, incoming);
    if (incoming.stage != Incoming::Stage::reading)
        return;
    // Takes only what the frame still lacks.
    QByteArray& received = incoming.bytes;
    const qsizetype before = received.size();
    if (received.size() < headerBytes)
        received += socket.read(headerBytes - received.size());
    if (received.size() >= headerBytes) {
        const quint32 length = InstanceRequest::announcedLength(received);
        if (length > maxRequestBytes) {
            letGo(socket, incoming);
            return;
        }
        const qsizetype whole = headerBytes + qsizetype(length);
        // (Only what is there: read(n) would make room for n bytes each time.)
        while (received.size() < whole && socket.bytesAvailable() > 0)
            received += socket.read(std::min<qint64>(whole - received.size(), socket.bytesAvailable()));
        if (received.size() == whole) {
            answer(socket, incoming);
            return;
        }
    }
    // A sender that still sends is not stalled, however long its request takes.
    if (received.size() > before)
        incoming.stall->start();
}

void InstanceChannel::answer(QLocalSocket& socket, Incoming& incoming)
{
    std::optional<std::vector<fs::path>> files = InstanceRequest::read(incoming.bytes.mid(headerBytes));
    incoming.bytes = QByteArray();
    if (!files) {
        incoming.stage = Incoming::Stage::done;
        socket.write(&InstanceRequest::refusedAnswer, 1);
        socket.disconnectFromServer();
        return;
    }
    // A sender that closed before its answer gave up on it.
    if (socket.state() != QLocalSocket::ConnectedState) {
        letGo(socket, incoming);
        return;
    }
    incoming.files = std::move(*files);
    incoming.stage = Incoming::Stage::confirming;
    socket.write(&InstanceRequest::confirmAnswer, 1);
    socket.flush();
    incoming.stall->start();
}

void InstanceChannel::settle(QLocalSocket& socket, Incoming& incoming)
{
    // Shut first, so this is the last say: a confirmation on its way now
    // either is read below or fails at the sender.
    if (const qintptr fd = socket.socketDescriptor(); fd >= 0)
        ::shutdown(int(fd), SHUT_RD);
    const bool taken = confirmed(socket, beforeReadingConfirmation);
    incoming.stage = Incoming::Stage::done;
    if (taken)
        take(std::move(incoming.files));
    drop(socket);
}

void InstanceChannel::letGo(QLocalSocket& socket, Incoming& incoming)
{
    if (incoming.stage == Incoming::Stage::confirming) {
        settle(socket, incoming);
        return;
    }
    incoming.stage = Incoming::Stage::done;
    drop(socket);
}

void InstanceChannel::take(std::vector<std::filesystem::path> files)
{
    {
        const std::lock_guard lock(takenMutex_);
        taken_.push_back(std::move(files));
    }
    QMetaObject::invokeMethod(mainContext_.get(), [this] { deliverTaken(); }, Qt::QueuedConnection);
}

void InstanceChannel::deliverTaken()
{
    for (;;) {
        std::vector<fs::path> files;
        {
            const std::lock_guard lock(takenMutex_);
            if (taken_.empty())
                return;
            files = std::move(taken_.front());
            taken_.pop_front();
        }
        if (onRequest)
            onRequest(files);
    }
}

std::optional<std::filesystem::path> InstanceChannel::privateFolder(std::string_view name)
{
    const auto usable = [name](const fs::path& folder) {
        return isPrivateFolder(folder) && fitsSocketAddress(socketIn(folder, name))
            && fitsSocketAddress(bindingIn(folder, name));
    };
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/' && usable(runtime))
        return fs::path(runtime);
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (!error) {
        const fs::path own = temporary / ("zorv-audio-editor-" + std::to_string(::geteuid()));
        // Already there when an earlier editor made it; tested either way.
        (void)::mkdir(own.c_str(), 0700);
        if (usable(own))
            return own;
    }
    platform::log("Zorv Audio Editor: no private runtime folder for this user; this editor runs on its own");
    return std::nullopt;
}

std::string InstanceChannel::nameFor(std::string_view platform, std::string_view display)
{
    const std::string spelled = platform == "xcb" ? XDisplayName::canonical(display) : std::string(display);
    QByteArray key(platform.data(), qsizetype(platform.size()));
    key += '\n';
    key += QByteArray::fromStdString(spelled);
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return "zorv-audio-editor-" + hash.toStdString();
}

std::string InstanceChannel::sessionName(const std::optional<std::string>& displayOption)
{
    QString platform = QGuiApplication::platformName();
    QByteArray display;
    if (platform == QStringLiteral("xcb")) {
        display = displayOption ? QByteArray::fromStdString(*displayOption) : qgetenv("DISPLAY");
    } else if (platform.startsWith(QStringLiteral("wayland"))) {
        platform = QStringLiteral("wayland");
        display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0")).toUtf8();
    }
    return nameFor(platform.toStdString(), display.toStdString());
}

} // namespace zorv
