/*
 * Converts a mono source to its text, and back through the caseFromRawValue template.
 */
#include "audio/buffer/AudioEditorMonoSource.h"

#include "platform/text/CaseFromRawValue.h"

namespace zorv {

std::string_view AudioEditorMonoSource::rawValue() const
{
    switch (value_) {
    case left:
        return "left";
    case right:
        return "right";
    case mix:
        return "mix";
    }
    // Reached only when value_ holds none of the three enumerators.
    return {};
}

std::optional<AudioEditorMonoSource> AudioEditorMonoSource::fromRaw(std::string_view raw)
{
    return caseFromRawValue<AudioEditorMonoSource>(raw);
}

} // namespace zorv
