#pragma once

#include "dsp/eq/EqKnobID.h"
#include "ui/eq/EqLayout.h"

#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zorv {

// Where everything of the equaliser's band strip lies, in the strip's own
// points (origin top-left, the strip bandRowHeight high): seven columns side
// by side with no spacing (low cut, the four bands, high cut, output), each
// holding a power button (not the output) and one or three knobs with their
// labels under them, the column title over the knob that carries it.

// The sizes of the texts and the power button, which come from fonts.
struct EqBandStripMetrics {
    double labelHeight = 10;
    std::function<double(EqBandParam)> labelWidth; // none: every label is 0 wide
    double titleHeight = 10;
    std::function<double(const QString&)> titleWidth; // none: every title is 0 wide
    double powerWidth = 18;
};

struct EqStripKnob {
    EqKnobID id;
    QRectF frame; // knob and label together: hovering, tooltips, the wheel
    QRectF dial;  // the knob's own square
    QRectF label;
};

struct EqStripColumn {
    int64_t node = 0;
    QString title;
    QRectF frame; // the column's fixed width and natural height
    std::optional<QRectF> power;
    std::vector<EqStripKnob> knobs;
    // The knob the title stands over, and the title's rectangle.
    std::size_t titleKnob = 0;
    QRectF titleRect;
};

struct EqBandStripLayout {
    static constexpr double rowSpacing = 14;
    static constexpr double topPadding = 26;
    static constexpr double labelSpacing = 3;
    static constexpr double titleRise = 15;
    static constexpr double powerHeight = 18;
    static constexpr double powerTopPadding = 3;

    // The nodes of the columns from left to right.
    static constexpr int64_t columnNodes[] = {-1, 0, 1, 2, 3, -2, -3};

    // The columns of a strip `stripWidth` wide (the panel's width).
    static std::vector<EqStripColumn> columns(const EqLayout& layout, double stripWidth,
                                              const EqBandStripMetrics& metrics);

    // A column's title: "low cut", "low shelf", "peak", "high shelf", "high cut", "output".
    static QString title(int64_t node);
    // A knob's label: "freq.", "gain" or "Q".
    static QString label(EqBandParam param);
};

} // namespace zorv
