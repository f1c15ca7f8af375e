#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/buttons/EditorButton.h"
#include "ui/kit/AudioEditorLayout.h"

#include <QWidget>

#include <array>
#include <functional>

namespace zorv::ui {

// The thin upright line between the top bar's groups: 1 point wide,
// buttonHeight − 4 high, with topBarGap − 1 of room on either side.
class AudioEditorBarDivider final : public QWidget {
public:
    AudioEditorBarDivider(const AudioEditorTheme& theme, const AudioEditorLayout& layout, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    double padding_;
};

// One segment of the vertical zoom control: highlighted only while pressed,
// drawn at 0.35 while disabled.
class AudioEditorZoomSegment final : public SegmentButton {
public:
    AudioEditorZoomSegment(SegmentStyle style, EditorButtonLabel label, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EditorButtonLabel label_;
};

// The vertical zoom control: out, reset and in, abutting in one rounded,
// bordered box buttonHeight high, each segment buttonHeight + 6 wide.
class AudioEditorVerticalZoomGroup final : public QWidget {
public:
    enum Segment { zoomOut, reset, zoomIn };

    AudioEditorVerticalZoomGroup(const AudioEditorTheme& theme, const AudioEditorLayout& layout,
                                 std::function<void(Segment)> onClick, QWidget* parent = nullptr);

    AudioEditorZoomSegment* segment(Segment which) const { return segments_[which]; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AudioEditorTheme theme_;
    AudioEditorLayout layout_;
    std::array<AudioEditorZoomSegment*, 3> segments_{};
};

// The label of the play button: the stop glyph while playing, else the play
// glyph, in a frame 12 points wide. `playing` is read at each paint.
EditorButtonLabel playStopLabel(double pixelSize, std::function<bool()> playing);
// The reset segment's glyph: a magnifying glass with a 1 in its lens.
EditorButtonLabel zoomResetLabel(double pixelSize);

} // namespace zorv::ui
