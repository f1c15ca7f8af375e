#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

namespace zorv::ui {

// `text` wrapped at word boundaries to `width` points and cut to `maxLines`
// lines: when it needs more, the last line kept ends in an ellipsis. Lines are
// joined with '\n'.
QString elidedToLines(const QString& text, const QFont& font, double width, int maxLines);

// A label that wraps its text and shows at most a given number of lines,
// cutting the rest with an ellipsis at its current width.
class NoticeLabel final : public QLabel {
public:
    NoticeLabel(int maxLines, QWidget* parent = nullptr);

    // The whole text; the label shows as much as fits.
    void setNotice(const QString& text);
    const QString& notice() const { return notice_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    int maxLines_;
    QString notice_;
};

} // namespace zorv::ui
