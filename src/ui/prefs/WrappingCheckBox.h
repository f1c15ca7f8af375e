#pragma once

#include <QCheckBox>

namespace zorv::ui {

// A check box whose text wraps at word boundaries when its row is narrower
// than the text, growing in height to show every line (QCheckBox keeps its
// text on one line, cut by a fixed window). The box sits beside the first
// line; a click anywhere on the box or its text toggles it.
class WrappingCheckBox final : public QCheckBox {
public:
    explicit WrappingCheckBox(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // The height of the one-line check box, and where its text starts.
    int lineHeight() const;
    int textLeft() const;
    QRect textBounds(int width) const;
};

} // namespace zorv::ui
