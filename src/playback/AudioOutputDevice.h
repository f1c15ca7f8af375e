#pragma once

#include <cstdint>
#include <string>

namespace zorv {

// One output device of the machine: a sink of the sound server.
struct AudioOutputDevice {
    uint32_t id = 0;        // the sink's index; valid while it is present, may differ when it comes back
    std::string uid;        // the sink's name, which stays the same across unplugging
    std::string name;       // the sink's description
    double sampleRate = 0;  // Hz; 0 when unknown

    bool operator==(const AudioOutputDevice&) const = default;
};

} // namespace zorv
