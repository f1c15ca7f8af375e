#include "ui/body/AudioEditorWaveArea.h"

#include "editor/AudioEditorModel.h"
#include "ui/body/AudioEditorWaveAreaGeometry.h"
#include "ui/body/AudioEditorWaveAreaPaint.h"
#include "ui/body/AudioEditorWaveGestures.h"
#include "ui/kit/ViewKit.h"
#include "ui/playhead/PlayheadOverlay.h"
#include "ui/pointer/PointerBridge.h"
#include "ui/spectral/BrushOutline.h"
#include "ui/spectral/SpectrumHost.h"
#include "ui/waveform/WaveformView.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace zorv::ui {

using Key = AudioEditorThemeColor;

AudioEditorWaveArea::AudioEditorWaveArea(AudioEditorModel& model, const AudioEditorTheme& theme, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , theme_(theme)
    , sources_(std::make_unique<WaveformSourceTracker>())
    , selectionRefresh_(this, [this] { followSelection(); })
    , modeRefresh_(this, [this] { followMode(); })
    , lanesRefresh_(this, [this] { followLanes(); })
    , inputRefresh_(this, [this] { followInput(); })
{
    // Children in their stacking order, back to front; the area itself
    // paints the background, the selection highlight, the grid and markers.
    backMarks_ = new ObservedCanvas(this);
    backMarks_->setPaint([this](QPainter& p, QSizeF s) { paintWaveMarks(p, s, model_, theme_, false); });
    lanes_ = new ObservedCanvas(this);
    lanes_->setPaint([this](QPainter& p, QSizeF s) { paintWaveLanes(p, s, model_, theme_); });
    spectrum_ = new SpectrumHost(model_, theme_, this);
    spectralOverlay_ = new ObservedCanvas(this);
    spectralOverlay_->setPaint([this](QPainter& p, QSizeF s) { paintSpectralOverlay(p, s, model_, theme_); });
    frontMarks_ = new ObservedCanvas(this);
    frontMarks_->setPaint([this](QPainter& p, QSizeF s) { paintWaveMarks(p, s, model_, theme_, true); });
    cursor_ = new ObservedCanvas(this);
    cursor_->setPaint([this](QPainter& p, QSizeF s) { paintWaveCursor(p, s, model_, theme_); });
    playheads_ = new PlayheadOverlay(model_, opaqueThemeColor(theme_, Key::wavePlayhead), this);
    brush_ = new ObservedCanvas(this);
    brush_->setPaint([this](QPainter& p, QSizeF s) { BrushOutline::paint(p, s, model_); });
    input_ = new PointerBridgeHost(this);

    fade_ = new QVariantAnimation(this);
    fade_->setDuration(fadeMilliseconds);
    fade_->setStartValue(1.0);
    fade_->setEndValue(0.0);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        highlightOpacity_ = value.toDouble();
        update();
    });

    // Alt over the spectrogram hands a press to the waveform; read from the
    // keyboard's state when the press arrives, not from the event. A middle
    // press does the same where the window manager keeps Alt-drag.
    if (!model_.alternateKeyHeld)
        model_.alternateKeyHeld = [] {
            return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier) ||
                   PointerBridgeHost::alternateButtonHeld();
        };

    hadSelection_ = model_.selection.peek().has_value();
    highlightOpacity_ = hadSelection_ ? 1.0 : 0.0;
    selectionRefresh_.start();
    modeRefresh_.start();
    lanesRefresh_.start();
    inputRefresh_.start();
}

AudioEditorWaveArea::~AudioEditorWaveArea() = default;

void AudioEditorWaveArea::setTheme(const AudioEditorTheme& theme)
{
    theme_ = theme;
    spectrum_->setTheme(theme);
    playheads_->setColor(opaqueThemeColor(theme_, Key::wavePlayhead));
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
    update();
    followLanes();
}

AudioEditorWaveGestures AudioEditorWaveArea::gestures() const
{
    return AudioEditorWaveGestures(model_, width(), height());
}

// A new selection shows at once; a cleared one fades out where it was.
void AudioEditorWaveArea::followSelection()
{
    const bool present = model_.selection.get().has_value();
    if (present) {
        fade_->stop();
        highlightOpacity_ = 1.0;
    } else if (hadSelection_) {
        fade_->stop();
        fade_->start();
    }
    hadSelection_ = present;
    update();
}

void AudioEditorWaveArea::followMode()
{
    const bool spectral = model_.spectralEnabled.get();
    lanes_->setVisible(!spectral);
    spectrum_->setVisible(spectral);
    spectralOverlay_->setVisible(spectral);
    brush_->setVisible(spectral);
}

