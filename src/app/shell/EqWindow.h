#pragma once

#include "app/shell/DocumentPanel.h"

namespace zorv {

// The equaliser panel of a document: "EQ — <name>", 980 × 360 at first, at
// least 800 × 280, its place kept under "eq_window_frame"; its close button
// switches the equaliser off. Its content is the equaliser view the factory
// makes (see EqApplyTitle for its apply button's title).
class EqWindow final : public NamedDocumentPanel<EqWindow> {
public:
    static constexpr const char* name = "EQ";
    static constexpr const char* defaultsKey = "eq_window_frame";
    static constexpr QSize defaultSize{980, 360};
    static constexpr QSize minimumPanelSize{800, 280};
    static constexpr EditorCommand closeCommand = EditorCommand::eq;

    using NamedDocumentPanel::NamedDocumentPanel;
};

} // namespace zorv
