/*
 * Draws the top bar's special parts: the divider, the three-part vertical zoom control and two
 * glyph labels. The zoom group paints the shared rounded box, and its segments are child widgets
 * that paint on top of it. Each segment reports its click through one callback with its position
 * as a Segment value, so the group itself knows nothing of the model. Sizes come from the layout
 * settings and are rounded up to whole points.
 */
#include "ui/view/AudioEditorTopBarControls.h"

#include "ui/kit/ViewKit.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zorv::ui {

namespace {

using Color = AudioEditorThemeColor;

constexpr double kDividerOpacity = 0.2;
constexpr double kDividerShorter = 4;
constexpr double kSegmentExtraWidth = 6;
constexpr double kPlayFrameWidth = 12;

int wholePoints(double value)
{
    // Rounds up so that a widget is not smaller than what it draws: 26.5 becomes 27.
    return static_cast<int>(std::ceil(value));
}

} // namespace

AudioEditorBarDivider::AudioEditorBarDivider(const AudioEditorTheme& theme, const AudioEditorLayout& layout,
                                             QWidget* parent)
    : QWidget(parent)
    , color_(themeColor(theme, Color::topbarButtonText, kDividerOpacity))
    , padding_(std::max(0.0, layout.topBarGap - 1))
{
    // With a topBarGap of 6 the padding is 5 and the widget 11 wide, the line standing at x = 5.
    // The max calls keep a small gap or button height from giving a negative size.
    setFixedSize(wholePoints(2 * padding_ + 1), wholePoints(std::max(0.0, layout.buttonHeight - kDividerShorter)));
}

void AudioEditorBarDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRectF(padding_, 0, 1, height()), color_);
}

// The base class is initialised first and takes its copy of the label; only then is the parameter
// moved into label_. Moving it in the base call would leave label_ empty.
AudioEditorZoomSegment::AudioEditorZoomSegment(SegmentStyle style, EditorButtonLabel label, QWidget* parent)
    : SegmentButton(style, label, parent)
    , label_(std::move(label))
{
}

void AudioEditorZoomSegment::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The opacity is set before the style paints, so it dims the glyph and the highlight alike.
    painter.setOpacity(isEnabled() ? 1.0 : EditorButton::disabledOpacity);
    segmentStyle().paint(painter, QSizeF(size()), label_, isDown());
}

AudioEditorVerticalZoomGroup::AudioEditorVerticalZoomGroup(const AudioEditorTheme& theme,
                                                           const AudioEditorLayout& layout,
                                                           std::function<void(Segment)> onClick, QWidget* parent)
    : QWidget(parent)
    , theme_(theme)
    , layout_(layout)
{
    SegmentStyle style;
    style.text = themeColor(theme, Color::topbarButtonText);
    style.accentBg = themeColor(theme, Color::accentBg);
    style.accentFg = themeColor(theme, Color::accentFg);
    style.width = layout.buttonHeight + kSegmentExtraWidth;
    style.padding = 0;
    style.height = layout.buttonHeight;
    const double glyph = layout.buttonFontSize + 2;
    // The order must match the Segment enum: the loop below casts the index to a Segment, and
    // segment() uses the enum value as an index.
    const std::array<EditorButtonLabel, 3> labels = {
        EditorButtonLabel::symbol(EditorIcons::Symbol::zoomOut, glyph),
        zoomResetLabel(glyph),
        EditorButtonLabel::symbol(EditorIcons::Symbol::zoomIn, glyph),
    };
    for (int i = 0; i < 3; ++i) {
        auto* segment = new AudioEditorZoomSegment(style, labels[static_cast<std::size_t>(i)], this);
        // Each segment keeps its own copy of the callback, so the constructor's argument need not
        // outlive it. With an empty callback a click does nothing.
        segment->setAction([onClick, which = static_cast<Segment>(i)] {
            if (onClick)
                onClick(which);
        });
        segments_[static_cast<std::size_t>(i)] = segment;
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AudioEditorVerticalZoomGroup::sizeHint() const
{
    // For a buttonHeight of 24 each segment is 30 wide, and the hint is 90 by 24.
    return {wholePoints(3 * (layout_.buttonHeight + kSegmentExtraWidth)), wholePoints(layout_.buttonHeight)};
}

void AudioEditorVerticalZoomGroup::resizeEvent(QResizeEvent*)
{
    // The segments are placed by hand, as the group has no layout: at 24 high they start at 0, 30
    // and 60, touching each other.
    const int w = wholePoints(layout_.buttonHeight + kSegmentExtraWidth);
    for (std::size_t i = 0; i < segments_.size(); ++i)
        segments_[i]->setGeometry(static_cast<int>(i) * w, 0, w, height());
}

void AudioEditorVerticalZoomGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    prepareCanvas(painter);
    paintRoundedBox(painter, QRectF(rect()), theme_.buttonRadius, themeColor(theme_, Color::topbarButtonBg),
        themeColor(theme_, Color::topbarButtonBorder));
}

EditorButtonLabel playStopLabel(double pixelSize, std::function<bool()> playing)
{
    // The frame has one width for both glyphs, and its height is measured from the play glyph, so
    // the button keeps its size when playing starts or stops.
    return {[pixelSize] { return QSizeF(kPlayFrameWidth, EditorIcons::symbolSize(EditorIcons::Symbol::play, pixelSize).height()); },
            [pixelSize, playing = std::move(playing)](QPainter& painter, const QRectF& rect, const QColor& color) {
                // An empty function counts as not playing.
                const auto symbol = playing && playing() ? EditorIcons::Symbol::stop : EditorIcons::Symbol::play;
                EditorIcons::paintSymbol(painter, symbol, rect, pixelSize, color);
            }};
}

EditorButtonLabel zoomResetLabel(double pixelSize)
{
    return {[pixelSize] { return EditorIcons::symbolSize(EditorIcons::Symbol::magnifier, pixelSize); },
            [pixelSize](QPainter& painter, const QRectF& rect, const QColor& color) {
                EditorIcons::paintSymbol(painter, EditorIcons::Symbol::magnifier, rect, pixelSize, color);
                // A "1" in the lens, which sits at 0.42 of the glyph's box.
                const QSizeF size = EditorIcons::symbolSize(EditorIcons::Symbol::magnifier, pixelSize);
                // The glyph's box is centred in rect, and the digit's points are fractions of that
                // box. For a box 20 wide centred at x = 15, the left edge is 5 and the stem stands
                // at 5 + 0.44 × 20 = 13.8.
                const QPointF box(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2);
                auto at = [&](double x, double y) { return box + QPointF(x * size.width(), y * size.height()); };
                QPainterPath one;
                // One stroke draws the digit: the short flag up to the right, then the stem down.
                one.moveTo(at(0.34, 0.32));
                one.lineTo(at(0.44, 0.26));
                one.lineTo(at(0.44, 0.58));
                // Saved and restored so that the canvas settings made for the stroke do not stay
                // on the caller's painter.
                painter.save();
                prepareCanvas(painter);
                painter.strokePath(one, pen(color, 1.1));
                painter.restore();
            }};
}

} // namespace zorv::ui
