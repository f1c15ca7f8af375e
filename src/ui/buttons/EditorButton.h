#pragma once

#include "ui/buttons/EditorIcons.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

namespace zorv::ui {

// The colours and sizes of a themed bar button, all given by its caller.
struct EditorButtonLook {
    QColor bg;       // background when not highlighted
    QColor text;     // label when not highlighted
    QColor border;   // 1-point border when not highlighted
    QColor accentBg; // background and border when highlighted
    QColor accentFg; // label when highlighted
    double radius = 2.0;
    double height = 24.0;
    double padding = 10.0; // left and right of the label
    std::optional<double> minWidth;
};

// What a button or segment shows, drawn in the colour of the current look.
struct EditorButtonLabel {
    std::function<QSizeF()> size;
    std::function<void(QPainter&, const QRectF&, const QColor&)> paint;

    // A fixed title in the semibold bar font of `pixelSize` (never wrapped
    // or truncated: the button grows instead).
    static EditorButtonLabel title(const QString& text, double pixelSize);
    static EditorButtonLabel text(const QString& text, const QFont& font);
    static EditorButtonLabel symbol(EditorIcons::Symbol symbol, double pixelSize);
    static EditorButtonLabel loopIcon();
};

// The push and toggle button of every bar, dialog and panel. Highlighted
// (accent background, border and label) while `active` or pressed; disabled,
// it is drawn at opacity 0.35 and ignores clicks.
class EditorButton : public QAbstractButton {
public:
    EditorButton(EditorButtonLook look, EditorButtonLabel label, QWidget* parent = nullptr);

    void setLook(EditorButtonLook look);
    void setLabel(EditorButtonLabel label);
    void setActive(bool active);
    bool isActive() const { return active_; }
    // Run on a click (as well as the clicked signal).
    void setAction(std::function<void()> action) { action_ = std::move(action); }

    // height high, max(minWidth, label width + 2 × padding) wide.
    static QSizeF sizeFor(const EditorButtonLook& look, const EditorButtonLabel& label);
    // The button's look into a canvas of `size`.
    static void paint(QPainter& painter, QSizeF size, const EditorButtonLook& look, const EditorButtonLabel& label,
                      bool highlighted, bool enabled);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr double disabledOpacity = 0.35;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EditorButtonLook look_;
    EditorButtonLabel label_;
    bool active_ = false;
    std::function<void()> action_;
};

// The look of one segment of a choice group: no border or rounding of its
// own; highlighted (accent background and label) while selected or pressed.
struct SegmentStyle {
    QColor text;
    QColor accentBg;
    QColor accentFg;
    bool selected = false;
    std::optional<double> width; // none: the label's width plus padding
    double padding = 0.0;
    double height = 24.0;

    QSizeF sizeFor(const EditorButtonLabel& label) const;
    void paint(QPainter& painter, QSizeF size, const EditorButtonLabel& label, bool pressed) const;
};

// A segment as a clickable widget.
class SegmentButton : public QAbstractButton {
public:
    SegmentButton(SegmentStyle style, EditorButtonLabel label, QWidget* parent = nullptr);
    void setStyle(SegmentStyle style);
    const SegmentStyle& segmentStyle() const { return style_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SegmentStyle style_;
    EditorButtonLabel label_;
    std::function<void()> action_;
};

} // namespace zorv::ui
