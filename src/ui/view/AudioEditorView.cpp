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
    , makeButton_(makeButton ? std::move(makeButton) : editorButtonFactory(theme, layout))
    , modes_(this, [this] { followModes(); })
{
    if (bars_.topBar)
        topBar_ = bars_.topBar(*this);
    if (layout_.overviewHeight > 0)
        overview_ = new AudioEditorOverview(model_, theme_, this);
    body_ = new AudioEditorBody(model_, theme_, layout_, this);
    statusBar_ = new AudioEditorStatusBar(model_, theme_, layout_, this);
    statusBar_->setStatusText(statusText);

    const AudioEditorDialogParts parts{theme_, layout_, help_, makeButton_};
    overlay_ = new AudioEditorDialogOverlay(
        model_, [this, parts](QWidget* parent) { return buildDialogPanel(model_, parts, parent); }, this);
    modes_.start();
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
