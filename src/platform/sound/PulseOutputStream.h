#pragma once

#include "platform/sound/AudioOutputSystem.h"
#include "platform/sound/PulseConnection.h"
#include "platform/threads/MainThreadRelay.h"

#include <pulse/stream.h>

#include <atomic>
#include <memory>

namespace zorv::platform {

// A playback stream on a connection of its own, so that the render callback
// runs on a thread that does nothing else. A stream on a named sink is opened
// with "don't move": when its sink is removed the server ends the stream
// instead of moving it, and that is reported like any other failure. A stream
// on the default sink may be moved by the server, as when the default changes.
class PulseOutputStream final : public AudioOutputStream {
public:
    // Connects, opens the stream and waits until it runs; throws AudioOutputError.
    explicit PulseOutputStream(AudioStreamRequest request);
    ~PulseOutputStream() override;

    double latencySeconds() const override;
    std::optional<uint32_t> sinkIndex() const override;

private:
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void onState(pa_stream* stream, void* self);
    void connectStream(const AudioStreamRequest& request);
    void reportFailure();

    AudioRenderCallback render_;
    std::shared_ptr<MainThreadRelay> failure_;
    std::atomic<bool> failed_{false};
    std::size_t frameBytes_ = 0;
    std::unique_ptr<PulseConnection> connection_;
    pa_stream* stream_ = nullptr;
};

} // namespace zorv::platform
