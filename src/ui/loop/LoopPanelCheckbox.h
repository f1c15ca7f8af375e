#pragma once

#include "ui/controls/ValueBinding.h"
#include "ui/kit/ObservedPaint.h"

#include <QAbstractButton>
#include <QColor>

namespace zorv::ui {

// A check box without button chrome: a box glyph, 5 points, then the title;
// the whole rectangle takes the click, which writes the negation of the
// bound flag back into it. The glyph is a filled, ticked box in the accent
// colour while the flag is on and an empty box in the text colour while off.
// It reads the flag while painting, so it follows changes from anywhere.
class LoopPanelCheckbox final : public QAbstractButton {
public:
    struct Look {
        QColor text;   // the title, and the glyph while off
        QColor accent; // the glyph while on
        double fontSize = 11.0;
    };

    LoopPanelCheckbox(const QString& title, ValueBinding<bool> on, Look look, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr double gap = 5.0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double glyphSide() const;

    ValueBinding<bool> on_;
    Look look_;
    ObservedPaint observed_;
};

} // namespace zorv::ui
