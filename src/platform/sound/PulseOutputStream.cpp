#include "platform/sound/PulseOutputStream.h"

#include "platform/sound/RealtimeScheduling.h"

#include <pulse/channelmap.h>
#include <pulse/sample.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace zorv::platform {

namespace {

// The latency asked for (what is queued ahead of what is heard), and how
// much of it may be played before the render is asked for more.
//
// The server splits the 100 ms between the stream's queue and the sink's own
// buffer (on a null sink 70 ms queued, the sink up to 30 ms). The render
// thread runs at real-time priority where that is granted, so on a busy
// machine the wait that matters is the server's own threads getting a core:
// the queue lasts 50 to 70 ms beyond the sink for that, where the 40 ms asked
// for before left 10 to 30 and dropped out. Refills come every 20 ms.
//
// A change made while playing (the equaliser, a new loop) is rendered at the
// next refill, at most 20 ms later, and heard once what was queued before it
// has played: within about 120 ms. The engine sets the playhead back by the
// latency the server measures when a play starts. The start buffer (prebuf)
// is the server's default, the whole queue, so a stream that ran dry starts
// again with all its slack.
constexpr pa_usec_t targetLatencyUsec = 100000;
constexpr pa_usec_t refillUsec = 20000;

bool isDead(pa_stream_state_t state)
{
    return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
}

} // namespace

PulseOutputStream::PulseOutputStream(AudioStreamRequest request)
    : render_(std::move(request.render))
    , failure_(std::make_shared<MainThreadRelay>(std::move(request.onFailure)))
{
    connection_ = std::make_unique<PulseConnection>("Zorv Audio Editor");
    try {
        connectStream(request);
    } catch (...) {
        failure_->cancel();
        PulseConnection::Lock lock(*connection_);
        if (stream_) {
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        throw;
    }
}

void PulseOutputStream::connectStream(const AudioStreamRequest& request)
{
    PulseConnection::Lock lock(*connection_);
    connection_->setLostHandler([this] { reportFailure(); });

    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = request.sampleRate > 0 && request.sampleRate < 4.0e9 ? static_cast<uint32_t>(request.sampleRate) : 0;
    spec.channels = request.channels > 0 && request.channels <= static_cast<int>(PA_CHANNELS_MAX) ? static_cast<uint8_t>(request.channels) : 0;
    if (!pa_sample_spec_valid(&spec))
        throw AudioOutputError("invalid sample format (" + std::to_string(request.sampleRate) + " Hz, "
                               + std::to_string(request.channels) + " channels)");
    frameBytes_ = pa_frame_size(&spec);

    pa_channel_map map;
    pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    stream_ = pa_stream_new(connection_->context(), "Playback", &spec, &map);
    if (!stream_)
        throw AudioOutputError(connection_->lastError());
    pa_stream_set_state_callback(stream_, &PulseOutputStream::onState, this);
    pa_stream_set_write_callback(stream_, &PulseOutputStream::onWrite, this);
    // On the loop's thread, which renders, before the stream first asks for audio.
    pa_mainloop_api_once(
        pa_threaded_mainloop_get_api(connection_->loop()), [](pa_mainloop_api*, void*) { requestRealtimeScheduling(); },
        nullptr);

    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(targetLatencyUsec, &spec));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes(refillUsec, &spec));
    attr.fragsize = static_cast<uint32_t>(-1);
    const auto pinned = request.sinkName ? PA_STREAM_DONT_MOVE : PA_STREAM_NOFLAGS;
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING
                                                      | PA_STREAM_AUTO_TIMING_UPDATE | pinned);
    const char* sink = request.sinkName ? request.sinkName->c_str() : nullptr;
    if (pa_stream_connect_playback(stream_, sink, &attr, flags, nullptr, nullptr) < 0)
        throw AudioOutputError(connection_->lastError());
    const bool ready = connection_->waitUntil([this] {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        return state == PA_STREAM_READY || isDead(state);
    });
    if (connection_->timedOut())
        throw PulseTimeout();
    if (!ready || pa_stream_get_state(stream_) != PA_STREAM_READY)
        throw AudioOutputError(connection_->lastError());
}

PulseOutputStream::~PulseOutputStream()
{
    failure_->cancel();
    {
        PulseConnection::Lock lock(*connection_);
        connection_->setLostHandler(nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    connection_.reset(); // stops the loop's thread: no callback runs after this
}

double PulseOutputStream::latencySeconds() const
{
    PulseConnection::Lock lock(*connection_);
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream_, &usec, &negative) == 0)
        return negative ? 0.0 : static_cast<double>(usec) / 1e6;
    // No timing information yet: the queue the server was asked to keep.
    if (const pa_buffer_attr* attr = pa_stream_get_buffer_attr(stream_))
        return static_cast<double>(pa_bytes_to_usec(attr->tlength, pa_stream_get_sample_spec(stream_))) / 1e6;
    return static_cast<double>(targetLatencyUsec) / 1e6;
}

std::optional<uint32_t> PulseOutputStream::sinkIndex() const
{
    PulseConnection::Lock lock(*connection_);
    const uint32_t index = pa_stream_get_device_index(stream_);
    if (index == PA_INVALID_INDEX)
        return std::nullopt;
    return index;
}

void PulseOutputStream::onWrite(pa_stream* stream, std::size_t bytes, void* self)
{
    auto* out = static_cast<PulseOutputStream*>(self);
    while (bytes >= out->frameBytes_) {
        void* data = nullptr;
        std::size_t length = bytes;
        if (pa_stream_begin_write(stream, &data, &length) < 0 || !data)
            return;
        const std::size_t frames = length / out->frameBytes_;
        if (frames == 0) {
            pa_stream_cancel_write(stream);
            return;
        }
        length = frames * out->frameBytes_;
        out->render_(static_cast<float*>(data), frames);
        if (pa_stream_write(stream, data, length, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        bytes -= std::min(bytes, length);
    }
}

void PulseOutputStream::onState(pa_stream* stream, void* self)
{
    auto* out = static_cast<PulseOutputStream*>(self);
    if (isDead(pa_stream_get_state(stream)))
        out->reportFailure();
    out->connection_->signal();
}

void PulseOutputStream::reportFailure()
{
    if (!failed_.exchange(true))
        failure_->post();
}

} // namespace zorv::platform
