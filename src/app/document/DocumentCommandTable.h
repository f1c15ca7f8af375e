#pragma once

#include "settings/EditorCommand.h"

#include <array>

namespace zorv {

class AudioDocument;

// Each editor command's test and action on a document, one entry per command
// in declaration order (entry i is allCases()[i], checked when it builds).
// A command's test is the model's own where the rule concerns the audio
// alone, so the editor view's buttons ask the model the same question.
struct DocumentCommandEntry {
    EditorCommand command;
    bool (*enabled)(const AudioDocument& document);
    void (*action)(AudioDocument& document);
};

namespace DocumentCommandTable {

const std::array<DocumentCommandEntry, EditorCommand::count>& entries();

inline const DocumentCommandEntry& entry(EditorCommand command)
{
    return entries()[command.index()];
}

} // namespace DocumentCommandTable
} // namespace zorv
