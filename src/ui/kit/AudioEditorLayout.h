#pragma once

namespace zorv {

// The editor's metrics in points: a plain value the document window hands to
// the editor view (and the loop panel). Every bar, slot and ruler size of the
// editor comes from here, so a window can be laid out again with other values.
struct AudioEditorLayout {
    double topBarHeight = 42;
    double buttonHeight = 24;
    double slicerBarHeight = 36;
    // 0 removes the overview strip.
    double overviewHeight = 56;
    double statusBarHeight = 22;
    double dialogButtonWidth = 72;
    double buttonGap = 7;
    double topBarGap = 5;
    double buttonFontSize = 11;
    double buttonPadding = 10;
    double sideMargin = 10;
    double timeRulerHeight = 20;
    double levelRulerWidth = 24;

    // The values a document window uses (the defaults above).
    static constexpr AudioEditorLayout documentWindow() { return {}; }

    friend bool operator==(const AudioEditorLayout&, const AudioEditorLayout&) = default;
};

} // namespace zorv
