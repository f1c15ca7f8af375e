/*
 * Maps each detector mode to its stored text and back.
 */
#include "dsp/slicer/AudioEditorSlicerMode.h"

#include "platform/text/CaseFromRawValue.h"

namespace zorv::AudioEditorSlicer {

std::string_view Mode::rawValue() const
{
    switch (value_) {
    case transients:
        return "transients";
    case stripSilence:
        return "stripSilence";
    case grid:
        return "grid";
    }
    // Reached only when value_ holds a number outside the three enumerators; the result is an
    // empty view.
    return {};
}

std::optional<Mode> Mode::fromRaw(std::string_view raw)
{
    return caseFromRawValue<Mode>(raw);
}

} // namespace zorv::AudioEditorSlicer
