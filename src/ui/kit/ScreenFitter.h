#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

class QWidget;
class QWindow;

namespace zorv::ui {

// Keeps one window fitted to its screen (ScreenFit): when its owner places
// it, and again when the window manager first reports the frame it draws
// around the window, or changes it, since a window that was never shown has
// no frame to fit with. A move or resize of the user's is left alone, and a
// maximised, full-screen or minimised window is the window manager's.
class ScreenFitter final : public QObject {
public:
    // `fitted` is told the frame whenever a fit changes it, so that the owner
    // can tell it from the user's own moves.
    explicit ScreenFitter(QWidget& window, std::function<void(const QRect&)> fitted = {});

    // Told, just before each fit, the available area the window is fitted to
    // and the decorations allowed for: a window whose size depends on the
    // room its screen leaves takes that size here, and the fit then places it.
    using Sizing = std::function<void(const QRect& available, const QMargins& decorations)>;
    void setSizing(Sizing sizing) { sizing_ = std::move(sizing); }

    // Told once, when the window manager first reports the frame it draws
    // around the window, before the window is fitted with it: an owner that
    // placed the window without knowing its frame may place it again.
    void setFramed(std::function<void()> framed) { framed_ = std::move(framed); }

    // Fits the window now; `fallback` stands for its decorations while the
    // window manager has reported none (another window's, say).
    void fit(const QMargins& fallback = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkSoon();
    void decorationsMayHaveChanged();

    QWidget& window_;
    std::function<void(const QRect&)> fitted_;
    Sizing sizing_;
    std::function<void()> framed_;
    bool framedOnce_ = false;
    // The decorations the last fit allowed for; none before the first fit.
    std::optional<QMargins> fittedWith_;
    // The window manager's reports reach the platform window, not the widget.
    QPointer<QWindow> handle_;
    bool checkPending_ = false;
};

} // namespace zorv::ui
