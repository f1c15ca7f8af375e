#pragma once

#include "platform/sound/AudioOutputSystem.h"
#include "platform/sound/PulseConnection.h"
#include "platform/threads/Dispatch.h"
#include "platform/threads/MainThreadRelay.h"

#include <memory>
#include <vector>

namespace zorv::platform {

// AudioOutputSystem over PulseAudio (PipeWire desktops serve it through
// pipewire-pulse). Queries and change events share one connection, made on
// first use and made again after the server went away; streams have their own.
//
// A server that did not answer in time (kSoundServerPatience) is
// taken for hung: the queries fail at once, as with no server, and nothing
// looks for it again until the next stream is opened (the next Play), so
// the main thread waits for it once, not on every query or reconnection try.
class PulseOutputSystem final : public AudioOutputSystem {
public:
    PulseOutputSystem() = default;
    ~PulseOutputSystem() override;

    std::optional<std::vector<AudioSink>> sinks() override;
    std::optional<uint32_t> defaultSinkIndex() override;
    std::unique_ptr<AudioOutputSubscription> subscribe(std::function<void()> onChange) override;
    std::unique_ptr<AudioOutputStream> openStream(AudioStreamRequest request) override;

    // How often a lost server is looked for again while someone is subscribed.
    static constexpr double reconnectSeconds = 2.0;

    // Whether a subscription event (a pa_subscription_event_type_t) changes
    // what the device list shows: a sink added or removed, or the server's
    // defaults. A sink's own changes (volume, mute, running or suspended)
    // come with every stream that starts or stops and are not reported.
    static bool isDeviceEvent(unsigned eventType);

private:
    class Subscription;

    // The connection, made (again) when there is none or it died; null when no
    // server can be reached.
    PulseConnection* connection();
    void subscribeToEvents();
    void connectionLost();
    void startReconnecting();
    void notifySubscribers();
    void removeSubscriber(const MainThreadRelay* relay);
    // After a query: a connection whose server did not answer in time is dropped.
    void dropIfHung();

    std::unique_ptr<PulseConnection> connection_;
    // Set on the connection's thread when the server went away.
    std::shared_ptr<MainThreadRelay> lost_;
    // Set on the connection's thread by sink and server events.
    std::shared_ptr<MainThreadRelay> changed_;
    std::vector<std::shared_ptr<MainThreadRelay>> subscribers_;
    RepeatingTimer reconnect_;
    bool hung_ = false;
};

} // namespace zorv::platform
