/*
 * Paints a row of text segments inside one rounded box and turns a left click on a segment into a
 * call of choose_ with its index. The rectangles from segmentRect() serve painting, hit testing
 * and tooltips alike, so what is seen and what is clicked agree. The selection is asked of
 * selected_ on every draw, while pressed_ and pressInside_ carry a press from the mouse-down
 * through the moves to the release.
 */
#include "ui/controls/AudioEditorChoiceGroup.h"

#include "ui/kit/ViewKit.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>
#include <utility>

namespace zorv::ui {

AudioEditorChoiceGroup::AudioEditorChoiceGroup(std::vector<Segment> segments,
                                               std::function<std::optional<int>()> selected,
                                               std::function<void(int)> choose, std::optional<double> segmentWidth,
                                               const AudioEditorTheme& theme, const AudioEditorLayout& layout,
                                               QWidget* parent)
    : QWidget(parent)
    , segments_(std::move(segments))
    , selected_(std::move(selected))
    , choose_(std::move(choose))
    , fixedWidth_(segmentWidth)
    , theme_(theme)
    , layout_(layout)
    , observed_(this)
{
    // Layouts must keep to sizeHint(), because segments are laid out from the left at their own
    // widths and never stretched.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A fixed width, or the title's width with the bar's padding on each side.
double AudioEditorChoiceGroup::segmentWidthAt(int index) const
{
    // Measured with the unselected style, so no segment moves when the selection changes.
    return segmentStyle(false).sizeFor(segmentLabel(index)).width();
}

EditorButtonLabel AudioEditorChoiceGroup::segmentLabel(int index) const
{
    return EditorButtonLabel::title(segments_[static_cast<std::size_t>(index)].title, layout_.buttonFontSize);
}

SegmentStyle AudioEditorChoiceGroup::segmentStyle(bool selected) const
{
    SegmentStyle style;
    style.text = themeColor(theme_, AudioEditorThemeColor::topbarButtonText);
    style.accentBg = themeColor(theme_, AudioEditorThemeColor::accentBg);
    style.accentFg = themeColor(theme_, AudioEditorThemeColor::accentFg);
    style.selected = selected;
    style.width = fixedWidth_;
    // Padding counts only when the title sets the width; a fixed width already covers the whole
    // segment.
    style.padding = fixedWidth_ ? 0.0 : layout_.buttonPadding;
    style.height = layout_.buttonHeight;
    return style;
}

// Sums the widths before the index: with segments 30, 40 and 50 wide, index 2 starts at 70 and
// ends at 120. The index must be below count(), since the title lookup does not check it.
QRectF AudioEditorChoiceGroup::segmentRect(int index) const
{
    double x = 0;
    for (int i = 0; i < index; ++i)
        x += segmentWidthAt(i);
    return {x, 0, segmentWidthAt(index), layout_.buttonHeight};
}

// QRectF::contains() includes the edges, so a point on a shared edge goes to the left segment, the
// first match.
std::optional<int> AudioEditorChoiceGroup::segmentAt(QPointF point) const
{
    for (int i = 0; i < count(); ++i)
        if (segmentRect(i).contains(point))
            return i;
    return std::nullopt;
}

QString AudioEditorChoiceGroup::toolTipAt(QPointF point) const
{
    const auto index = segmentAt(point);
    if (!index)
        return {};
    // A segment may have no tip function; the empty string then makes event() hide the tooltip.
    const auto& tip = segments_[static_cast<std::size_t>(*index)].tip;
    return tip ? tip() : QString();
}

QSize AudioEditorChoiceGroup::sizeHint() const
{
    double width = 0;
    for (int i = 0; i < count(); ++i)
        width += segmentWidthAt(i);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(layout_.buttonHeight))};
}

void AudioEditorChoiceGroup::draw(QPainter& painter, QSizeF size) const
{
    prepareCanvas(painter);
    const QRectF frame(QPointF(0, 0), size);
    const double radius = theme_.buttonRadius;

    painter.save();
    // The clip rounds the outer corners of the end segments, which paint in plain rectangles.
    painter.setClipPath(roundedBox(frame, radius));
    painter.fillRect(frame, themeColor(theme_, AudioEditorThemeColor::topbarButtonBg));
    // Read once per pass. With no selection the comparison below is false for every index.
    const std::optional<int> selected = selected_ ? selected_() : std::nullopt;
    for (int i = 0; i < count(); ++i) {
        const QRectF rect = segmentRect(i);
        painter.save();
        painter.translate(rect.topLeft());
        segmentStyle(selected == i).paint(painter, rect.size(), segmentLabel(i), pressed_ == i && pressInside_);
        painter.restore();
    }
    // Drawn after the segments so that their fills do not cover the border.
    painter.strokePath(roundedBoxBorder(frame, radius), pen(themeColor(theme_, AudioEditorThemeColor::topbarButtonBorder), 1.0));
    painter.restore();
}

bool AudioEditorChoiceGroup::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The segment's rectangle goes to showText() so that Qt hides the tip once the pointer
        // leaves that segment.
        const QString tip = toolTipAt(help->pos());
        const auto index = segmentAt(help->pos());
        if (tip.isEmpty() || !index)
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this, segmentRect(*index).toAlignedRect());
        return true;
    }
    return QWidget::event(event);
}

void AudioEditorChoiceGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Drawing happens inside run() so that the model values read by selected_ are observed.
    observed_.run([&] { draw(painter, QSizeF(size())); });
}

void AudioEditorChoiceGroup::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = segmentAt(event->position());
    pressInside_ = pressed_.has_value();
    update();
}

void AudioEditorChoiceGroup::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_)
        return;
    // Dragging off the pressed segment releases its look and dragging back restores it; only a
    // crossing repaints.
    const bool inside = segmentRect(*pressed_).contains(event->position());
    if (inside != pressInside_) {
        pressInside_ = inside;
        update();
    }
}

void AudioEditorChoiceGroup::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    const int index = *pressed_;
    const bool inside = segmentRect(index).contains(event->position());
    // The press is cleared before choose_ runs, hence the copied index. Pressing segment 1 and
    // releasing over segment 2 chooses nothing.
    pressed_.reset();
    pressInside_ = false;
    update();
    if (inside && choose_)
        choose_(index);
}

} // namespace zorv::ui
