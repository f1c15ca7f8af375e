#include "app/shell/NamedWindowFrame.h"

#include "platform/defaults/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace zorv::NamedWindowFrame {
namespace {

std::optional<int> coordinate(const platform::DefaultsValue& value)
{
    if (!value.isNumber())
        return std::nullopt;
    const double number = value.doubleValue();
    // Frames come from a file a person may edit: keep them in range.
    if (!std::isfinite(number) || std::abs(number) > 1'000'000)
        return std::nullopt;
    return static_cast<int>(std::lround(number));
}

} // namespace

std::optional<QRect> saved(std::string_view name, const platform::UserDefaults& defaults)
{
    const auto array = defaults.array(name);
    if (!array || array->size() != 4)
        return std::nullopt;
    std::array<int, 4> values{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto value = coordinate((*array)[i]);
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

void save(const QWidget& window, std::string_view name, platform::UserDefaults& defaults)
{
    if (!window.isVisible() || window.isFullScreen())
        return;
    const QRect frame = window.geometry();
    defaults.set(name, platform::DefaultsValue::Array{frame.x(), frame.y(), frame.width(), frame.height()});
}

bool onSomeScreen(const QRect& frame)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&](const QScreen* screen) { return screen->availableGeometry().intersects(frame); });
}

bool restore(QWidget& window, std::string_view name, const platform::UserDefaults& defaults)
{
    // A frame left on a screen that is no longer attached would open the
    // window out of reach: it takes the default place instead.
    if (const auto frame = saved(name, defaults); frame && onSomeScreen(*frame)) {
        window.setGeometry(*frame);
        return true;
    }
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // The content rectangle is centred, as a saved frame is placed: the
        // window manager's frame then goes around it, never moving it.
        QRect frame(QPoint(0, 0), window.size());
        frame.moveCenter(screen->availableGeometry().center());
        window.setGeometry(frame);
    }
    return false;
}

} // namespace zorv::NamedWindowFrame
