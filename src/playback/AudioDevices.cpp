/*
 * Mirrors the sound server's outputs and default into observable values and keeps the user's
 * chosen device in the settings. Server events lead through serverChanged to refresh, while an
 * assignment to selectedUID leads to storeChoice; both paths end in didChange. Listeners are not
 * told what changed and have to compare for themselves.
 */
#include "playback/AudioDevices.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/observation/NotificationCenter.h"

#include <utility>

namespace zorv {

AudioDevices& AudioDevices::shared()
{
    static AudioDevices instance(platform::AudioOutputSystem::pulse(), platform::UserDefaults::standard());
    return instance;
}

AudioDevices::AudioDevices(platform::AudioOutputSystem& system, platform::UserDefaults& defaults)
    : system_(system)
    , defaults_(defaults)
{
    // Set before the first assignment below, which would otherwise be neither stored nor
    // announced. That announcement goes out while outputs is still empty.
    selectedUID.setEffect(platform::everyAssignment([this] { storeChoice(); }));
    // Through the ordinary setter, so the stored value is written back and the
    // change announced once at creation.
    selectedUID.set(defaults_.string(defaultsKey));
    refresh();
    subscription_ = system_.subscribe([this] { serverChanged(); });
}

std::optional<uint32_t> AudioDevices::resolvedDeviceID() const
{
    const std::optional<std::string>& uid = selectedUID.get();
    if (!uid)
        return std::nullopt;
    for (const AudioOutputDevice& device : outputs.get())
        if (device.uid == *uid)
            return device.id;
    return std::nullopt;
}

// Reads with peek, so unlike resolvedDeviceID it does not make an observing caller depend on
// outputs.
std::optional<std::string> AudioDevices::uidOf(uint32_t id) const
{
    for (const AudioOutputDevice& device : outputs.peek())
        if (device.id == id)
            return device.uid;
    return std::nullopt;
}

void AudioDevices::refresh()
{
    // An empty list is a successful read and clears outputs; only a missing one keeps the old
    // devices.
    if (std::optional<std::vector<platform::AudioSink>> sinks = system_.sinks()) {
        std::vector<AudioOutputDevice> devices;
        devices.reserve(sinks->size());
        for (platform::AudioSink& sink : *sinks)
            devices.push_back({sink.index, std::move(sink.name), std::move(sink.description), sink.sampleRate});
        outputs.set(std::move(devices));
    }
    if (std::optional<uint32_t> id = system_.defaultSinkIndex(); id && *id != defaultOutputID.peek())
        defaultOutputID.set(*id);
}

void AudioDevices::storeChoice()
{
    if (const std::optional<std::string>& uid = selectedUID.peek())
        defaults_.set(defaultsKey, *uid);
    else
        defaults_.remove(defaultsKey);
    platform::NotificationCenter::shared().post(didChange, this);
}

void AudioDevices::serverChanged()
{
    refresh();
    platform::NotificationCenter::shared().post(didChange, this);
}

} // namespace zorv
