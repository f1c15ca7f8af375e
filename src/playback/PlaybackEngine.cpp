/*
 * Plays a range of a buffer through an output stream that is kept between plays and reports
 * position and peak to a client. play stops what ran before, has prepare reuse or open the stream,
 * and hands the samples to the render callback through installState. From then on a timer runs
 * tick, which reads what the render side left in shared_ and ends playback once it is marked
 * finished. State shared with the render callback is touched only under its locks or as atomics.
 * An idle stream is closed after a delay, or at once when the resolved device changes.
 */
#include "playback/PlaybackEngine.h"

#include "audio/codec/AudioFileError.h"
#include "playback/AudioDevices.h"
#include "playback/RenderCycle.h"
#include "platform/system/Log.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

namespace zorv {

PlaybackEngine& PlaybackEngine::shared()
{
    // Kept until the process ends, like the device list it listens to.
    static auto* engine = new PlaybackEngine(AudioDevices::shared(), platform::AudioOutputSystem::pulse());
    return *engine;
}

PlaybackEngine::PlaybackEngine(AudioDevices& devices, platform::AudioOutputSystem& system)
    : devices_(devices)
    , system_(system)
{
    devicesObservation_ = platform::NotificationCenter::shared().observe(
        AudioDevices::didChange, [this](const void*) { devicesChanged(); });
}

PlaybackEngine::~PlaybackEngine()
{
    // The timers' callbacks use this object, and the render callback holds a pointer to shared_,
    // so all three have to end before the members go. The client is not told.
    timer_.stop();
    idleTeardown_.stop();
    stream_.reset(); // no render call after this
}

void PlaybackEngine::play(const AudioEditorBuffer& buffer, FrameRange range, int64_t start, bool loop,
                          int64_t crossfade, bool equalPower, Fades fades, const std::optional<EqSettings>& eq,
                          std::weak_ptr<Client> client)
{
    // Comes first so that the previous client gets its last peak and its empty position before
    // anything of the new playback is set up.
    stop();
    const std::shared_ptr<Client> caller = client.lock();
    // A range reaching outside the buffer would make the render read outside
    // the samples: it is held to the buffer, and one with nothing left plays nothing.
    const std::optional<FrameRange> playable = buffer.channels > 0 ? buffer.clampedRange(range) : std::nullopt;
    if (playable) {
        range = *playable;
        const int64_t channels = std::min<int64_t>(buffer.channels, 2);
        const auto rate = static_cast<double>(buffer.sampleRate);
        try {
            prepare(rate, channels);
        } catch (const std::exception& error) {
            platform::log(std::string(failurePrefix) + error.what());
            if (caller)
                caller->playbackPosition(std::nullopt);
            // playbackStarted is called on every path, also after a failure or for an empty range,
            // so it does not tell the client that sound is running.
            if (caller)
                caller->playbackStarted();
            return;
        }
        idleTeardown_.stop();
        // The start may lie before the range but not past its last frame: with a range of 1000 to
        // 5000, a start of 200 stays 200 and 9000 becomes 4999.
        const int64_t s = std::min(range.upper - 1, std::max<int64_t>(start, 0));
        auto processor = std::make_unique<EqProcessor>(rate, channels);
        processor->setTargets(eq ? EqTargets(*eq, true) : EqTargets(EqSettings(), false));
        processor->reset();
        installState(buffer, range, s, loop, crossfade, equalPower, fades, std::move(processor), eq.has_value());

        startFrame_ = s;
        rangeLower_ = range.lower;
        rangeUpper_ = range.upper;
        lastRendered_ = s;
        wrapped_ = false;
        client_ = std::move(client);
        isPlaying_ = true;
        timer_.start(tickSeconds, [this] { tick(); });
        if (caller)
            caller->playbackPosition(static_cast<double>(s));
    }
    if (caller)
        caller->playbackStarted();
}

void PlaybackEngine::installState(const AudioEditorBuffer& buffer, FrameRange range, int64_t start, bool loop,
                                  int64_t crossfade, bool equalPower, Fades fades, std::unique_ptr<EqProcessor> eq,
                                  bool eqTap)
{
    {
        std::lock_guard lock(shared_.eqPendingLock);
        shared_.eqPending.reset();
    }
    {
        std::lock_guard lock(shared_.peakLock);
        shared_.peak = 0;
    }
    // Reset before the new state is installed; done afterwards, this could overwrite what a first
    // render call had already reported.
    shared_.finished.store(0, std::memory_order_relaxed);
    shared_.position.store(start, std::memory_order_relaxed);

    const int64_t length = range.upper - range.lower;
    AudioEditorBuffer samples = buffer; // shares the storage
    {
        std::lock_guard lock(shared_.stateLock);
        RenderState& state = shared_.state;
        std::swap(state.samples, samples);
        state.channels = buffer.channels;
        state.lower = range.lower;
        state.upper = range.upper;
        state.position = start;
        state.loop = loop;
        state.playing = true;
        // Capped by the frames that lie ahead of the range as well as by its length: a crossfade
        // of 5000 on a range of 2000 to 10000 becomes 2000, and a range starting at frame 0 gets
        // none.
        state.crossfade = std::max<int64_t>(0, std::min({crossfade, range.lower, length}));
        state.equalPower = equalPower;
        // Each fade is held to the length on its own, so the two may overlap: on 1000 frames, 800
        // in and 700 out both stay.
        state.fadeIn = std::min(length, std::max<int64_t>(0, fades.in));
        state.fadeOut = std::min(length, std::max<int64_t>(0, fades.out));
        std::swap(state.eq, eq);
        state.eqTap = eqTap;
        state.peakCarry = 0;
    }
    // What the state held before is released here, outside the lock.
}

void PlaybackEngine::prepare(double sampleRate, int64_t channels)
{
    const std::optional<uint32_t> device = devices_.resolvedDeviceID();
    // With no device resolved, both ids are empty and compare equal even after the system default
    // has moved, so the sink the stream really plays on is checked too.
    if (stream_ && (device != engineDeviceID_ || (!device && !onDefaultOutput())))
        teardown();
    if (!(std::isfinite(sampleRate) && sampleRate >= 1 && sampleRate <= 4294967295.0) || channels < 1 || channels > 2)
        throw AudioFileError::unsupported("playback format");
    if (!stream_ || streamRate_ != sampleRate || streamChannels_ != channels)
        openOutput(sampleRate, channels, device);
    // Read again on every play, since a reused stream may report another latency by now. At 48000
    // Hz, 0.25 s gives 12000 frames.
    latencyFrames_ = static_cast<int64_t>(sampleRate * std::max(0.0, stream_->latencySeconds()));
}

bool PlaybackEngine::onDefaultOutput() const
{
    // A stream that cannot say where it plays is taken to be where it was put.
    const std::optional<uint32_t> sink = stream_->sinkIndex();
    return !sink || *sink == devices_.defaultOutputID.peek();
}

void PlaybackEngine::openOutput(double sampleRate, int64_t channels, std::optional<uint32_t> device)
{
    // The old stream and its description go first, so if openStream throws, the engine is left
    // with no output and the next play tries again.
    stream_.reset();
    streamRate_ = 0;
    streamChannels_ = 0;
    engineDeviceID_.reset();

    platform::AudioStreamRequest request;
    if (device)
        request.sinkName = devices_.uidOf(*device);
    request.sampleRate = sampleRate;
    request.channels = static_cast<int>(channels);
    // Captures the channel count by value, so a stream renders with the count it was opened with
    // for as long as it lives.
    request.render = [shared = &shared_, channels](float* out, std::size_t frames) {
        renderCycle(*shared, out, static_cast<int64_t>(frames), channels);
    };
    // A failed stream, a server that went away or a removed sink: the output
    // is gone, and the next play opens a new one.
    request.onFailure = [this] { teardown(); };
    stream_ = system_.openStream(std::move(request));
    streamRate_ = sampleRate;
    streamChannels_ = channels;
    engineDeviceID_ = device;
}

void PlaybackEngine::stop()
{
    timer_.stop();
    // Makes a repeated stop harmless: the client gets its closing reports once, and a handler that
    // calls stop again returns here because the flag is cleared before any handler runs.
    if (!isPlaying_)
        return;
    isPlaying_ = false;
    // Takes over the samples and the processor under the lock, so that they are freed when this
    // method returns and not while the render callback could find the lock busy.
    AudioEditorBuffer samples;
    std::unique_ptr<EqProcessor> eq;
    {
        std::lock_guard lock(shared_.stateLock);
        shared_.state.playing = false;
        std::swap(shared_.state.samples, samples);
        std::swap(shared_.state.eq, eq);
    }
    const std::shared_ptr<Client> client = std::exchange(client_, {}).lock();
    if (client) {
        client->playbackPeak(takePeak());
        client->playbackPosition(std::nullopt);
    }
    scheduleIdleTeardown();
}

float PlaybackEngine::takePeak()
{
    // Taking the peak also clears it, so each report covers only what was rendered since the one
    // before.
    std::lock_guard lock(shared_.peakLock);
    return std::exchange(shared_.peak, 0.0f);
}

void PlaybackEngine::tick()
{
    if (!isPlaying_)
        return;
    std::shared_ptr<Client> client = client_.lock();
    if (client) {
        client->playbackPeak(takePeak());
        if (!isPlaying_)
            return; // the client stopped playing from its peak handler
    }
    if (shared_.finished.load(std::memory_order_relaxed) != 0) {
        stop();
        return;
    }
    const int64_t position = shared_.position.load(std::memory_order_relaxed);
    // A position that moved backwards is the sign of a loop wrap. The flag then stays set until
    // the next play.
    if (position < lastRendered_)
        wrapped_ = true;
    lastRendered_ = position;
    // The listener is behind the render by the latency. With a range of 1000 to 5000 and a latency
    // of 300, position 1100 gives 800: after a wrap that becomes 4800, while before one it is held
    // at the start frame.
    int64_t heard = position - latencyFrames_;
    if (wrapped_) {
        // Just after a wrap the frame heard may still be one before the loop
        // start: it lies as far before the loop end.
        if (heard < rangeLower_)
            heard = rangeUpper_ - (rangeLower_ - heard);
    } else {
        heard = std::max(heard, startFrame_);
    }
    // The lower bound allows for a start ahead of the range, and also catches a latency longer
    // than the loop: range 1000 to 1400, start 1200, position 1100 and latency 600 give 900 above,
    // reported as 1000.
    if (client)
        client->playbackPosition(
            static_cast<double>(std::min(rangeUpper_, std::max(std::min(startFrame_, rangeLower_), heard))));
}

void PlaybackEngine::scheduleIdleTeardown()
{
    idleTeardown_.start(idleTeardownSeconds, [this] {
        idleTeardown_.stop();
        // Checked again because a client that starts playing from its handler inside stop does so
        // before stop arms this timer.
        if (!isPlaying_)
            teardown();
    });
}

void PlaybackEngine::teardown()
{
    // stop arms the idle timer when something was playing, so the timer is cancelled after it and
    // not before.
    stop();
    idleTeardown_.stop();
    stream_.reset();
    streamRate_ = 0;
    streamChannels_ = 0;
    engineDeviceID_.reset();
}

void PlaybackEngine::devicesChanged()
{
    // Most announcements leave the stream alone. A chosen device that vanishes, returns or comes
    // back under another id closes it, while a moved system default is left for prepare to notice
    // at the next play.
    if (stream_ && devices_.resolvedDeviceID() != engineDeviceID_)
        teardown();
}

} // namespace zorv
