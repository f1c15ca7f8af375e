/*
 * Draws the strip that shows the whole file and turns pointer input on it into view changes.
 * Pointer events go through the bridge to the gestures object, which works on the model; the
 * painting then follows from the model's values, so input and drawing never talk to each other
 * directly. Both painting passes derive their geometry afresh from the model and the current size,
 * which keeps marks, selection and window on the same scale. The waveform has a refresh of its
 * own, so moving the cursor or a playhead does not rebuild it.
 */
#include "ui/view/AudioEditorOverview.h"

#include "editor/AudioEditorModel.h"
#include "ui/kit/ViewKit.h"

#include <QPainter>
#include <QPainterPath>

namespace zorv::ui {

namespace {

using Color = AudioEditorThemeColor;

constexpr double kWindowShadeOpacity = 0.6;
constexpr double kWindowRadius = 2;
constexpr double kCentreLineOpacity = 0.2;
constexpr double kWaveformOpacity = 0.85;
constexpr double kFrontMarkOpacity = 0.7;

// The slice and loop marks over the whole file, without fades: one layer.
void paintMarks(QPainter& painter, QSizeF size, const AudioEditorModel& model, const AudioEditorTheme& theme,
                bool front)
{
    // Called twice per picture: with `front` false beneath the waveform, where the accent is
    // opaque, and with `front` true above it, where 0.7 lets the waveform show through.
    const AudioEditorOverviewGeometry g = AudioEditorOverviewGeometry::of(model, size);
    const QColor accent = themeColor(theme, Color::waveMarker, front ? kFrontMarkOpacity : 1.0);
    const QColor dim = opaqueThemeColor(theme, Color::waveBg);
    if (const auto marks = AudioEditorOverview::sliceMarks(model, g))
        SliceMarks{*marks, front, false, accent, dim}.paint(painter, size);
    if (const auto loop = AudioEditorOverview::loopMarks(model, g))
        LoopMarks{*loop, front, false, accent, dim, dim}.paint(painter, size);
}

} // namespace

AudioEditorOverview::AudioEditorOverview(AudioEditorModel& model, const AudioEditorTheme& theme, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , theme_(theme)
    , gestures_(model)
    , waveform_(new WaveformView(this))
    , above_(new ObservedCanvas(this))
    , input_(new PointerBridgeHost(this))
    , observed_(this)
    , waveformRefresh_(this, [this] { refreshWaveform(); })
{
    // Child widgets stack in order of creation, and members are initialised in the order the
    // header declares them: waveform, canvas, input. Reordering those declarations would put
    // another layer over the input and change what covers what.
    above_->setPaint([this](QPainter& painter, QSizeF size) { paintAbove(painter, size, model_, theme_); });
    input_->setToolTip(toolTipText());
    input_->setHoverCursor({});
    input_->setBridge(bridge());
    waveformRefresh_.start();
}

// Press, drag, scroll and double click; everything else does nothing. Scroll
// deltas arrive in points (a notched wheel's lines converted), trackpad
// scrolls only once they pass the bridge's gate.
PointerBridge AudioEditorOverview::bridge()
{
    PointerBridge bridge;
    // The width is read when the event arrives, not when the bridge is built, so positions stay
    // right after a resize.
    bridge.onDown = [this](QPointF point, bool) { gestures_.press(point.x(), width()); };
    bridge.onDrag = [this](QPointF point) { gestures_.drag(point.x(), width()); };
    bridge.onWheel = [this](double dx, double dy, QPointF point) { gestures_.scroll(dx, dy, point.x(), width()); };
    bridge.wheelInPoints = true;
    bridge.onDoubleClick = [this](QPointF) { gestures_.doubleClick(); };
    return bridge;
}

std::optional<std::vector<SliceMarks::Mark>> AudioEditorOverview::sliceMarks(const AudioEditorModel& model,
                                                                            const AudioEditorOverviewGeometry& g)
{
    if (!model.slicerEnabled.get())
        return std::nullopt;
    const FrameMapping map = g.mapping();
    std::vector<SliceMarks::Mark> marks;
    // Numbers are counted from 1 in list order. With the slicer on and no slices the result is an
    // empty list, which is distinct from the nullopt of a slicer that is off.
    int64_t number = 0;
    for (const FrameRange& slice : model.slices.get())
        marks.push_back({++number, map.x(static_cast<double>(slice.lower)), map.x(static_cast<double>(slice.upper)),
                         std::nullopt, std::nullopt});
    return marks;
}

std::optional<LoopMarks::Marks> AudioEditorOverview::loopMarks(const AudioEditorModel& model,
                                                              const AudioEditorOverviewGeometry& g)
{
    if (!model.editLoopEnabled.get())
        return std::nullopt;
    // Loop editing can be on without a loop to show, so this second test is needed before the
    // bounds are read.
    const std::optional<FrameRange> loop = model.shownLoop();
    if (!loop)
        return std::nullopt;
    const FrameMapping map = g.mapping();
    return LoopMarks::Marks{map.x(static_cast<double>(loop->lower)), map.x(static_cast<double>(loop->upper)),
                            std::nullopt, std::nullopt};
}

QString AudioEditorOverview::toolTipText()
{
    return QStringLiteral("Overview: click or drag to move the view, double-click to show the whole file");
}

void AudioEditorOverview::refreshWaveform()
{
    WaveformSamples samples;
    samples.source = sources_.source(model_);
    samples.startSample = 0;
    // An empty file would give the range 0 to 0; the minimum of 1 keeps its length above zero.
    // Nothing is drawn from that placeholder range, because the view is hidden below while the
    // buffer is empty.
    samples.endSample = static_cast<double>(std::max<int64_t>(1, model_.frameCount()));
    samples.color = themeColor(theme_, Color::waveFg, kWaveformOpacity);
    samples.gain = 1;
    waveform_->setSamples(samples);
    waveform_->setVisible(!model_.buffer.get().isEmpty());
}

void AudioEditorOverview::resizeEvent(QResizeEvent*)
{
    // Insetting both edges by 2 turns a height of 60 into 56. Below 4 the difference would be
    // negative, so it is held at 0. The canvas and the input keep the full strip, so marks reach
    // the edges and the inset still takes clicks.
    waveform_->setGeometry(0, static_cast<int>(waveformInset), width(),
                           std::max(0, height() - 2 * static_cast<int>(waveformInset)));
    above_->setGeometry(rect());
    input_->setGeometry(rect());
}

void AudioEditorOverview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    const QSizeF area = size();
    // The reads made by paintBelow happen inside this scope, which ties the repaint of this layer
    // to the values it used. Reads moved outside it would no longer be tracked.
    observed_.run([&] { paintBelow(painter, area, model_, theme_); });
}

// The order matters: the opaque background wipes the strip, then the selection, the back marks and
// the centre line go over it. It needs no widget, just a painter, a size and the model.
void AudioEditorOverview::paintBelow(QPainter& painter, QSizeF size, const AudioEditorModel& model,
                                     const AudioEditorTheme& theme)
{
    const AudioEditorOverviewGeometry g = AudioEditorOverviewGeometry::of(model, size);
    painter.fillRect(QRectF(QPointF(), size), opaqueThemeColor(theme, Color::waveBg));
    if (const auto& selection = model.selection.get())
        painter.fillRect(g.selectionBand(*selection), themeColor(theme, Color::waveSelection));
    paintMarks(painter, size, model, theme, false);
    painter.fillRect(QRectF(0, g.centreLineY(), g.width, 1), themeColor(theme, Color::waveFg, kCentreLineOpacity));
}

// The front marks come first so that the shades dim them outside the visible window. The cursor
// and playheads are drawn after the shades and stay at full strength across the whole file.
void AudioEditorOverview::paintAbove(QPainter& painter, QSizeF size, const AudioEditorModel& model,
                                     const AudioEditorTheme& theme)
{
    paintMarks(painter, size, model, theme, true);
    const AudioEditorOverviewGeometry g = AudioEditorOverviewGeometry::of(model, size);
    // At or below the threshold neither shades nor frame are drawn.
    if (model.zoom.get() > AudioEditorOverviewGestures::zoomedInAbove) {
        const AudioEditorModel::Viewport view = model.viewport();
        const auto window = g.window(view.start, view.length);
        const QColor shade = opaqueThemeColor(theme, Color::waveBg, kWindowShadeOpacity);
        painter.fillRect(window.leftShade, shade);
        painter.fillRect(window.rightShade, shade);
        painter.strokePath(roundedBoxBorder(window.frame, kWindowRadius), pen(themeColor(theme, Color::accentBg), 1.0));
    }
    painter.fillRect(QRectF(g.cursorX(static_cast<double>(model.cursorFrame.get())), 0, 1, g.height),
                     themeColor(theme, Color::waveCursor));
    const QColor playhead = opaqueThemeColor(theme, Color::wavePlayhead);
    // Drawn last, so a playhead covers the cursor where both fall on the same x. An empty list
    // draws nothing.
    for (const AudioEditorPlayhead& head : model.playheads.get())
        painter.fillRect(QRectF(g.playheadX(head.frame), 0, 1, g.height), playhead);
}

} // namespace zorv::ui
