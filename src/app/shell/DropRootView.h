#pragma once

#include "platform/observation/ObservationTracking.h"

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace zorv {

class AudioEditorTheme;
class DropWindowState;

// The drop window's content: a waveform symbol, "Drop an audio file here",
// the readable formats and the Open… button, centred inside a rounded frame
// that is dashed while idle and turns solid in the accent colour, with an
// accent tint, while a drag with audio files hovers (an ease-out change of
// 0.12 s). Colours come from the current theme and follow its changes.
class DropRootView final : public QWidget {
public:
    static constexpr int animationMs = 120;

    DropRootView(DropWindowState& state, std::function<void()> open, QWidget* parent = nullptr);

    QAbstractButton& openButton() const { return *openButton_; }

    // The frame's rectangle inside a view of this size.
    static QRectF frameRect(const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void track();
    void paintContents(QPainter& painter, const AudioEditorTheme& theme);

    DropWindowState& state_;
    QAbstractButton* openButton_ = nullptr;
    QVariantAnimation animation_;
    double amount_ = 0.0;
    bool shownTargeted_ = false;
    platform::ObservationHandle observation_;
};

} // namespace zorv
