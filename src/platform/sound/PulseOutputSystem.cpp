/*
 * Serves sink queries and change notices over one shared PulseAudio connection, which connection()
 * makes or replaces when needed. A query sends a request and waits while a callback on the loop's
 * thread fills a struct on the caller's stack and signals. Sink and server events take the other
 * way: they post to a relay, which then posts to each subscriber's own relay. A lost connection is
 * dropped, and a timer tries again while anyone is subscribed.
 */
#include "platform/sound/PulseOutputSystem.h"

#include "platform/sound/PulseOutputStream.h"

#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <algorithm>
#include <string>
#include <utility>

namespace zorv::platform {

namespace {

struct SinkListQuery {
    PulseConnection* connection;
    std::vector<AudioSink> sinks;
    bool done = false;
    bool failed = false;
};

// Runs once per sink with eol 0, then once more with eol positive at the end of the list or
// negative on an error, so two sinks make three calls. An error sets done as well as failed, so
// done alone does not mean the list is complete.
void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* user)
{
    auto* query = static_cast<SinkListQuery*>(user);
    if (eol < 0)
        query->failed = true;
    if (eol != 0)
        query->done = true;
    else if (info)
        query->sinks.push_back({info->index, info->name ? info->name : "", info->description ? info->description : "",
                                static_cast<double>(info->sample_spec.rate)});
    query->connection->signal();
}

struct DefaultSinkQuery {
    PulseConnection* connection;
    std::optional<std::string> name;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* user)
{
    auto* query = static_cast<DefaultSinkQuery*>(user);
    // The name is copied because libpulse owns info only during the callback. It stays empty when
    // the request failed or no default sink is set.
    if (info && info->default_sink_name)
        query->name = info->default_sink_name;
    query->connection->signal();
}

} // namespace

class PulseOutputSystem::Subscription final : public AudioOutputSubscription {
public:
    Subscription(PulseOutputSystem& system, std::shared_ptr<MainThreadRelay> relay)
        : system_(system)
        , relay_(std::move(relay))
    {
    }
    // The system must still exist here, as the relay is taken off its list.
    ~Subscription() override
    {
        relay_->cancel();
        system_.removeSubscriber(relay_.get());
    }

private:
    PulseOutputSystem& system_;
    std::shared_ptr<MainThreadRelay> relay_;
};

PulseOutputSystem::~PulseOutputSystem()
{
    // The connection goes first: its callbacks hold raw pointers to both relays and run on its
    // thread.
    connection_.reset();
    if (lost_)
        lost_->cancel();
    if (changed_)
        changed_->cancel();
}

PulseConnection* PulseOutputSystem::connection()
{
    if (hung_)
        return nullptr;
    // The lock lives only in this block, so it is released before the reset below destroys a dead
    // connection.
    if (connection_) {
        PulseConnection::Lock lock(*connection_);
        if (connection_->isReady())
            return connection_.get();
    }
    connection_.reset();
    try {
        connection_ = std::make_unique<PulseConnection>("Zorv Audio Editor");
    } catch (const PulseTimeout&) {
        hung_ = true;
        return nullptr;
    } catch (const AudioOutputError&) {
        return nullptr;
    }
    // Both relays are made once and outlive each connection, which keeps the raw pointers given to
    // its callbacks valid.
    if (!lost_)
        lost_ = std::make_shared<MainThreadRelay>([this] { connectionLost(); });
    if (!changed_)
        changed_ = std::make_shared<MainThreadRelay>([this] { notifySubscribers(); });
    {
        PulseConnection::Lock lock(*connection_);
        connection_->setLostHandler([relay = lost_.get()] { relay->post(); });
    }
    subscribeToEvents();
    // Subscribing waits for the server too; if that timed out, the connection is dropped here and
    // the return below gives null.
    dropIfHung();
    return connection_.get();
}

void PulseOutputSystem::dropIfHung()
{
    bool timedOut = false;
    if (connection_) {
        // The flag is copied out so that the lock is gone before the connection is destroyed.
        PulseConnection::Lock lock(*connection_);
        timedOut = connection_->timedOut();
    }
    if (timedOut) {
        hung_ = true;
        connection_.reset();
    }
}

void PulseOutputSystem::subscribeToEvents()
{
    PulseConnection::Lock lock(*connection_);
    pa_context_set_subscribe_callback(
        connection_->context(),
        [](pa_context*, pa_subscription_event_type_t type, uint32_t, void* relay) {
            if (isDeviceEvent(type))
                static_cast<MainThreadRelay*>(relay)->post();
        },
        changed_.get());
    const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER);
    connection_->await(pa_context_subscribe(
        connection_->context(), mask,
        [](pa_context*, int, void* connection) { static_cast<PulseConnection*>(connection)->signal(); },
        connection_.get()));
}

