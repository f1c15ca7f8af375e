/*
 * Divides the panel's space among its parts: at a width of 652 the side columns take 252 and each
 * band column gets 100.
 */
#include "ui/eq/EqLayout.h"

#include <algorithm>

namespace zorv {

double EqLayout::graphHeight(double panelHeight) const
{
    return std::max(1.0, panelHeight - topBarHeight - bandRowHeight);
}

double EqLayout::bandColumnWidth(double panelWidth) const
{
    return std::max(1.0, panelWidth - 3 * sideColumnWidth) * 0.25;
}

} // namespace zorv