// One waveform view per lane, each handed its drawing; a view redraws only
// when its drawing really changed.
void AudioEditorWaveArea::followLanes()
{
    const auto lanes = static_cast<std::size_t>(laneCount(model_));
    while (waveforms_.size() > lanes) {
        delete waveforms_.back();
        waveforms_.pop_back();
    }
    while (waveforms_.size() < lanes) {
        auto* view = new WaveformView(lanes_);
        view->show();
        waveforms_.push_back(view);
    }
    const AudioEditorModel::Viewport view = model_.viewport();
    const double gain = std::pow(10.0, static_cast<double>(model_.verticalZoomDb.get()) / 20.0);
    const WaveformSource& source = sources_->source(model_);
    for (std::size_t k = 0; k < waveforms_.size(); ++k) {
        waveforms_[k]->setSamples(WaveformSamples{source, static_cast<int64_t>(k), view.start,
                                                  view.start + view.length, themeColor(theme_, Key::waveFg), gain});
    }
    placeLanes();
}

// Lane k starts k × (lane height + 1) down, on a whole point: each
// separator takes a point.
void AudioEditorWaveArea::placeLanes()
{
    const double lh = laneHeight(height(), static_cast<int64_t>(waveforms_.size()));
    for (std::size_t k = 0; k < waveforms_.size(); ++k) {
        const auto lane = static_cast<int64_t>(k);
        const int y0 = static_cast<int>(AudioEditorWaveAreaGeometry::laneTop(lane, lh));
        const int y1 = static_cast<int>(AudioEditorWaveAreaGeometry::laneTop(lane + 1, lh)) - 1;
        waveforms_[k]->setGeometry(0, y0, width(), std::max(1, y1 - y0));
    }
}

// The handlers for this size and the hover cursor's edges: the selection's,
// the slices' and the edited loop's ends (none in spectral mode, where the
// pointer paints), and the loop's grab tabs.
void AudioEditorWaveArea::followInput()
{
    const double w = width();
    const bool spectral = model_.spectralEnabled.get();
    std::vector<double> edges;
    if (!spectral) {
        for (const auto& list : {model_.selectionEdgeXs(w), model_.sliceEdgeXs(w), model_.loopEdgeXs(w)})
            edges.insert(edges.end(), list.begin(), list.end());
    }
    std::vector<QRectF> zones;
    for (const auto& tab : model_.loopTabZones(w))
        zones.emplace_back(tab.x, tab.y, tab.width, tab.height);
    const auto cursor = spectral ? PointerBridge::Cursor::crosshair : PointerBridge::Cursor::iBeam;

    const auto handlers = std::make_shared<AudioEditorWaveGestures>(gestures());
    PointerBridge bridge;
    bridge.cursor = cursor;
    bridge.edgeXs = edges;
    bridge.onDown = [handlers](QPointF p, bool shift) { handlers->down(p, shift); };
    bridge.onDrag = [handlers](QPointF p) { handlers->drag(p); };
    bridge.onUp = [handlers] { handlers->up(); };
    bridge.onCancel = [handlers] { handlers->cancel(); };
    bridge.onWheel = [handlers](double dx, double dy, QPointF p) { handlers->wheel(dx, dy, p); };
    bridge.wheelInPoints = true;
    bridge.onMagnify = [handlers](double scale, QPointF p) { handlers->magnify(scale, p); };
    bridge.onMagnifyEnd = [handlers] { handlers->magnifyEnd(); };
    bridge.onDoubleClick = [handlers](QPointF p) { handlers->doubleClick(p); };
    bridge.contextMenu = [handlers](QPointF p) { return handlers->contextMenu(p).release(); };
    bridge.onRightDown = [handlers](QPointF p) { return handlers->rightDown(p); };
    bridge.middleIsAlternate = true;
    input_->setBridge(std::move(bridge));
    input_->setHoverCursor(HoverCursor{cursor, std::move(edges), std::move(zones),
                                       [handlers](std::optional<QPointF> p) { handlers->hover(p); }});
}

void AudioEditorWaveArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    observed_.run([&] {
        // A present selection is always drawn in full, even before the
        // selection follower has stopped a fade that was running.
        const double opacity = model_.selection.get() ? 1.0 : highlightOpacity_;
        paintWaveBackground(painter, size(), model_, theme_, opacity);
    });
}

void AudioEditorWaveArea::resizeEvent(QResizeEvent*)
{
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setGeometry(rect());
    placeLanes();
    // The handlers and edges belong to one size.
    followInput();
}

} // namespace zorv::ui
