#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace zorv::ui {

// One line of the loop panel's text: a label (natural size, never cut), a
// value (at least a given width, centred) or a note. A note takes the row's
// spare width, aligned left or right, and stays one line whatever that width:
// what does not fit is cut at the tail with an ellipsis, and the whole text
// is then its tooltip.
class LoopPanelText final : public QWidget {
public:
    struct Style {
        QFont font;
        QColor color;
        Qt::Alignment alignment = Qt::AlignLeft;
        double minWidth = 0.0;
        // A note: grows into the row's spare width and elides instead of growing.
        bool fills = false;
    };

    LoopPanelText(const QString& text, Style style, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The text as drawn in the current width (elided for a note).
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool elided() const;
    void updateToolTip();

    QString text_;
    Style style_;
};

} // namespace zorv::ui
