#include "ui/view/AudioEditorView.h"

#include "editor/AudioEditorModel.h"
#include "ui/body/AudioEditorBody.h"
#include "ui/controls/AudioEditorSpectralBar.h"
#include "ui/kit/ViewKit.h"
#include "ui/view/AudioEditorDialogOverlay.h"
#include "ui/view/AudioEditorDialogRows.h"
#include "ui/view/AudioEditorOverview.h"
#include "ui/view/AudioEditorSlicerBar.h"
#include "ui/view/AudioEditorStatusBar.h"
#include "ui/view/AudioEditorTopBar.h"

#include <QApplication>
#include <QPainter>

namespace zorv::ui {

AudioEditorView::AudioEditorView(AudioEditorModel& model, const AudioEditorTheme& theme,
                                 const AudioEditorLayout& layout, const QString& statusText, AudioEditorHelp help,
                                 Bars bars, AudioEditorButtonFactory makeButton, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , theme_(theme)
    , layout_(layout)
    , help_(help ? std::move(help) : plainHelp())
    , bars_(std::move(bars))
    , ownButtons_(!makeButton)
    , makeButton_(makeButton ? std::move(makeButton) : editorButtonFactory(theme, layout))
    , modes_(this, [this] { followModes(); })
{
    makeChildren(statusText);
    modes_.start();
}

void AudioEditorView::makeChildren(const QString& statusText)
{
    if (bars_.topBar)
        topBar_ = bars_.topBar(*this);
    if (layout_.overviewHeight > 0)
        overview_ = new AudioEditorOverview(model_, theme_, this);
    body_ = new AudioEditorBody(model_, theme_, layout_, this);
    statusBar_ = new AudioEditorStatusBar(model_, theme_, layout_, this);
    statusBar_->setStatusText(statusText);

    // The setup is copied into the builder: a theme change rebuilds the
    // overlay with the new one.
    const AudioEditorDialogSetup setup{theme_, layout_, help_, makeButton_};
    overlay_ = new AudioEditorDialogOverlay(
        model_, [this, setup](QWidget* parent) { return buildDialogPanel(model_, setup, parent); }, this);
}

void AudioEditorView::setTheme(const AudioEditorTheme& theme)
{
    if (theme == theme_)
        return;
    theme_ = theme;
    if (ownButtons_)
        makeButton_ = editorButtonFactory(theme_, layout_);
    // Every child copied the theme when it was made, so the children are made
    // again. They keep no state of their own (the model holds the modes, the
    // view, the open dialog and its values), so nothing is lost but the focus,
    // which goes back to the view when a child held it.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    const QString statusText = statusBar_->statusText();
    for (QWidget* child : {topBar_, modeBarWidget_, static_cast<QWidget*>(overview_), static_cast<QWidget*>(body_),
                           static_cast<QWidget*>(statusBar_), static_cast<QWidget*>(overlay_)})
        delete child;
    topBar_ = modeBarWidget_ = nullptr;
    overview_ = nullptr;
    body_ = nullptr;
    statusBar_ = nullptr;
    overlay_ = nullptr;
    makeChildren(statusText);
    // Children made after the view was shown stay hidden until shown; the
    // overlay shows itself while a dialog is open.
    for (QWidget* child : {topBar_, static_cast<QWidget*>(overview_), static_cast<QWidget*>(body_),
                           static_cast<QWidget*>(statusBar_)})
        if (child)
            child->setVisible(isVisible());
    followModes();
    placeChildren();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

AudioEditorView::Bars AudioEditorView::standardBars()
{
    Bars bars;
    bars.topBar = [](AudioEditorView& view) -> QWidget* {
        return new AudioEditorTopBar(view.model(),
                                     {view.theme(), view.layout(), view.help(), view.buttonFactory(),
                                      [&view] { view.setSlicesNameFocused(false); }},
                                     &view);
    };
    bars.slicerBar = [](AudioEditorView& view) -> QWidget* {
        const ValueBinding<bool> focus{[&view] { return view.slicesNameFocused(); },
                                       [&view](bool focused) { view.setSlicesNameFocused(focused); }};
        return new AudioEditorSlicerBar(view.model(),
                                        {view.theme(), view.layout(), view.help(), view.buttonFactory(), focus},
                                        &view);
    };
    bars.spectralBar = [](AudioEditorView& view) -> QWidget* {
        return new AudioEditorSpectralBar(view.model(), AudioEditorSpectralActions::of(view.model()), view.theme(),
                                          view.layout(), view.help(), view.buttonFactory(), &view);
    };
    return bars;
}

void AudioEditorView::setStatusText(const QString& text)
{
    statusBar_->setStatusText(text);
}

void AudioEditorView::followModes()
{
    const AudioEditorModeBar wanted = modeBarFor(model_.slicerEnabled.get(), model_.spectralEnabled.get());
    if (wanted == modeBar_ && (modeBarWidget_ || wanted == AudioEditorModeBar::none))
        return;
    // The bar goes with its mode, and the slices name field's focus with it.
    delete modeBarWidget_;
    modeBarWidget_ = nullptr;
    if (wanted != AudioEditorModeBar::slicer)
        slicesNameFocused_.set(false);
    modeBar_ = wanted;
    const BarFactory& make = wanted == AudioEditorModeBar::spectral ? bars_.spectralBar
                           : wanted == AudioEditorModeBar::slicer   ? bars_.slicerBar
                                                                    : BarFactory();
    if (make) {
        modeBarWidget_ = make(*this);
        modeBarWidget_->show();
    }
    placeChildren();
}

void AudioEditorView::placeChildren()
{
    const AudioEditorShellFrames frames = shellFrames(layout_, size(), modeBar_);
    if (topBar_)
        topBar_->setGeometry(frames.topBar.toRect());
    if (modeBarWidget_ && frames.modeBarSlot)
        modeBarWidget_->setGeometry(frames.modeBarSlot->toRect());
    if (overview_ && frames.overviewStrip)
        overview_->setGeometry(frames.overviewStrip->toRect());
    body_->setGeometry(frames.body.toRect());
    statusBar_->setGeometry(frames.statusBar.toRect());
    overlay_->setGeometry(rect());
    overlay_->raise();
    update();
}

void AudioEditorView::resizeEvent(QResizeEvent*)
{
    placeChildren();
}

void AudioEditorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), opaqueThemeColor(theme_, AudioEditorThemeColor::topbarBg));
    // The overview slot: the ruler colour in the margin left of the strip and
    // along its bottom line.
    const AudioEditorShellFrames frames = shellFrames(layout_, size(), modeBar_);
    if (frames.overviewSlot)
        painter.fillRect(*frames.overviewSlot, themeColor(theme_, AudioEditorThemeColor::rulerBg));
}

} // namespace zorv::ui
