/*
 * Draws and drives a two-state button whose state lives in the bound flag, not in the button
 * itself. A click only writes the negated flag through the binding; painting reads the flag inside
 * the observed run, so the new look follows from the flag's change. The size hint and the painting
 * take their measures from the same helpers, which keeps the drawn title within the size asked
 * for.
 */
#include "ui/loop/LoopPanelCheckbox.h"

#include "ui/buttons/EditorIcons.h"
#include "ui/kit/ViewKit.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zorv::ui {

namespace {

// The glyph's size: the check box symbol in a font of fontSize + 2.
double glyphPixelSize(double fontSize)
{
    return fontSize + 2.0;
}

QFont titleFont(double fontSize)
{
    return font(fontSize, FontWeight::medium);
}

} // namespace

LoopPanelCheckbox::LoopPanelCheckbox(const QString& title, ValueBinding<bool> on, Look look, QWidget* parent)
    : QAbstractButton(parent)
    , on_(std::move(on))
    , look_(look)
    , observed_(this)
{
    setText(title);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The class does not make itself checkable, so QAbstractButton's checked state says nothing
    // about the flag.
    connect(this, &QAbstractButton::clicked, this, [this] { on_.set(!on_.get()); });
}

double LoopPanelCheckbox::glyphSide() const
{
    return EditorIcons::symbolSize(EditorIcons::Symbol::checked, glyphPixelSize(look_.fontSize)).width();
}

QSize LoopPanelCheckbox::sizeHint() const
{
    const QFont face = titleFont(look_.fontSize);
    const double w = glyphSide() + gap + textWidth(face, text());
    const double h = std::max(glyphSide(), QFontMetricsF(face).height());
    // Rounded up, since rounding down would cut a fractional width: 73.2 points ask for 74.
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

void LoopPanelCheckbox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    prepareCanvas(painter);
    observed_.run([&] {
        const bool on = on_.get();
        const double side = glyphSide();
        const QRectF glyph(0, (height() - side) / 2, side, side);
        if (on) {
            EditorIcons::paintSymbol(painter, EditorIcons::Symbol::checked, glyph, glyphPixelSize(look_.fontSize),
                                     look_.accent);
        } else {
            // The empty box: the ticked box's outline, stroked.
            QPainterPath box;
            // For a side of 13 the inset is 1.15 and the stroke 1.17 wide, so the stroke's outer
            // edge stays inside the glyph's square.
            const double inset = side * 0.05 + 0.5;
            const QRectF frame = glyph.adjusted(inset, inset, -inset, -inset);
            box.addRoundedRect(frame, side * 0.18, side * 0.18);
            painter.strokePath(box, pen(look_.text, std::max(1.0, side * 0.09)));
        }
        const QFont face = titleFont(look_.fontSize);
        const double textTop = (height() - QFontMetricsF(face).height()) / 2;
        drawTextAt(painter, QPointF(side + gap, textTop), text(), face, look_.text);
    });
}

} // namespace zorv::ui
