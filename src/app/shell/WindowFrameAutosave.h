#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>

#include <optional>
#include <string>

class QWidget;

namespace zorv {

namespace platform {
class UserDefaults;
} // namespace platform

// Saves a window's frame under its name (NamedWindowFrame) after the window
// is moved or resized, while it is visible and not full screen. The frame is
// written once the window has rested for a moment, not for every step of a
// drag; flush() writes a pending frame at once (when the window closes).
// A frame the program gave the window (placed()) is not the user's: while
// the window keeps it, nothing is written, so that a window opened smaller on
// a small screen leaves the size the user chose saved.
class WindowFrameAutosave final : public QObject {
public:
    static constexpr int restMs = 250;

    WindowFrameAutosave(QWidget& window, std::string name, platform::UserDefaults& defaults);

    void flush();
    void placed(const QRect& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void save();

    QWidget& window_;
    std::string name_;
    platform::UserDefaults& defaults_;
    QTimer rest_;
    std::optional<QRect> placed_;
};

} // namespace zorv
