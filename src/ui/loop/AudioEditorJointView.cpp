/*
 * Shows the loop's joint and turns pointer, wheel and pinch input into changes of the model. Input
 * arrives at the host_ child lying over the view, runs through the callbacks set in
 * installBridge() and ends in model calls. No handler draws: paintEvent() builds the joint from
 * the model again and hands it to paintJoint(). Waveform images are carried from one paint to the
 * next by lanes_.
 */
#include "ui/loop/AudioEditorJointView.h"

#include "editor/AudioEditorModel.h"
#include "ui/loop/AudioEditorJointGeometry.h"
#include "ui/loop/AudioEditorJointPaint.h"
#include "ui/pointer/PointerBridge.h"

#include <QPainter>

namespace zorv::ui {

AudioEditorJointView::AudioEditorJointView(AudioEditorModel& model, const AudioEditorTheme& theme, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , theme_(theme)
    , host_(new PointerBridgeHost(this))
    , observed_(this)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(0, 0);
    setToolTip(toolTipText());
    // The host covers the view and gets the hover in its place, so it needs the text as well.
    host_->setToolTip(toolTipText());
    host_->setHoverCursor(HoverCursor{PointerBridge::Cursor::openHand, {}, {}, {}});
    installBridge();
}

const QString& AudioEditorJointView::toolTipText()
{
    static const QString text = QStringLiteral(
        "The loop's end (left) runs into its start (right), as a sampler plays it. Drag a side to move that loop "
        "point, wheel / pinch to zoom, double-click for the default zoom.");
    return text;
}

void AudioEditorJointView::setTheme(const AudioEditorTheme& theme)
{
    if (theme == theme_)
        return;
    theme_ = theme;
    update();
}

void AudioEditorJointView::installBridge()
{
    PointerBridge bridge;
    bridge.cursor = PointerBridge::Cursor::openHand;
    // Scrolls arrive in points, a notched wheel's lines converted like the editor's other views.
    bridge.wheelInPoints = true;
    // The host fills the view from its top left corner, so p.x() and width() are on one scale. The
    // width is read at the event, so a resize during a drag counts.
    bridge.onDown = [this](QPointF p, bool) { model_.jointPointerDown(p.x(), width()); };
    bridge.onDrag = [this](QPointF p) { model_.jointPointerDragged(p.x(), width()); };
    bridge.onUp = [this] { model_.jointPointerUp(); };
    // A cancelled drag ends like a release; the view asks for no return to the old loop points.
    bridge.onCancel = [this] { model_.jointPointerUp(); };
    bridge.onWheel = [this](double, double dy, QPointF) {
        // A purely horizontal scroll has dy 0 and leaves the zoom alone.
        if (dy != 0.0)
            model_.zoomJoint(AudioEditorJointGeometry::wheelFactor(dy));
    };
    bridge.onMagnify = [this](double scale, QPointF) { pinch(scale); };
    // Without this the next pinch would start from the width of the last one.
    bridge.onMagnifyEnd = [this] { magnifyStart_.reset(); };
    bridge.onDoubleClick = [this](QPointF) {
        model_.jointHalfSeconds.set(AudioEditorJointGeometry::defaultHalfSeconds);
    };
    host_->setBridge(std::move(bridge));
}

// With a start of 0.010 s, events of scale 1.2 and then 1.5 are both applied to 0.010, not one on
// top of the other.
void AudioEditorJointView::pinch(double scale)
{
    // Each event computes from the width at the pinch's start, so the same
    // accumulated scale always gives the same width.
    if (!magnifyStart_)
        magnifyStart_ = model_.jointHalfSeconds.peek();
    model_.jointHalfSeconds.set(AudioEditorJointGeometry::pinchHalfSeconds(*magnifyStart_, scale));
}

void AudioEditorJointView::resizeEvent(QResizeEvent*)
{
    // The host is in no layout, so it has to follow the view's size here.
    host_->setGeometry(rect());
}

void AudioEditorJointView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    observed_.run([&] {
        AudioEditorJointPicture picture;
        picture.joint = AudioEditorJoint::make(model_);
        if (picture.joint) {
            const AudioEditorBuffer& audio = model_.buffer.get();
            picture.halfText = jointHalfText(picture.joint->half, audio.sampleRate, model_.timeUnit.get());
        }
        // Lane images not drawn again between begin() and end() are dropped, so paintJoint() has
        // to run between the two.
        lanes_.begin();
        paintJoint(painter, QSizeF(size()), theme_, picture,
                   [this](QPainter& p, const QRectF& lane, const WaveformSamples& samples) {
                       lanes_.draw(p, lane, samples);
                   });
        lanes_.end();
    });
}

} // namespace zorv::ui
