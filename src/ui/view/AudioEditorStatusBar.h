#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/kit/AudioEditorLayout.h"
#include "ui/kit/ObservedPaint.h"
#include "ui/view/AudioEditorReadout.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// Where the status line's items go in a bar of a given size: the status
// text on the left (cut to the room left), the readout against the right
// margin, each field's place inside it.
struct AudioEditorStatusBarGeometry {
    QRectF statusText;
    QRectF levelField;
    QRectF readout;
};

AudioEditorStatusBarGeometry statusBarGeometry(QSizeF size, double sideMargin, const AudioEditorReadoutTexts& texts);

// The status line: the document's description, then the readout of the
// highest level heard, the cursor and the selection. Paints from the model
// and repaints when what it read changes; a click on the level field clears
// the level.
class AudioEditorStatusBar final : public QWidget {
    Q_OBJECT

public:
    AudioEditorStatusBar(AudioEditorModel& model, const AudioEditorTheme& theme, const AudioEditorLayout& layout,
                         QWidget* parent = nullptr);

    void setStatusText(const QString& text);
    const QString& statusText() const { return statusText_; }

    // The colour of the level badge at full scale.
    static QColor clipRed();
    static QString levelToolTip();

    // The field rectangles as the bar would paint them now.
    AudioEditorStatusBarGeometry geometryNow() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void draw(QPainter& painter);

    AudioEditorModel& model_;
    AudioEditorTheme theme_;
    AudioEditorLayout layout_;
    QString statusText_;
    ObservedPaint observed_;
};

} // namespace zorv::ui
