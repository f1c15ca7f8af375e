/*
 * Sums a step's sample and mask bytes, counting audio shared between steps in full each time.
 */
#include "editor/AudioEditorModelSnapshot.h"

namespace zorv {

int64_t AudioEditorModelSnapshot::audioBytes() const
{
    if (!buffer)
        return 0;
    int64_t bytes = 4 * buffer->sampleCount();
    if (spectral && spectral->mask)
        bytes += 4 * static_cast<int64_t>(spectral->mask->values.size());
    return bytes;
}

} // namespace zorv
