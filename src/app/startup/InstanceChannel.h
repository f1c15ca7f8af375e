#pragma once

#include "platform/files/LockFile.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QFileSystemWatcher;
class QLocalServer;
class QLocalSocket;
class QObject;
class QThread;

namespace zorv {

// One editor per desktop session. The first start of the editor for a user
// on a display becomes the session's editor: it holds an exclusive flock on
// "NAME.lock" in the user's private runtime folder for as long as it runs and
// listens on the Unix-domain socket "NAME.socket" beside it. A later start
// cannot take the lock: it connects, hands over its files and ends. The lock
// goes with its process, so an editor that died (kill -9) leaves at most a
// dead socket file, which the next editor replaces.
//
// A request is one frame (see InstanceRequest.h); an empty list is the reopen
// event. A request that is not a list of absolute paths is answered 'n' and
// nothing is done with it. Any other is answered 'c', and taken only once the
// start has confirmed that answer with 'k' on the same connection: a start
// that gave up before (it said the editor did not answer, and ended with a
// failing status) has closed the connection, and its request is let go. The
// editor decides each request once, by shutting the reading side before it
// reads the last byte the start sent: a confirmation the start sends later
// fails at the start, which then tries again or fails. A start answered
// anything else says so, and keeps trying as when it is not answered.
// Connections of other users, frames longer than maxRequestBytes and senders
// that send nothing for stallPatience are closed without taking anything.
//
// The editor takes requests on a thread of the channel's own, so a start is
// answered while the main thread is busy (a long save or read): the request
// is queued for the main thread, where onRequest runs once it is free. When
// the editor begins to end it stops serving first (stopServing): it takes no
// further request, and later starts wait for it to end and become the next
// editor. Everything else is main thread only, and the main thread needs a
// Qt event loop for the requests to arrive.
//
// The socket is the editor's own file, known by its device and inode: the
// editor removes it only while it is still that file, so an editor never
// removes the socket of another. While it serves, the editor watches the
// folder: when its socket or its lock file was removed or replaced (by a
// cleaner, a person), it listens again, once it has made sure the lock file
// there is the one it holds (or taken the lock of the one there now, which
// fails when another editor holds it: this one is then no longer reached).
class InstanceChannel final {
public:
    enum class Outcome {
        serving,    // this process is the session's editor and takes requests
        handedOff,  // the running editor took the files
        unanswered, // an editor runs but did not answer within the patience
        refused,    // the running editor or this start refused the request
        alone,      // no channel could be made: this process runs on its own
        incomplete, // the running editor took the files that could be named
                    // absolutely; the others were reported and left out
        noneNamed,  // files were given and none could be named absolutely
                    // (they were reported); nothing was sent
    };

    // Far above what a command line can carry.
    static constexpr std::uint32_t maxRequestBytes = 16u << 20;
    // How long a later start waits for the running editor, and how long the
    // editor waits for a sender that sends nothing.
    static constexpr std::chrono::milliseconds defaultPatience{5000};

    // The channel called `name` in `folder` (a private folder of this user).
    // Serving, a sender is let go once it sent nothing for `stallPatience`
    // (however long a large request takes as a whole).
    InstanceChannel(std::filesystem::path folder, std::string name,
                    std::chrono::milliseconds stallPatience = defaultPatience);
    // Stops listening (removing the socket) before releasing the lock.
    // Requests taken and not yet handed to onRequest go with it: an editor
    // that ends calls stopServing first.
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Becomes the session's editor when none runs; otherwise hands `files`
    // over to the running one (made absolute against this process's current
    // folder first; empty names are skipped; a name that cannot be made
    // absolute, in a current folder that was deleted, is reported and left
    // out, and the others are still handed over). While the running editor is
    // starting or ending, it keeps trying for `patience`; a running editor
    // that does not answer in time gives `unanswered`, and it does not take
    // the request it was sent, if any, when it runs again.
    Outcome start(const std::vector<std::filesystem::path>& files,
                  std::chrono::milliseconds patience = defaultPatience);

    // Serving: called on the main thread with the files of each later start
    // (absolute paths, byte for byte as the start was given them; none for
    // the reopen event). The start has been answered by then.
    std::function<void(const std::vector<std::filesystem::path>& files)> onRequest;

