#include "app/startup/InstanceChannel.h"

#include "app/startup/InstanceChannelClient.h"
#include "app/startup/InstanceChannelServer.h"
#include "app/startup/InstanceChannelWatcher.h"
#include "app/startup/InstanceRequest.h"
#include "platform/system/Log.h"

#include <QObject>
#include <QThread>

#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using InstanceChannelClient::Answer;
using Election = InstanceChannelElection::Result;

// Between two tries to reach an editor that is starting or ending.
constexpr std::chrono::milliseconds retryInterval{10};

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

} // namespace

InstanceChannel::InstanceChannel(std::filesystem::path folder, std::string name,
                                 std::chrono::milliseconds stallPatience)
    : files_(std::move(folder), std::move(name))
    , stallPatience_(stallPatience)
    , election_(files_.lock())
    , inbox_([this](const std::vector<fs::path>& files) {
        if (onRequest)
            onRequest(files);
    })
{
}

InstanceChannel::~InstanceChannel()
{
    // The socket goes while the lock is still held, so no editor that comes
    // next has listened by then.
    stopListening();
    election_.release();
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
        switch (election_.elect()) {
        case Election::won:
            if (afterStep)
                afterStep(InstanceChannelStep::elected);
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
        if (frame.size() - InstanceRequest::headerBytes > qsizetype(InstanceRequest::maxRequestBytes)) {
            platform::log("Zorv Audio Editor: too many files to hand to the running editor");
            return Outcome::refused;
        }
        // No answer: the editor is still starting (it holds the lock but does
        // not listen yet), ending, or busy.
        switch (InstanceChannelClient::send(socketPath(), frame, deadline)) {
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

bool InstanceChannel::listen()
{
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("InstanceChannel"));
    listener_ = std::make_unique<QObject>();
    listener_->moveToThread(thread_.get());
    thread_->start();
    bool listening = false;
    QMetaObject::invokeMethod(
        listener_.get(),
        [this, &listening] {
            server_ = std::make_unique<InstanceChannelServer>(
                files_, stallPatience_, [this](std::vector<fs::path> files) { inbox_.put(std::move(files)); },
                beforeReadingConfirmation, afterStep);
            watcher_ = std::make_unique<InstanceChannelWatcher>(files_, election_, *server_, afterStep);
            listening = watcher_->serve();
        },
        Qt::BlockingQueuedConnection);
    if (listening)
        return true;
    stopListening();
    // Later starts find no editor to hand their files to and run on their own too.
    election_.release();
    return false;
}

void InstanceChannel::stopListening()
{
    if (!thread_)
        return;
    // The server and its connections go on their own thread, and the socket
    // with them; the watcher goes first, so nothing listens again meanwhile.
    QMetaObject::invokeMethod(
        listener_.get(),
        [this] {
            watcher_.reset();
            server_.reset();
        },
        Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    listener_.reset();
    thread_.reset();
}

void InstanceChannel::stopServing()
{
    stopListening();
    if (onRequest)
        inbox_.deliver();
}

std::vector<fs::path> InstanceChannel::takeUndelivered()
{
    std::vector<fs::path> files;
    for (std::vector<fs::path>& request : inbox_.take())
        files.insert(files.end(), std::make_move_iterator(request.begin()), std::make_move_iterator(request.end()));
    return files;
}

bool InstanceChannel::resumeServing()
{
    return election_.isOpen() && !thread_ && listen();
}

} // namespace zorv
