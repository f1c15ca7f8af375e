#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace zorv::ui {

// One line of text at its natural size, in a given font and colour, drawn at
// an opacity and with optional extra letter spacing (in points). For the
// titles and row labels of the editor's panels.
class AudioEditorTextLabel final : public QWidget {
    Q_OBJECT

public:
    AudioEditorTextLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColor(const QColor& color);
    void setOpacity(double opacity);
    void setLetterSpacing(double points);
    // At least this wide; the text stays at the leading edge.
    void setMinimumTextWidth(double width);

    const QString& text() const { return text_; }
    double opacity() const { return opacity_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont shownFont() const;

    QString text_;
    QFont font_;
    QColor color_;
    double opacity_ = 1.0;
    double letterSpacing_ = 0.0;
    double minimumWidth_ = 0.0;
};

} // namespace zorv::ui
