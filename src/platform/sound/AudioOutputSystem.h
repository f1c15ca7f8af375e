#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorv::platform {

// One output of the sound server (a PulseAudio sink).
struct AudioSink {
    uint32_t index = 0;      // valid while the sink exists; a sink that comes back gets a new one
    std::string name;        // stable across unplugging
    std::string description; // what a person reads
    double sampleRate = 0;

    bool operator==(const AudioSink&) const = default;
};

// A failure to reach the server or to open a stream; what() is the server's
// own description of the error.
class AudioOutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills `frames` frames of interleaved 32-bit float samples. Called on the
// server connection's own thread, never on the main thread: it must not block,
// allocate, free or log.
using AudioRenderCallback = std::function<void(float* interleaved, std::size_t frames)>;

// A running output stream. Destroying it stops and closes the stream; once the
// destructor has returned the render callback is not called again and its
// failure callback never runs.
class AudioOutputStream {
public:
    virtual ~AudioOutputStream() = default;
    // How long a frame rendered now takes to be heard, in seconds (0 or more).
    virtual double latencySeconds() const = 0;
    // The index of the sink the stream plays on now (the server may have
    // moved it); nothing when the server does not say.
    virtual std::optional<uint32_t> sinkIndex() const = 0;
};

struct AudioStreamRequest {
    // Nothing: the server's default sink, and the stream follows the server
    // when it moves it (to a new default). A named sink keeps the stream, and
    // its removal ends it.
    std::optional<std::string> sinkName;
    double sampleRate = 44100;
    int channels = 2;
    AudioRenderCallback render;
    // Called on the main thread when the stream stops working: it failed, the
    // server went away or its sink was removed. Called at most once.
    std::function<void()> onFailure;
};

// Keeps a change subscription alive; destroying it ends the subscription.
class AudioOutputSubscription {
public:
    virtual ~AudioOutputSubscription() = default;
};

// The sound server as the playback layer sees it. Main thread only, apart from
// the render callbacks.
class AudioOutputSystem {
public:
    virtual ~AudioOutputSystem() = default;

    // The process's PulseAudio client. It connects lazily and never starts a
    // server itself; while no server can be reached its queries fail.
    static AudioOutputSystem& pulse();

    // The sinks in the server's order; nothing when the server cannot be
    // reached or did not answer (what was read before still holds then).
    virtual std::optional<std::vector<AudioSink>> sinks() = 0;
    // The index of the server's default sink; nothing when it cannot be read.
    virtual std::optional<uint32_t> defaultSinkIndex() = 0;

    // Calls onChange on the main thread after sinks were added or removed, the
    // server's defaults changed, or the server went away or came back; not for
    // a sink's volume or state. A burst of changes may be reported once.
    [[nodiscard]] virtual std::unique_ptr<AudioOutputSubscription> subscribe(std::function<void()> onChange) = 0;

    // Opens and starts a stream of 32-bit float samples; throws AudioOutputError.
    virtual std::unique_ptr<AudioOutputStream> openStream(AudioStreamRequest request) = 0;
};

} // namespace zorv::platform
