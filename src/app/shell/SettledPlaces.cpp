/*
 * Gives one rectangle per window, in the order given, predicting the fit for windows that have no
 * frame yet.
 */
#include "app/shell/SettledPlaces.h"

#include "ui/kit/ScreenFit.h"

#include <QWidget>

#include <optional>

namespace zorv::SettledPlaces {

std::vector<QRect> of(const std::vector<QWidget*>& windows, const QMargins& decorations)
{
    std::vector<QRect> places;
    for (const QWidget* window : windows) {
        const QRect frame = window->geometry();
        const std::optional<QRect> area = ui::ScreenFit::availableArea(frame, *window);
        // Without a known screen area there is nothing to fit to, and a framed window's geometry
        // already counts.
        if (!area || !ui::ScreenFit::decorations(*window).isNull()) {
            places.push_back(frame);
            continue;
        }
        places.push_back(ui::ScreenFit::fit(frame, window->minimumSize(), decorations, *area));
    }
    return places;
}

} // namespace zorv::SettledPlaces
