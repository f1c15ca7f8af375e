/*
 * Lists levels in 3 dB steps down from the lane's edge and turns each into a distance from the
 * centre line, dropping those that crowd the last one kept.
 */
#include "ui/body/AudioEditorLevelGrid.h"

#include "audio/buffer/Decibel.h"

#include <cmath>
#include <limits>

namespace zorv::ui {

std::array<double, 5> AudioEditorLevelGrid::candidates(double gainDb)
{
    // A zoom of 7 dB gives floor(-2.33) * 3 = -9, the highest multiple of 3 not above the edge's
    // -7 dB.
    const double top = std::floor(gainDb / -3.0) * 3.0;
    return {top, top - 3, top - 6, top - 9, top - 12};
}

std::vector<AudioEditorLevelGrid::Mark> AudioEditorLevelGrid::marks(double halfHeight, double gainDb,
                                                                    double minSpacing)
{
    std::vector<Mark> result;
    double previous = std::numeric_limits<double>::max();
    for (double db : candidates(gainDb)) {
        const double offset = halfHeight * dbToGain(gainDb + db);
        if (!result.empty() && previous - offset < minSpacing)
            continue;
        // Offsets shrink with each candidate, so once one is too near the centre the rest are too.
        if (offset < minSpacing / 2)
            break;
        result.push_back({db, offset});
        previous = offset;
    }
    return result;
}

} // namespace zorv::ui
