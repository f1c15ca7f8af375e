#include "ui/view/AudioEditorDialogOverlay.h"

#include "editor/AudioEditorModel.h"
#include "ui/view/AudioEditorDialogPanel.h"
#include "ui/view/AudioEditorShellGeometry.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zorv::ui {

AudioEditorDialogOverlay::AudioEditorDialogOverlay(AudioEditorModel& model, PanelFactory makePanel, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , makePanel_(std::move(makePanel))
    , refresh_(this, [this] { refresh(); })
{
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
    refresh_.start();
}

void AudioEditorDialogOverlay::refresh()
{
    // Only the dialog's kind decides the panel; its rows follow the model
    // themselves. Building it records their reads here too, so the next change
    // of one of them comes back here, finds the same dialog and stops.
    const std::optional<AudioEditorModel::Dialog> dialog = model_.dialog.get();
    if (dialog == shownDialog_)
        return;
    shownDialog_ = dialog;
    delete panel_;
    panel_ = nullptr;
    if (!dialog) {
        hide();
        return;
    }
    panel_ = makePanel_(this);
    panel_->installEventFilter(this);
    centrePanel();
    panel_->show();
    show();
    raise();
}

void AudioEditorDialogOverlay::centrePanel()
{
    if (!panel_)
        return;
    panel_->adjustSize();
    panel_->setGeometry(centredPanel(size(), panel_->sizeHint()).toRect());
}

void AudioEditorDialogOverlay::resizeEvent(QResizeEvent*)
{
    centrePanel();
}

bool AudioEditorDialogOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The panel's content changes size with its rows (a typed value, a mode switch).
    if (watched == panel_ && event->type() == QEvent::LayoutRequest)
        centrePanel();
    return false;
}

void AudioEditorDialogOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(dimOpacity)));
    if (panel_) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        paintDialogShadow(painter, QRectF(panel_->geometry()));
    }
}

void AudioEditorDialogOverlay::mousePressEvent(QMouseEvent* event)
{
    // Presses on the panel stop there (the panel accepts them); this is the dim area.
    event->accept();
    if (event->button() == Qt::LeftButton && model_.dialog.peek())
        model_.dialog.set(std::nullopt);
}

} // namespace zorv::ui
