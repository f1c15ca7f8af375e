/*
 * Lets one editor per folder and name serve, while later starts hand it their file lists. An
 * exclusive file lock decides who serves: the winner listens on a local socket, and a loser sends
 * one length-prefixed JSON frame and waits for a one-byte answer. The serving side gathers each
 * frame piece by piece from Qt's signals, passes the files to onRequest and then answers. The
 * socket may exist only while the lock is held, so listening begins after the lock is won and ends
 * before it is released.
 */
#include "app/shell/InstanceChannel.h"

#include "app/document/DocumentPath.h"
#include "platform/Log.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr qsizetype headerBytes = 4;
// Between two tries to reach an editor that is starting or ending.
constexpr std::chrono::milliseconds retryInterval{10};
// Qt reads a connection in pieces of at most this size.
constexpr qint64 readPiece = 64 * 1024;

// lstat does not follow a symbolic link, so a link fails the directory test wherever it points.
// Modes 0700 and 0755 pass for this user's own folder; 0775 does not, as its group could replace
// the socket or the lock.
bool isPrivateFolder(const fs::path& folder)
{
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The kernel supplies these credentials, not the peer's own data. A failed query counts as another
// user.
bool fromThisUser(qintptr socket)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// The request of a later start, framed: its files made absolute against the
// current folder, with empty names left out.
QByteArray requestFrame(const std::vector<fs::path>& files)
{
    QJsonArray paths;
    for (const fs::path& file : files)
        if (!file.empty())
            paths.append(QFile::decodeName(DocumentPath::absolute(file).c_str()));
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("paths"), paths}}).toJson(QJsonDocument::Compact);
    // The length counts the body alone: for no files the body is {"paths":[]}, 12 bytes, and the
    // header is 00 00 00 0C.
    QByteArray frame(headerBytes, '\0');
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    return frame + body;
}

// The files of a request, or nothing when it is not a list of absolute paths.
std::optional<std::vector<fs::path>> filesIn(const QByteArray& body)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue paths = document.object().value(QStringLiteral("paths"));
    if (!paths.isArray())
        return std::nullopt;
    std::vector<fs::path> files;
    for (const QJsonValue& entry : paths.toArray()) {
        // toString gives an empty string for an entry of another type. One bad entry refuses the
        // whole request, while an empty list is valid. A null character is refused because it
        // would cut the path short in system calls.
        const QString path = entry.toString();
        if (!entry.isString() || !path.startsWith(u'/') || path.contains(QChar(u'\0')))
            return std::nullopt;
        files.emplace_back(QFile::encodeName(path).toStdString());
    }
    return files;
}

// Never negative, because Qt's waitFor functions take -1 as no time limit. Past the deadline it
// gives 0, and part milliseconds are cut off.
int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// deleteLater, because this can run inside a handler of the socket's own signal, where deleting it
// at once would pull it from under its caller.
void drop(QLocalSocket& socket)
{
    socket.abort();
    socket.deleteLater();
}

} // namespace

InstanceChannel::InstanceChannel(std::filesystem::path folder, std::string name)
    : folder_(std::move(folder))
    , name_(std::move(name))
{
}

InstanceChannel::~InstanceChannel()
{
    // The socket goes while the lock is still held, so it never removes the
    // socket of the editor that comes next.
    server_.reset();
    releaseLock();
}

std::filesystem::path InstanceChannel::socketPath() const
{
    return folder_ / (name_ + ".socket");
}

std::filesystem::path InstanceChannel::lockPath() const
{
    return folder_ / (name_ + ".lock");
}

// Each round tries the lock before the socket, so when the running editor ends meanwhile, a later
// round wins and serves in its place. The one deadline spans all rounds, but it is tested at the
// end of a round, so even zero patience gets one try.
InstanceChannel::Outcome InstanceChannel::start(const std::vector<std::filesystem::path>& files,
                                                std::chrono::milliseconds patience)
{
    const Clock::time_point deadline = Clock::now() + patience;
    const QByteArray frame = requestFrame(files);
    for (;;) {
        switch (elect()) {
        case Election::won:
            return listen() ? Outcome::serving : Outcome::alone;
        case Election::failed:
            return Outcome::alone;
        case Election::lost:
            break;
        }
        // Tested only after losing, since a winner sends nothing. The receiver drops a longer body
        // without an answer, which here would look like an editor that is still starting.
        if (frame.size() - headerBytes > qsizetype(maxRequestBytes)) {
            platform::log("Zorv Audio Editor: too many files to hand to the running editor");
            return Outcome::refused;
        }
        // No answer: the editor is still starting (it holds the lock but does
        // not listen yet), ending, or busy.
        switch (send(frame, deadline)) {
        case Answer::taken:
            return Outcome::handedOff;
        case Answer::refused:
            platform::log("Zorv Audio Editor: the running editor refused the files");
            return Outcome::refused;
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
    // The descriptor stays open over lost rounds, so a retry only asks for the lock again.
    // O_CLOEXEC keeps programs started by this editor from inheriting it and holding the lock
    // after the editor has ended.
    if (lockFd_ < 0)
        lockFd_ = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        platform::log("Zorv Audio Editor: cannot open " + lockPath().string() + " (" + std::strerror(errno)
                      + "); this editor runs on its own");
        return Election::failed;
    }
    // The lock belongs to the open file, not to the file's existence: the kernel drops it when a
    // process dies, so a leftover lock file blocks nobody.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0)
        return Election::won;
    if (errno == EWOULDBLOCK || errno == EINTR)
        return Election::lost;
    platform::log("Zorv Audio Editor: cannot lock " + lockPath().string() + " (" + std::strerror(errno)
                  + "); this editor runs on its own");
    releaseLock();
    return Election::failed;
}

bool InstanceChannel::listen()
{
    const QString path = QFile::decodeName(socketPath().c_str());
    // Whatever is there was left by an editor that died: a live one would
    // still hold the lock.
    QLocalServer::removeServer(path);
    server_ = std::make_unique<QLocalServer>();
    if (!server_->listen(path)) {
        platform::log("Zorv Audio Editor: cannot listen on " + socketPath().string() + " ("
                      + server_->errorString().toStdString() + "); this editor runs on its own");
        server_.reset();
        // Later starts find no editor to hand their files to and run on their own too.
        releaseLock();
        return false;
    }
    // The server is also the context object, so resetting it ends this connection and the captured
    // this is not used afterwards.
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { acceptConnections(); });
    return true;
}

