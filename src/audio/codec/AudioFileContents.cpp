/*
 * Decides from the container and the platform settings whether a save can keep the file's own
 * format.
 */
#include "audio/codec/AudioFileContents.h"

namespace zorv {

bool AudioFileContents::canSaveInPlace() const
{
    if (format.container != AudioContainer::coreAudio || !coreAudioSettings)
        return true;
    const auto found = coreAudioSettings->find(AudioSettingsKey::formatID);
    if (found == coreAudioSettings->end())
        return true;
    // An ID stored as another type than uint32_t is not recognised and counts as savable.
    const uint32_t* id = std::get_if<uint32_t>(&found->second);
    if (!id)
        return true;
    return *id != AudioFormatID::mpegLayer1 && *id != AudioFormatID::mpegLayer2
        && *id != AudioFormatID::mpegLayer3;
}

} // namespace zorv
