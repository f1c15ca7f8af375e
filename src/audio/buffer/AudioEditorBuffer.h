#pragma once

#include "audio/buffer/FrameRange.h"
#include "audio/buffer/SampleVector.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace zorv {

// The audio as a value: interleaved 32-bit float samples (frame f, channel c
// at f * channels + c), the channel count and a whole-hertz sample rate.
//
// The sample storage is shared copy-on-write: copying a buffer (to the undo
// stack, the player, a worker) copies a pointer; the first write through
// mutableSamples() of a buffer whose storage is shared makes a private copy.
class AudioEditorBuffer {
public:
    // The empty buffer: no samples, 1 channel, 44100 Hz.
    AudioEditorBuffer();
    AudioEditorBuffer(SampleVector samples, int64_t channels, int64_t sampleRate);

    int64_t channels = 1;
    int64_t sampleRate = 44100;

    std::span<const float> samples() const { return {storage_->data(), storage_->size()}; }
    int64_t sampleCount() const { return static_cast<int64_t>(storage_->size()); }
    // Samples / channels, truncated; a trailing partial frame is not counted.
    int64_t frameCount() const;
    bool isEmpty() const { return storage_->empty(); }

    float sample(int64_t frame, int64_t channel) const { return (*storage_)[frame * channels + channel]; }

    // Writable samples; unshares the storage first when another copy holds it.
    SampleVector& mutableSamples();
    void setSamples(SampleVector samples);

    // True when both buffers use the very same storage (no copy was made).
    bool sharesStorageWith(const AudioEditorBuffer& other) const { return storage_ == other.storage_; }

    // Both bounds clamped into 0 ... frameCount; nothing when the result is empty.
    std::optional<FrameRange> clampedRange(FrameRange range) const;

    friend bool operator==(const AudioEditorBuffer& a, const AudioEditorBuffer& b);

private:
    std::shared_ptr<SampleVector> storage_;
};

} // namespace zorv
