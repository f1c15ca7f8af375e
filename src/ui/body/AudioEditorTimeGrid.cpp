#include "ui/body/AudioEditorTimeGrid.h"

#include "platform/text/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace zorv::ui {

int AudioEditorTimeGrid::decimals(double step)
{
    if (step >= 1)
        return 0;
    // log10 of a decimal step such as 0.01 may land a hair beyond the whole
    // number it stands for; the tolerance keeps 0.01 at two decimals.
    const double needed = std::ceil(-std::log10(step) - 1e-9);
    return static_cast<int>(std::clamp(needed, 0.0, 3.0));
}

std::string AudioEditorTimeGrid::label(double seconds, double step)
{
    if (std::abs(seconds) < 1e-9)
        return "0 s";
    if (step < 1 && seconds < 1) {
        const double ms = std::round(seconds * 1'000'000.0) / 1000.0;
        if (ms == std::floor(ms))
            return platform::formatC("%.0f ms", ms);
        return platform::formatC("%.1f ms", ms);
    }
    const int d = decimals(step);
    if (seconds >= 60) {
        const double minutes = std::floor((seconds + 1e-9) / 60.0);
        const double rest = seconds - 60.0 * minutes;
        const int width = d > 0 ? d + 3 : 2;
        return platform::formatC("%d:%0*.*f", static_cast<int>(minutes), width, d, rest);
    }
    return platform::formatC("%.*f s", d, seconds);
}

} // namespace zorv::ui
