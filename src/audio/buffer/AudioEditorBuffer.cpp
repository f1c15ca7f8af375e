/*
 * Keeps samples in shared storage that is replaced or copied, not changed, while another buffer
 * holds it.
 */
#include "audio/buffer/AudioEditorBuffer.h"

#include <algorithm>

namespace zorv {

AudioEditorBuffer::AudioEditorBuffer()
    : storage_(std::make_shared<SampleVector>())
{
}

AudioEditorBuffer::AudioEditorBuffer(SampleVector samples, int64_t channels, int64_t sampleRate)
    : channels(channels)
    , sampleRate(sampleRate)
    , storage_(std::make_shared<SampleVector>(std::move(samples)))
{
}

int64_t AudioEditorBuffer::frameCount() const
{
    return channels > 0 ? sampleCount() / channels : 0;
}

SampleVector& AudioEditorBuffer::mutableSamples()
{
    // Call this again after copying the buffer: a reference taken earlier still points at storage
    // the copy now shares.
    if (storage_.use_count() > 1)
        storage_ = std::make_shared<SampleVector>(*storage_);
    return *storage_;
}

void AudioEditorBuffer::setSamples(SampleVector samples)
{
    storage_ = std::make_shared<SampleVector>(std::move(samples));
}

std::optional<FrameRange> AudioEditorBuffer::clampedRange(FrameRange range) const
{
    const int64_t n = frameCount();
    const int64_t lower = std::clamp<int64_t>(range.lower, 0, n);
    const int64_t upper = std::clamp<int64_t>(range.upper, 0, n);
    // With 100 frames, 90 to 150 becomes 90 to 100, while 120 to 150 collapses to nothing, as does
    // a reversed range.
    if (lower >= upper)
        return std::nullopt;
    return FrameRange{lower, upper};
}

bool operator==(const AudioEditorBuffer& a, const AudioEditorBuffer& b)
{
    // Shared storage skips the sample comparison, so a buffer holding NaN equals its sharing copy
    // but not a separate one.
    const bool samplesEqual = a.storage_ == b.storage_ || *a.storage_ == *b.storage_;
    return samplesEqual && a.channels == b.channels && a.sampleRate == b.sampleRate;
}

} // namespace zorv