// Closing the descriptor gives up the lock. The -1 makes a second call harmless and tells elect to
// open the file again.
void InstanceChannel::releaseLock()
{
    if (lockFd_ >= 0)
        ::close(lockFd_);
    lockFd_ = -1;
}

// Uses blocking waits, so it needs no running event loop. Each wait gets only what is left of the
// shared deadline, and each try uses a new socket.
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
    // Any other byte counts as no answer, so start keeps trying until its deadline.
    char answer = 0;
    socket.getChar(&answer);
    if (answer == 'y')
        return Answer::taken;
    return answer == 'n' ? Answer::refused : Answer::none;
}

void InstanceChannel::acceptConnections()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!fromThisUser(socket->socketDescriptor())) {
            drop(*socket);
            continue;
        }
        socket->setReadBufferSize(readPiece);
        // Shared with the handler, so the bytes gathered so far survive from one readyRead to the
        // next.
        auto incoming = std::make_shared<Incoming>();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, incoming] {
            receive(*socket, *incoming);
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A request is sent whole at once; a sender that stalls is let go.
        QTimer::singleShot(defaultPatience, socket, [socket] { drop(*socket); });
        // Bytes that came before readyRead was connected may bring no further signal, so they are
        // read here.
        if (socket->bytesAvailable() > 0)
            receive(*socket, *incoming);
    }
}

// Continues where the last call stopped. With a body of 300 bytes, whole is 304: the header is
// completed first, then the body, and every return before that waits for more bytes. The length is
// tested before any of the body is gathered.
void InstanceChannel::receive(QLocalSocket& socket, Incoming& incoming)
{
    // Takes only what the frame still lacks.
    QByteArray& received = incoming.bytes;
    if (incoming.answered)
        return;
    if (received.size() < headerBytes)
        received += socket.read(headerBytes - received.size());
    if (received.size() < headerBytes)
        return;
    const quint32 length = qFromBigEndian<quint32>(received.constData());
    if (length > maxRequestBytes) {
        drop(socket);
        return;
    }
    const qsizetype whole = headerBytes + qsizetype(length);
    // (Only what is there: read(n) would make room for n bytes each time.)
    while (received.size() < whole && socket.bytesAvailable() > 0)
        received += socket.read(std::min<qint64>(whole - received.size(), socket.bytesAvailable()));
    if (received.size() < whole)
        return;
    // Set before onRequest runs: should that enter an event loop, another readyRead must not
    // handle this request again. It also keeps later bytes from being read as a new header once
    // the buffer is cleared.
    incoming.answered = true;
    const std::optional<std::vector<fs::path>> files = filesIn(received.mid(headerBytes));
    received.clear();
    if (files && onRequest)
        onRequest(*files);
    socket.write(files ? "y" : "n", 1);
    // Unlike abort, this sends the waiting answer before it closes.
    socket.disconnectFromServer();
}

std::optional<std::filesystem::path> InstanceChannel::privateFolder()
{
    // An unset, relative or unsuitable runtime folder falls through to the temporary one.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/' && isPrivateFolder(runtime))
        return fs::path(runtime);
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (!error) {
        // The user id in the name keeps users who share the temporary folder apart.
        const fs::path own = temporary / ("zorv-audio-editor-" + std::to_string(::geteuid()));
        // Already there when an earlier editor made it; tested either way.
        (void)::mkdir(own.c_str(), 0700);
        if (isPrivateFolder(own))
            return own;
    }
    platform::log("Zorv Audio Editor: no private runtime folder for this user; this editor runs on its own");
    return std::nullopt;
}

std::string InstanceChannel::nameFor(std::string_view platform, std::string_view display)
{
    // The line break keeps the two parts distinct: "ab" with "c" and "a" with "bc" give different
    // keys. Hashing keeps characters such as '/' out of the file name and its length fixed, which
    // matters as socket paths have a short limit.
    QByteArray key(platform.data(), qsizetype(platform.size()));
    key += '\n';
    key += QByteArray(display.data(), qsizetype(display.size()));
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return "zorv-audio-editor-" + hash.toStdString();
}

std::string InstanceChannel::sessionName()
{
    QString platform = QGuiApplication::platformName();
    QByteArray display;
    if (platform == QStringLiteral("xcb")) {
        display = qgetenv("DISPLAY");
    } else if (platform.startsWith(QStringLiteral("wayland"))) {
        // Variants such as "wayland-egl" become one name, so starts on the same display meet. On
        // platforms other than these two the display stays empty.
        platform = QStringLiteral("wayland");
        display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0")).toUtf8();
    }
    return nameFor(platform.toStdString(), display.toStdString());
}

} // namespace zorv
