#pragma once

#include "app/shell/DocumentPanel.h"

namespace zorv {

// The loop panel of a document: "Loop — <name>", 700 × 330 at first, at
// least 640 × 260, its place kept under "loop_window_frame"; its close
// button leaves loop editing. Its content is the loop panel view the factory
// makes.
class LoopWindow final : public NamedDocumentPanel<LoopWindow> {
public:
    static constexpr const char* name = "Loop";
    static constexpr const char* defaultsKey = "loop_window_frame";
    static constexpr QSize defaultSize{700, 330};
    static constexpr QSize minimumPanelSize{640, 260};
    static constexpr EditorCommand closeCommand = EditorCommand::editLoop;

    using NamedDocumentPanel::NamedDocumentPanel;
};

} // namespace zorv
