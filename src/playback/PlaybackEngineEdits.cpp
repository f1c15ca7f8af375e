// The edits of a play in progress: loop range, audio, equaliser, analyser, loop flag.
#include "playback/PlaybackEngine.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace zorv {

bool PlaybackEngine::isPlayingFor(const Client& client) const
{
    // If the client has been destroyed, the lock gives a null pointer, which can't equal the
    // address of a live reference, so the answer is false.
    const std::shared_ptr<Client> playing = client_.lock();
    return isPlaying_ && playing.get() == &client;
}

void PlaybackEngine::updateLoop(FrameRange range, int64_t crossfade, bool equalPower)
{
    // An empty range leaves the current loop untouched.
    if (!isPlaying_ || range.isEmpty())
        return;
    {
        std::lock_guard lock(shared_.stateLock);
        RenderState& state = shared_.state;
        const int64_t frames = state.samples.sampleCount() / std::max<int64_t>(1, state.channels);
        // A negative lower bound would make the render read before the samples.
        state.lower = std::max<int64_t>(0, range.lower);
        // The render indexes the samples without checking bounds, so the range must end within
        // them. If this leaves upper at or below lower, the render outputs silence.
        state.upper = std::min(range.upper, frames);
        // The crossfade also reads the frames just before lower, so it can't exceed lower or the
        // loop's length. For range 1000 to 5000 and a requested 2000, it becomes 1000 and those
        // reads begin at frame 0.
        state.crossfade
            = std::max<int64_t>(0, std::min({std::max(state.upper, state.lower) - state.lower, state.lower, crossfade}));
        state.equalPower = equalPower;
    }
    rangeLower_ = range.lower;
    rangeUpper_ = range.upper;
}

bool PlaybackEngine::replaceAudio(const AudioEditorBuffer& buffer, const Client& client)
{
    if (!isPlayingFor(client))
        return false;
    AudioEditorBuffer incoming = buffer; // shares the storage
    bool swapped = false;
    {
        std::lock_guard lock(shared_.stateLock);
        RenderState& state = shared_.state;
        // Range, position and crossfade stay as they are, so they remain valid only for audio of
        // identical size and layout.
        if (incoming.sampleCount() == state.samples.sampleCount() && incoming.channels == state.channels) {
            std::swap(state.samples, incoming);
            swapped = true;
        }
    }
    // The samples played until now are released here, on the main thread and
    // outside the lock.
    return swapped;
}

void PlaybackEngine::setEq(const std::optional<EqSettings>& settings, const Client& client)
{
    if (!isPlayingFor(client))
        return;
    // Without settings, the targets carry on = false, which also switches off the analyser tap
    // when the render takes them. They are built before locking to keep the lock brief.
    const EqTargets targets = settings ? EqTargets(*settings, true) : EqTargets(EqSettings(), false);
    std::lock_guard lock(shared_.eqPendingLock);
    // Targets the render has not yet taken are overwritten, so only the newest apply.
    shared_.eqPending = targets;
}

bool PlaybackEngine::readAnalyzer(const Client& client, std::span<float> input, std::span<float> output)
{
    if (!isPlayingFor(client))
        return false;
    const auto n = static_cast<int64_t>(std::min({static_cast<std::size_t>(RenderShared::ringSize), input.size(), output.size()}));
    const int64_t write = shared_.analyzerWrite.load(std::memory_order_relaxed);
    for (int64_t k = 0; k < n; ++k) {
        // The mask also wraps negative indices while fewer than n samples have been written: with
        // write = 100 and n = 16384, k = 0 gives -16284, which maps to slot 100.
        const auto slot = static_cast<std::size_t>((write - n + k) & RenderShared::ringMask);
        input[static_cast<std::size_t>(k)] = shared_.analyzerIn[slot].load(std::memory_order_relaxed);
        output[static_cast<std::size_t>(k)] = shared_.analyzerOut[slot].load(std::memory_order_relaxed);
    }
    return true;
}

bool PlaybackEngine::setLooping(bool loop, const Client& client)
{
    if (!isPlayingFor(client))
        return false;
    std::lock_guard lock(shared_.stateLock);
    // The next render cycle sees the flag. Switched off, the crossfade stops applying and playing
    // ends at upper; switched on, reaching upper wraps to lower.
    shared_.state.loop = loop;
    return true;
}

} // namespace zorv
