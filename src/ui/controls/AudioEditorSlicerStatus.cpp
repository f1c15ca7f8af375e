/*
 * Shows the slice count, or the model's current notice in its place, and opens the notice's folder
 * on a click. refresh() reads the model into notice_ and text_, which sizing, painting and mouse
 * handling then use. It also starts a timed dismissal for each new notice, which clears the notice
 * in the model rather than in the widget.
 */
#include "ui/controls/AudioEditorSlicerStatus.h"

#include "editor/AudioEditorModel.h"
#include "platform/threads/Dispatch.h"
#include "ui/buttons/EditorIcons.h"
#include "ui/kit/ViewKit.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <cmath>
#include <utility>

namespace zorv::ui {

namespace {

// Used by both sizeHint() and draw(), which must agree on where the arrow sits.
constexpr double arrowSpacing = 4.0;

void revealInFileManager(const std::filesystem::path& folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

} // namespace

AudioEditorSlicerStatus::AudioEditorSlicerStatus(AudioEditorModel& model, const AudioEditorTheme& theme,
                                                 const AudioEditorLayout& layout, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , theme_(theme)
    , layout_(layout)
    , reveal_(revealInFileManager)
    , schedule_(platform::after)
    , refresh_(this, [this] { refresh(); })
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Started last, once the scheduler is set, because a refresh that finds a notice schedules its
    // dismissal.
    refresh_.start();
}

AudioEditorSlicerStatus::~AudioEditorSlicerStatus() = default;

// An empty function is allowed and makes clicks do nothing.
void AudioEditorSlicerStatus::setRevealFolder(RevealFolder reveal)
{
    reveal_ = std::move(reveal);
}

// Applies to later notices; a dismissal already pending stays with the earlier scheduler. The
// function must be callable, as startDismissal() does not check it.
void AudioEditorSlicerStatus::setSchedule(Schedule schedule)
{
    schedule_ = std::move(schedule);
}

QString AudioEditorSlicerStatus::countText(std::size_t slices)
{
    if (slices == 1)
        return QStringLiteral("1 slice");
    return QString::number(slices) + QStringLiteral(" slices");
}

QFont AudioEditorSlicerStatus::textFont() const
{
    return ui::font(layout_.buttonFontSize, FontWeight::medium);
}

// Runs whenever the slices or the notice change (ObservedRefresh).
void AudioEditorSlicerStatus::refresh()
{
    notice_ = model_.slicerNotice.get();
    // A notice hides the count; when it is cleared, this runs again and counts the slices afresh.
    text_ = notice_ ? QString::fromStdString(notice_->text) : countText(model_.slices.get().size());
    setToolTip(showsFolderArrow() ? QStringLiteral("Show in File Manager") : QString());
    followNotice();
    // The new text may need another width, so the layout has to ask for sizeHint() again.
    updateGeometry();
    update();
}

// One pending clear per notice, started when the notice is posted: a new
// identity replaces it, no notice cancels it. Hiding the status (the bar
// drops it when narrow, or slice mode goes off) does not: a notice shown
// again later must not be one older than six seconds.
void AudioEditorSlicerStatus::followNotice()
{
    if (!notice_) {
        dismissalFor_.reset();
        dismissalToken_.reset();
        return;
    }
    // A refresh with the same id leaves the running delay alone, so it is not extended.
    if (dismissalFor_ != notice_->id)
        startDismissal(notice_->id);
}

void AudioEditorSlicerStatus::startDismissal(const AudioEditorNotice::ID& id)
{
    dismissalFor_ = id;
    // This member is the token's only lasting owner, so replacing it, resetting it or destroying
    // the status expires the weak copy in the earlier callback. If notice B replaces A after four
    // seconds, A's callback does nothing and B still gets its full time.
    dismissalToken_ = std::make_shared<int>(0);
    std::weak_ptr<int> token = dismissalToken_;
    // The callback captures the model instead of this, and touches it only after the token check.
    AudioEditorModel* model = &model_;
    schedule_(noticeSeconds, [token, model, id] {
        if (token.expired())
            return; // cancelled: the status was destroyed or moved on
        const auto& current = model->slicerNotice.peek();
        // The id is compared again so that a newer notice is not cleared in place of the one this
        // delay was for.
        if (current && current->id == id)
            model->slicerNotice.set(std::nullopt);
    });
}

QSize AudioEditorSlicerStatus::sizeHint() const
{
    const QFont face = textFont();
    double width = std::ceil(textWidth(face, text_));
    double height = QFontMetricsF(face).height();
    if (showsFolderArrow()) {
        const QSizeF arrow = EditorIcons::symbolSize(EditorIcons::Symbol::reveal, layout_.buttonFontSize);
        width += arrowSpacing + arrow.width();
        height = std::max(height, arrow.height());
    }
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void AudioEditorSlicerStatus::draw(QPainter& painter, QSizeF size) const
{
    prepareCanvas(painter);
    const QFont face = textFont();
    const QColor color =
        themeColor(theme_, notice_ ? AudioEditorThemeColor::accentBg : AudioEditorThemeColor::infoText);
    const double textTop = (size.height() - QFontMetricsF(face).height()) / 2;
    drawTextAt(painter, QPointF(0, textTop), text_, face, color);
    if (showsFolderArrow()) {
        const QSizeF arrow = EditorIcons::symbolSize(EditorIcons::Symbol::reveal, layout_.buttonFontSize);
        // The text width is rounded up exactly as in sizeHint(): a text 50.3 wide puts the arrow
        // at 51 + 4 = 55.
        const double x = std::ceil(textWidth(face, text_)) + arrowSpacing;
        EditorIcons::paintSymbol(painter, EditorIcons::Symbol::reveal,
                                 QRectF(QPointF(x, (size.height() - arrow.height()) / 2), arrow),
                                 layout_.buttonFontSize, color);
    }
}

void AudioEditorSlicerStatus::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    draw(painter, QSizeF(size()));
}

void AudioEditorSlicerStatus::mousePressEvent(QMouseEvent* event)
{
    // Only a left press made while a notice is showing can become a click; the plain count does
    // not react.
    pressed_ = event->button() == Qt::LeftButton && notice_.has_value();
}

void AudioEditorSlicerStatus::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must also fall inside the widget. The notice is tested again below because it
    // may have been dismissed while the button was held.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    // A notice without a folder ignores clicks.
    if (click && notice_ && notice_->folder && reveal_)
        reveal_(*notice_->folder);
}

} // namespace zorv::ui
