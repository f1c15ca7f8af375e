#pragma once

#include "playback/AudioOutputDevice.h"
#include "platform/observation/Observation.h"
#include "platform/sound/AudioOutputSystem.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorv {

namespace platform {
class UserDefaults;
}

// The machine's output devices, the system default and the user's choice of
// device, kept up to date from the sound server. Main thread only.
//
// The choice is kept by uid: a chosen device that is unplugged stays chosen,
// playback uses the system default while it is absent and the device again as
// soon as it is back. Every change (of the list, the default or the choice) is
// announced with the notification didChange.
class AudioDevices {
public:
    static constexpr const char* didChange = "ZorvAudioOutputDidChange";
    static constexpr const char* defaultsKey = "audio_output_uid";

    // The process's instance over the PulseAudio client and the standard user
    // defaults, made on first use and kept for the whole run.
    static AudioDevices& shared();

    // An instance over the given server and settings (tests use their own).
    AudioDevices(platform::AudioOutputSystem& system, platform::UserDefaults& defaults);
    AudioDevices(const AudioDevices&) = delete;
    AudioDevices& operator=(const AudioDevices&) = delete;

    // Every present output, in the server's order.
    platform::Observable<std::vector<AudioOutputDevice>> outputs;
    // The id of the system's default output; 0 until read.
    platform::Observable<uint32_t> defaultOutputID{0};
    // The chosen device's uid; nothing means the system default. Every
    // assignment, also of the same value, is stored under "audio_output_uid"
    // and announced with didChange.
    platform::Observable<std::optional<std::string>> selectedUID;

    // The id of the first present output whose uid is the chosen one; nothing
    // when there is no choice or the chosen device is absent. An observed read
    // of selectedUID and, when there is a choice, of outputs.
    std::optional<uint32_t> resolvedDeviceID() const;
    // The uid of the present output with this id.
    std::optional<std::string> uidOf(uint32_t id) const;

    // Reads the devices and the default output again. A failed read leaves
    // what it would have changed as it was.
    void refresh();

private:
    void storeChoice();
    void serverChanged();

    platform::AudioOutputSystem& system_;
    platform::UserDefaults& defaults_;
    std::unique_ptr<platform::AudioOutputSubscription> subscription_;
};

} // namespace zorv
