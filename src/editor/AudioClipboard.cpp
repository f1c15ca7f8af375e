/*
 * Decides emptiness, testing for absent audio before reading its frame count.
 */
#include "editor/AudioClipboard.h"

namespace zorv {

bool AudioClipboard::isEmpty() const
{
    const auto& audio = contents_.get();
    return !audio || audio->frameCount() == 0;
}

} // namespace zorv
