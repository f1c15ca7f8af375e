#pragma once

#include "playback/AudioOutputDevice.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorv {

class AudioDevices;

namespace ui {

// The entries of the Audio pane's output picker, worked out from the device
// list: the system output (no chosen device), the chosen device while it is
// not connected, a divider, then every present device.
struct AudioOutputMenu {
    struct Entry {
        enum class Kind { systemOutput, notConnected, divider, device };
        Kind kind = Kind::divider;
        QString text;
        // The choice the entry stands for: none for the system output (and
        // the divider), else a device uid.
        std::optional<std::string> uid;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::vector<Entry> entries;
    // The entry showing the current choice.
    std::size_t selected = 0;
    // The chosen device is absent: the picker keeps it and warns.
    bool chosenMissing = false;

    static constexpr const char* missingWarning
        = "The chosen device is not connected: playback uses the system output until it is back.";

    // The menu for these devices, this system default and this choice.
    static AudioOutputMenu make(const std::vector<AudioOutputDevice>& outputs, uint32_t defaultOutputID,
                                const std::optional<std::string>& selectedUID);
    // The same for a device list, read through observation.
    static AudioOutputMenu of(const AudioDevices& devices);

    friend bool operator==(const AudioOutputMenu&, const AudioOutputMenu&) = default;
};

} // namespace ui
} // namespace zorv
