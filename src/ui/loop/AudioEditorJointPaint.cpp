/*
 * Paints the joint view in layers: background, then per lane the zero line and up to three
 * waveforms, then the crossfade band, joint line, labels and texts, and last the border.
 * paintJoint sets up the clip and hints that the helpers rely on, and takes positions from one
 * AudioEditorJointGeometry. Waveforms go through the drawer the caller passes in; drawJointWave
 * has the matching arguments and paints them directly.
 */
#include "ui/loop/AudioEditorJointPaint.h"

#include "ui/kit/ViewKit.h"
#include "ui/loop/AudioEditorJointGeometry.h"
#include "ui/waveform/WaveformDrawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <memory>

namespace zorv::ui {

namespace {

using Color = AudioEditorThemeColor;

// The three drawings of a lane, back to front, and their opacities.
struct LaneLayer {
    // Borrowed from the joint being painted, which must outlive the layer; null when the joint has
    // no such buffer, and the layer is then skipped.
    const AudioEditorBuffer* buffer;
    double opacity;
};

WaveformSamples laneSamples(const AudioEditorBuffer& buffer, const AudioEditorJoint& joint, int64_t channel,
                            QColor color)
{
    // One empty peaks object is shared by all calls, so painting a lane does not allocate a new
    // one.
    static const auto noPeaks = std::make_shared<const AudioEditorPeaks>();
    WaveformSamples samples;
    samples.source = WaveformSource{buffer, noPeaks, joint.generation, nullptr};
    samples.channel = channel;
    samples.startSample = 0.0;
    // The range spans the whole buffer, half frames on each side of the wrap. With half = 441 it
    // runs from 0 to 882 and the wrap falls at 441, the middle of the lane, where jointX puts the
    // line.
    samples.endSample = static_cast<double>(2 * joint.half);
    samples.color = color;
    samples.gain = 1.0;
    return samples;
}

void paintLanes(QPainter& painter, const AudioEditorJointGeometry& g, const AudioEditorTheme& theme,
                const AudioEditorJoint& joint, const AudioEditorJointWaveDrawer& drawWave)
{
    const int64_t channels = joint.buffer.channels;
    const LaneLayer layers[] = {
        {&joint.continuation, 0.15},
        {joint.original ? &*joint.original : nullptr, 0.3},
        {&joint.buffer, 1.0},
    };
    for (int64_t c = 0; c < channels; ++c) {
        const QRectF lane = g.lane(c, channels);
        const double zeroY = lane.top() + AudioEditorJointGeometry::zeroLineY(lane.height());
        // Filled before the waveforms, so they are drawn over the zero line.
        painter.fillRect(QRectF(0, zeroY, g.width, 1), themeColor(theme, Color::waveFg, 0.25));
        for (const LaneLayer& layer : layers) {
            if (layer.buffer)
                drawWave(painter, lane,
                         laneSamples(*layer.buffer, joint, c, themeColor(theme, Color::waveFg, layer.opacity)));
        }
        // A separator follows a lane only when another comes below: two channels get one, a mono
        // joint none.
        if (c + 1 < channels)
            painter.fillRect(g.separator(c, channels), themeColor(theme, Color::rulerBg));
    }
}

// One line of text with its bottom-right corner `padding` inside `area`.
void drawBottomRight(QPainter& painter, const QRectF& area, const QString& text, const QFont& face, const QColor& color)
{
    const double padding = AudioEditorJointGeometry::textPadding;
    // Text is placed by its top-left corner, so its width and height are taken off first. In an
    // area ending at x = 200, a text 30 wide starts at 200 − 4 − 30 = 166.
    const QPointF topLeft(area.right() - padding - textWidth(face, text),
                          area.bottom() - padding - QFontMetricsF(face).height());
    drawTextAt(painter, topLeft, text, face, color);
}

void paintSideLabel(QPainter& painter, const QRectF& box, const QString& letter, const AudioEditorTheme& theme)
{
    QPainterPath shape;
    shape.addRoundedRect(box, 2, 2);
    painter.fillPath(shape, themeColor(theme, Color::waveMarker));
    drawTextCentred(painter, box, letter, font(AudioEditorJointGeometry::labelFontSize, FontWeight::bold),
                    opaqueThemeColor(theme, Color::waveBg));
}

void paintMarks(QPainter& painter, const AudioEditorJointGeometry& g, const AudioEditorTheme& theme,
                const AudioEditorJoint& joint, const QString& halfText)
{
    const double jointX = g.jointX();
    const QColor marker = themeColor(theme, Color::waveMarker);
    if (joint.fade > 0) {
        const double from = g.fadeStartX(joint.fade, joint.half);
        // The band ends at the rounded joint position, the same one the line and labels use. A
        // crossfade longer than the half width fills everything left of the joint.
        painter.fillRect(QRectF(from, 0, jointX - from, g.height), themeColor(theme, Color::waveMarker, 0.14));
    }
    // Centred on jointX, the line reaches half a point to either side; the label boxes begin a
    // full point away, so they do not touch it.
    painter.fillRect(QRectF(jointX - 0.5, 0, 1, g.height), marker);
    paintSideLabel(painter, g.endLabel(), QStringLiteral("E"), theme);
    paintSideLabel(painter, g.startLabel(), QStringLiteral("S"), theme);
    const double size = AudioEditorJointGeometry::labelFontSize;
    drawBottomRight(painter, QRectF(0, 0, g.width, g.height), halfText,
                    monospacedDigitsFont(size, FontWeight::medium), themeColor(theme, Color::rulerText));
    // The caption's area stops a point short of the joint, so with the padding the text ends 5
    // points left of it, inside the loop's end.
    if (joint.fade > 0)
        drawBottomRight(painter, QRectF(0, 0, jointX - 1, g.height), QStringLiteral("crossfade"),
                        font(size, FontWeight::medium), marker);
}

} // namespace

void drawJointWave(QPainter& painter, const QRectF& lane, const WaveformSamples& samples)
{
    painter.save();
    // The waveform is painted from the origin with only a size, so the painter is moved to the
    // lane. The restore keeps these offsets from adding up over layers and lanes.
    painter.translate(lane.topLeft());
    WaveformDrawing::paint(painter, lane.size(), samples);
    painter.restore();
}

void paintJoint(QPainter& painter, QSizeF size, const AudioEditorTheme& theme, const AudioEditorJointPicture& picture,
                const AudioEditorJointWaveDrawer& drawWave)
{
    const AudioEditorJointGeometry g{size.width(), size.height()};
    const QRectF bounds(QPointF(0, 0), size);
    const double radius = AudioEditorJointGeometry::cornerRadius;

    painter.save();
    prepareCanvas(painter);
    // Set before anything is filled, so the square background and the content are cut to the
    // rounded corners. The restore at the end gives the caller back its own clip and hints.
    painter.setClipPath(roundedBox(bounds, radius));
    painter.fillRect(bounds, opaqueThemeColor(theme, Color::waveBg));
    // Without a joint only the background and the border are drawn.
    if (picture.joint) {
        paintLanes(painter, g, theme, *picture.joint, drawWave);
        paintMarks(painter, g, theme, *picture.joint, picture.halfText);
    }
    // The border lies inside the same rounded rectangle, over the content.
    painter.strokePath(roundedBoxBorder(bounds, radius), pen(themeColor(theme, Color::topbarButtonBorder), 1.0));
    painter.restore();
}

QString jointHalfText(int64_t half, int64_t sampleRate, AudioEditorTimeUnit unit)
{
    // The unit receives a frame count with its rate, not seconds. The count is one side of the
    // joint, hence the ± sign: the view shows twice as much.
    return QStringLiteral("± ") + QString::fromStdString(unit.format(static_cast<double>(half), sampleRate));
}

} // namespace zorv::ui
