#include "audio/buffer/AudioEditorTimeUnit.h"

#include "platform/text/NumberFormat.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>

namespace zorv {

namespace {

std::string formatSeconds(double frames, int64_t sampleRate)
{
    const double s = frames / static_cast<double>(std::max<int64_t>(1, sampleRate));
    // Rounded milliseconds must fit 64 bits; past that (or for a position that
    // is not finite) the short form is the only text that says anything.
    const double ms = std::round(s * 1000.0);
    if (!(s >= 60.0) || !(ms < 9.0e18))
        return platform::formatC("%.3f s", s);

    const auto whole = static_cast<int64_t>(ms);
    return platform::formatC("%" PRId64 ":%02" PRId64 ".%03" PRId64,
        whole / 60000, (whole / 1000) % 60, whole % 1000);
}

} // namespace

std::string AudioEditorTimeUnit::format(double frames, int64_t sampleRate) const
{
    switch (value_) {
    case samples:
        return platform::formatC("%.0f", frames);
    case seconds:
        return formatSeconds(frames, sampleRate);
    }
    return {};
}

} // namespace zorv
