#pragma once

#include "audio/buffer/AudioEditorBuffer.h"

#include <cstdint>
#include <random>
#include <vector>

// Small buffers shared by the AudioEditorOps tests.
namespace zorv::test {

inline AudioEditorBuffer bufferOf(std::vector<float> values, int64_t channels, int64_t rate = 44100)
{
    return AudioEditorBuffer(SampleVector(values.begin(), values.end()), channels, rate);
}

inline std::vector<float> valuesOf(const AudioEditorBuffer& buffer)
{
    return {buffer.samples().begin(), buffer.samples().end()};
}

// Random samples in -1 ... 1, the same for the same seed.
inline AudioEditorBuffer noiseBuffer(int64_t frames, int64_t channels, unsigned seed = 7)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    SampleVector samples(static_cast<std::size_t>(frames * channels));
    for (float& s : samples)
        s = value(random);
    return AudioEditorBuffer(std::move(samples), channels, 48000);
}

} // namespace zorv::test