    // Serving, stops taking requests: the socket goes first, so later starts
    // find no editor to answer them and keep trying until the lock is free;
    // requests not yet confirmed are let go, and those taken before are
    // handed to onRequest before it returns. The lock is kept until the
    // channel goes. Nothing when not serving.
    void stopServing();
    // Serves again after stopServing (while the lock is still held): false
    // when it cannot, and then the lock is freed too.
    bool resumeServing();

    // Test seam: run on the channel's thread as it settles a request waiting
    // for its start's confirmation, right before it reads that confirmation.
    // Set before serving.
    std::function<void()> beforeReadingConfirmation;

    std::filesystem::path socketPath() const;
    std::filesystem::path lockPath() const;

    // The folder for the channel called `name`: $XDG_RUNTIME_DIR when it is
    // an absolute path to a folder of this user that others cannot write to,
    // short enough for the channel's socket names (a socket's path is limited
    // to the kernel's sun_path); otherwise (a root shell, su, cron, a deep
    // runtime folder) "zorv-audio-editor-UID" in the temporary folder, made
    // private to this user, when it passes the same tests; nothing when
    // neither does (the editor then runs on its own).
    static std::optional<std::filesystem::path> privateFolder(std::string_view name);
    // The channel's name for a display: one per Qt platform and display
    // (an X display under xcb, in any of its spellings; WAYLAND_DISPLAY under
    // wayland).
    static std::string nameFor(std::string_view platform, std::string_view display);
    // The name for the display this application is on: under xcb the one Qt
    // took from its -display option (`displayOption`), else DISPLAY.
    static std::string sessionName(const std::optional<std::string>& displayOption = std::nullopt);

private:
    enum class Election { won, lost, failed };
    // What a start was answered; foreign: a byte no editor of this kind sends.
    enum class Answer { taken, refused, none, foreign };
    // A connection on the channel's thread (InstanceChannel.cpp).
    struct Incoming;

    Election elect();
    bool listen();
    void stopListening();
    Answer send(const QByteArray& frame, std::chrono::steady_clock::time_point deadline) const;
    // The name the server is bound to before it is moved into place.
    std::filesystem::path bindingPath() const;
    // On the channel's thread.
    bool serve();
    // Whether the lock held is on the lock file that is there now.
    bool holdsLockFile() const;
    // Called when the folder changed: listens again when the socket or the
    // lock file there is no longer this channel's own.
    void listenAgainWhenGone();
    // Serves again, or lets the lock go for the next editor; where the
    // folder itself is gone, tries again once it is back.
    void serveAgainOrLetGo();
    void serveOnceFolderIsBack();
    static constexpr std::chrono::milliseconds folderPollInterval{500};
    void removeOwnSocket();
    void closeServer();
    void acceptConnections();
    void receive(QLocalSocket& socket, Incoming& incoming);
    void answer(QLocalSocket& socket, Incoming& incoming);
    void settle(QLocalSocket& socket, Incoming& incoming);
    void letGo(QLocalSocket& socket, Incoming& incoming);
    // Queues a request's files for onRequest on the main thread.
    void take(std::vector<std::filesystem::path> files);
    // On the main thread: hands the requests taken to onRequest.
    void deliverTaken();

    std::filesystem::path folder_;
    std::string name_;
    std::chrono::milliseconds stallPatience_;
    // Held on the main thread, and on the channel's thread while it serves
    // (which takes the lock again when the lock file was removed).
    platform::LockFile lock_;
    // The channel's thread, and an object living on it that the server's
    // work is sent to; the server and its connections live there too.
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<QObject> listener_;
    std::unique_ptr<QLocalServer> server_;
    std::unique_ptr<QFileSystemWatcher> folderWatcher_;
    // The socket file this channel made (device, inode), while it listens.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> socketFile_;
    std::vector<std::shared_ptr<Incoming>> connections_;
    // Taken on the channel's thread, handed to onRequest on the main thread.
    std::mutex takenMutex_;
    std::deque<std::vector<std::filesystem::path>> taken_;
    // Lives on the main thread; requests are queued to it, and go with it.
    std::unique_ptr<QObject> mainContext_;
};

} // namespace zorv
