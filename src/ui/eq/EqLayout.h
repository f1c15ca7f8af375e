#pragma once

namespace zorv {

// The equaliser panel's metrics in points, read by every part of the panel:
// the top bar, the response graph and the band strip. The panel window
// creates it with these values and nothing changes them.
struct EqLayout {
    double topBarHeight = 40;
    double buttonHeight = 24;
    double buttonGap = 7;
    double buttonFontSize = 11;
    double buttonPadding = 10;
    double sideMargin = 10;
    double bandRowHeight = 74;
    // Each of the band strip's three side columns (low cut, high cut, output).
    double sideColumnWidth = 84;
    double dbRulerWidth = 26;
    double knobSize = 24;

    // The height the response graph gets in a panel `panelHeight` high: what
    // the top bar and the band strip leave, but never less than 1 point.
    double graphHeight(double panelHeight) const;
    // The width of each of the four band columns in a panel `panelWidth`
    // wide: a quarter of what the side columns leave, at least 1 before the
    // division (so at least 0.25).
    double bandColumnWidth(double panelWidth) const;
    // The top of the band strip: below the top bar and the graph.
    double bandStripTop(double panelHeight) const { return topBarHeight + graphHeight(panelHeight); }

    friend bool operator==(const EqLayout&, const EqLayout&) = default;
};

} // namespace zorv