// The low bits name the facility and the next ones the kind of event. For example, 0x20 (sink
// removed) and 0x17 (server changed) give true, while 0x10 (sink changed) gives false.
bool PulseOutputSystem::isDeviceEvent(unsigned eventType)
{
    const unsigned facility = eventType & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const unsigned kind = eventType & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK)
        return kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE;
    return facility == PA_SUBSCRIPTION_EVENT_SERVER;
}

void PulseOutputSystem::connectionLost()
{
    connection_.reset();
    notifySubscribers();
    startReconnecting();
}

void PulseOutputSystem::startReconnecting()
{
    // While hung_ is set, connection() returns null at once, so the ticks go on without waiting
    // for the server.
    if (!subscribers_.empty() && !reconnect_.isActive())
        reconnect_.start(reconnectSeconds, [this] {
            // Removing the last subscriber does not stop the timer; the next tick does.
            if (subscribers_.empty()) {
                reconnect_.stop();
            } else if (connection()) {
                reconnect_.stop();
                notifySubscribers();
            }
        });
}

void PulseOutputSystem::notifySubscribers()
{
    for (const auto& relay : subscribers_)
        relay->post();
}

void PulseOutputSystem::removeSubscriber(const MainThreadRelay* relay)
{
    // Each subscription has a relay of its own, so the address identifies one entry.
    std::erase_if(subscribers_, [relay](const auto& entry) { return entry.get() == relay; });
}

// An empty list means the server has no sinks; nullopt means it could not be asked or did not
// answer in full.
std::optional<std::vector<AudioSink>> PulseOutputSystem::sinks()
{
    PulseConnection* c = connection();
    if (!c)
        return std::nullopt;
    SinkListQuery query{c, {}};
    bool answered = false;
    {
        PulseConnection::Lock lock(*c);
        answered = c->await(pa_context_get_sink_info_list(c->context(), &onSinkInfo, &query));
    }
    // Called after the lock is released, since it takes the lock itself and may destroy the
    // connection c points to.
    dropIfHung();
    if (!answered || query.failed || !query.done)
        return std::nullopt;
    return std::move(query.sinks);
}

std::optional<uint32_t> PulseOutputSystem::defaultSinkIndex()
{
    PulseConnection* c = connection();
    if (!c)
        return std::nullopt;
    std::optional<uint32_t> index;
    {
        PulseConnection::Lock lock(*c);
        DefaultSinkQuery server{c, {}};
        SinkListQuery sink{c, {}};
        // Two round trips: the server gives the default sink's name, and the name gives its index.
        // The order of the conditions matters, as the name is dereferenced only once it is known
        // to be set.
        if (c->await(pa_context_get_server_info(c->context(), &onServerInfo, &server)) && server.name
            && c->await(pa_context_get_sink_info_by_name(c->context(), server.name->c_str(), &onSinkInfo, &sink))
            && !sink.failed && !sink.sinks.empty())
            index = sink.sinks.front().index;
    }
    dropIfHung();
    return index;
}

std::unique_ptr<AudioOutputSubscription> PulseOutputSystem::subscribe(std::function<void()> onChange)
{
    auto relay = std::make_shared<MainThreadRelay>(std::move(onChange));
    // Added before connecting, because startReconnecting does nothing while the list is empty.
    subscribers_.push_back(relay);
    if (!connection())
        startReconnecting(); // look for a server that starts later
    return std::make_unique<Subscription>(*this, std::move(relay));
}

std::unique_ptr<AudioOutputStream> PulseOutputSystem::openStream(AudioStreamRequest request)
{
    // A Play looks for a server that did not answer before; when it answers
    // now, the device list is read again.
    const bool wasHung = std::exchange(hung_, false);
    try {
        auto stream = std::make_unique<PulseOutputStream>(std::move(request));
        if (wasHung)
            notifySubscribers();
        return stream;
    } catch (const PulseTimeout&) {
        // Only a time-out marks the server as hung again; after other errors the queries may go on
        // trying to connect.
        hung_ = true;
        throw;
    }
}

AudioOutputSystem& AudioOutputSystem::pulse()
{
    // Kept until the process ends: its timer and connection must not be torn
    // down after the application object is gone.
    static auto* system = new PulseOutputSystem;
    return *system;
}

} // namespace zorv::platform
