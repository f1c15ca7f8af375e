#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace zorv::test {

// The FNV-1a hash of the samples' bytes, in hexadecimal: what a probe
// process says of the audio it holds, for a test to compare with its own.
inline std::string sampleHash(std::span<const float> samples)
{
    uint64_t hash = 0xcbf29ce484222325u;
    for (const std::byte byte : std::as_bytes(samples))
        hash = (hash ^ std::to_integer<uint64_t>(byte)) * 0x100000001b3u;
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace zorv::test
