/*
 * Turns a panel's frame into text relative to its parent window, and that text back into a screen
 * rectangle. format subtracts the parent's corner and place adds it again, so a panel saved over a
 * window that has since moved lands at the same offset from it. place falls back to the default
 * corner when parse gives nothing, and fits the result to the screen last.
 */
#include "app/shell/PanelFrame.h"

#include "platform/text/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zorv::PanelFrame {
namespace {

constexpr double defaultRightInset = 30;
constexpr double defaultBottomInset = 40;

std::vector<double> numbersIn(std::string_view text)
{
    std::vector<double> numbers;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view piece = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        if (piece.empty())
            continue;
        // "nan" and "inf" read as numbers but place nothing.
        if (const auto value = platform::parseDouble(piece); value && std::isfinite(*value))
            numbers.push_back(*value);
    }
    return numbers;
}

} // namespace

std::optional<Offset> parse(std::string_view saved)
{
    const std::vector<double> numbers = numbersIn(saved);
    if (numbers.size() != 4)
        return std::nullopt;
    for (const double number : numbers)
        if (std::abs(number) > maxMagnitude)
            return std::nullopt;
    return Offset{numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::string format(const QRect& panel, const QRect& parent)
{
    return platform::formatC("%.0f %.0f %.0f %.0f", double(panel.x() - parent.x()), double(panel.y() - parent.y()),
                             double(panel.width()), double(panel.height()));
}

QRect place(const QRect& parent, const Placement& sizes, std::optional<std::string_view> saved,
            std::optional<QRect> available)
{
    const double defaultW = sizes.defaultSize.width();
    const double defaultH = sizes.defaultSize.height();
    // For a 1000 by 700 parent at (100, 100) and a 300 by 200 default size, the offset is (670,
    // 460) and the panel lands at (770, 560).
    Offset offset{parent.width() - defaultW - defaultRightInset, parent.height() - defaultH - defaultBottomInset,
                  defaultW, defaultH};
    if (const auto read = saved ? parse(*saved) : std::nullopt) {
        offset = *read;
        // parse lets a zero or negative size through; it is raised to the minimum before the
        // clamping below, which needs the final size.
        offset.w = std::max(offset.w, double(sizes.minimumSize.width()));
        offset.h = std::max(offset.h, double(sizes.minimumSize.height()));
    }
    double x = parent.x() + offset.dx;
    double y = parent.y() + offset.dy;
    if (available) {
        // With 1920 available from x = 0, a panel 2000 wide gets x = -80, its right edge at 1920.
        const QRect& v = *available;
        // The later bound wins: the right edge, then the top edge.
        x = std::min(std::max(x, double(v.x())), double(v.x() + v.width()) - offset.w);
        y = std::max(std::min(y, double(v.y() + v.height()) - offset.h), double(v.y()));
    }
    return QRect(int(std::lround(x)), int(std::lround(y)), int(std::lround(offset.w)), int(std::lround(offset.h)));
}

} // namespace zorv::PanelFrame
