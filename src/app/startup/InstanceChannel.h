#pragma once

#include "app/startup/InstanceChannelElection.h"
#include "app/startup/InstanceChannelFiles.h"
#include "app/startup/InstanceChannelInbox.h"
#include "app/startup/InstanceChannelStep.h"
#include "platform/threads/Patience.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QThread;

namespace zorv {

class InstanceChannelServer;
class InstanceChannelWatcher;

// One editor per desktop session (docs/ARCHITECTURE.md), as a start of the
// editor sees it: a start either becomes the session's editor, which takes
// later starts' requests until it stops serving, or hands its files to the
// editor running and ends.
//
// The editor takes requests on a thread of the channel's own, so a start is
// answered while the main thread is busy; its requests are delivered to
// onRequest on the main thread once that is free. Everything else is main
// thread only, and the main thread needs a Qt event loop for the requests to
// arrive.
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

    // The channel called `name` (InstanceChannelName) in `folder`
    // (InstanceChannelFiles::chooseFolder). Serving, a sender is let go once it
    // sent nothing for `stallPatience` (however long a large request takes as
    // a whole).
    InstanceChannel(std::filesystem::path folder, std::string name,
                    std::chrono::milliseconds stallPatience = platform::kInstanceChannelPatience);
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
    // the request it was sent, if any, when it runs again. A start answered
    // in a way no editor of this kind answers says so, and keeps trying.
    Outcome start(const std::vector<std::filesystem::path>& files,
                  std::chrono::milliseconds patience = platform::kInstanceChannelPatience);

    // Serving: called on the main thread with the files of each later start
    // (absolute paths, byte for byte as the start was given them; none for
    // the reopen event). The start has been answered by then.
    std::function<void(const std::vector<std::filesystem::path>& files)> onRequest;

    // Serving, stops taking requests: the socket goes first, so later starts
    // find no editor to answer them and keep trying until the lock is free;
    // requests not yet confirmed are let go, and those taken before are
    // handed to onRequest before it returns (without one, they wait for
    // takeUndelivered). The lock is kept until the channel goes. Nothing
    // when not serving.
    void stopServing();
    // Serves again after stopServing (while the lock is still held): false
    // when it cannot, and then the lock is freed too.
    bool resumeServing();
    // Any thread (the end's watch, the main thread held): the files of the
    // requests taken and not yet handed to onRequest, which then never are.
    std::vector<std::filesystem::path> takeUndelivered();

    // Test seam: run on the channel's thread as it settles a request waiting
    // for its start's confirmation, right before it reads that confirmation.
    // Set before serving.
    std::function<void()> beforeReadingConfirmation;
    // Test seam: run after each step of taking the session and of listening
    // again (InstanceChannelStep), on the thread that took it. Set before
    // start.
    InstanceChannelSteps afterStep;

    std::filesystem::path socketPath() const { return files_.socket(); }
    std::filesystem::path lockPath() const { return files_.lock(); }

private:
    // Starts the channel's thread and serves there; false (the lock freed)
    // when it cannot.
    bool listen();
    // Stops serving and ends the channel's thread.
    void stopListening();

    InstanceChannelFiles files_;
    std::chrono::milliseconds stallPatience_;
    InstanceChannelElection election_;
    InstanceChannelInbox inbox_;
    // The channel's thread, and an object living on it that the serving
    // work is sent to; the server and its watcher live there too.
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<QObject> listener_;
    std::unique_ptr<InstanceChannelServer> server_;
    std::unique_ptr<InstanceChannelWatcher> watcher_;
};

} // namespace zorv
