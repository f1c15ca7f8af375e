#pragma once

#include <QRect>

#include <optional>
#include <string_view>

class QWidget;

namespace zorv {

namespace platform {
class UserDefaults;
} // namespace platform

// A window frame kept in the user defaults under a name, so that every
// window sharing the name opens where the last one of them was moved or
// resized to. The frame is the window's content rectangle in screen
// coordinates, stored as [x, y, width, height]; the desktop's decorations
// are its own business.
namespace NamedWindowFrame {

// The saved frame; none when nothing usable is stored (missing, not four
// numbers, an empty size).
std::optional<QRect> saved(std::string_view name, const platform::UserDefaults& defaults);

// Saves the window's frame, when the window is visible and not full screen.
void save(const QWidget& window, std::string_view name, platform::UserDefaults& defaults);

// Whether the frame overlaps the available area of an attached screen.
bool onSomeScreen(const QRect& frame);

// Gives the window the saved frame; centres it on its screen when nothing
// is saved, or when the saved frame lies off every attached screen. Answers
// whether a saved frame was used.
bool restore(QWidget& window, std::string_view name, const platform::UserDefaults& defaults);

} // namespace NamedWindowFrame
} // namespace zorv
