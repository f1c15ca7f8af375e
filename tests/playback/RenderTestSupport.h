#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "playback/RenderCycle.h"
#include "playback/RenderShared.h"

#include <cstdint>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace zorv::test {

// A buffer whose sample (frame f, channel c) is f * channels + c, so every
// output sample tells which source sample (and gain) it came from. Exact in
// floats up to 2^24.
inline AudioEditorBuffer indexBuffer(int64_t frames, int64_t channels, int64_t rate = 48000)
{
    SampleVector samples(static_cast<std::size_t>(frames * channels));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i);
    return AudioEditorBuffer(std::move(samples), channels, rate);
}

inline AudioEditorBuffer constantBuffer(int64_t frames, int64_t channels, float value)
{
    return AudioEditorBuffer(SampleVector(static_cast<std::size_t>(frames * channels), value), channels, 48000);
}

struct RenderSetup {
    int64_t lower = 0, upper = 0, position = 0;
    bool loop = false;
    int64_t crossfade = 0;
    bool equalPower = false;
    int64_t fadeIn = 0, fadeOut = 0;
};

inline std::unique_ptr<RenderShared> playingState(const AudioEditorBuffer& buffer, const RenderSetup& setup)
{
    auto shared = std::make_unique<RenderShared>();
    RenderState& state = shared->state;
    state.samples = buffer;
    state.channels = buffer.channels;
    state.lower = setup.lower;
    state.upper = setup.upper;
    state.position = setup.position;
    state.loop = setup.loop;
    state.playing = true;
    state.crossfade = setup.crossfade;
    state.equalPower = setup.equalPower;
    state.fadeIn = setup.fadeIn;
    state.fadeOut = setup.fadeOut;
    return shared;
}

// One cycle into an output prefilled with a value the render never writes.
inline std::vector<float> renderOnce(RenderShared& shared, int64_t frames, int64_t outChannels)
{
    std::vector<float> out(static_cast<std::size_t>(frames * outChannels), -7.0f);
    renderCycle(shared, out.data(), frames, outChannels);
    return out;
}

// Holds a lock on another thread for its lifetime, as the main thread does
// while the render thread runs (try_lock on a mutex the caller itself owns
// would be undefined).
class HeldElsewhere {
public:
    explicit HeldElsewhere(platform::UnfairLock& lock)
    {
        std::promise<void> held;
        std::future<void> isHeld = held.get_future();
        thread_ = std::thread([&lock, &held, release = release_.get_future()]() mutable {
            lock.lock();
            held.set_value();
            release.wait();
            lock.unlock();
        });
        isHeld.wait();
    }
    ~HeldElsewhere()
    {
        release_.set_value();
        thread_.join();
    }
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;

private:
    std::promise<void> release_;
    std::thread thread_;
};

} // namespace zorv::test
