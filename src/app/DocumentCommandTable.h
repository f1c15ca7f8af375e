#pragma once

#include "settings/EditorCommand.h"

#include <array>

namespace zorv {

class AudioDocument;

// Each editor command's test and action on a document, one entry per command
// in declaration order (entry i is allCases()[i]). An entry marked pending
// still calls a placeholder: its save step is not
// connected yet, and running it beeps (NotConnected.h).
struct DocumentCommandEntry {
    EditorCommand command;
    bool (*enabled)(const AudioDocument& document);
    void (*action)(AudioDocument& document);
    bool pending = false;
};

namespace DocumentCommandTable {

const std::array<DocumentCommandEntry, EditorCommand::count>& entries();

inline const DocumentCommandEntry& entry(EditorCommand command)
{
    return entries()[command.index()];
}

} // namespace DocumentCommandTable
} // namespace zorv
