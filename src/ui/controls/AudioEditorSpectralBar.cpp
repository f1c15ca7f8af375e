/*
 * Builds the row of spectral brush controls and keeps its texts in step with the model. The choice
 * group and the two steppers bind straight to model properties, the Clear and Reset buttons go
 * through the actions passed in, and refresh rewrites the level and the hint when a property it
 * read changes. Placing and dropping items is left to the bar layout, and the bar itself paints
 * just its background and top line. The model is held by reference and has to outlive the bar.
 */
#include "ui/controls/AudioEditorSpectralBar.h"

#include "editor/AudioEditorModel.h"
#include "ui/controls/AudioEditorChoiceGroup.h"
#include "ui/controls/AudioEditorChoices.h"
#include "ui/controls/AudioEditorSlicerBarLayout.h"
#include "ui/controls/AudioEditorStepperField.h"
#include "ui/controls/FollowEnabled.h"
#include "ui/controls/ValueWithUnit.h"
#include "ui/kit/AudioEditorTextLabel.h"
#include "ui/kit/ViewKit.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>
#include <utility>

namespace zorv::ui {

namespace {

// Makes one button that sets the whole mask to a fixed gain. Its enabled state follows the
// predicate, and an empty setSpectrum makes a click do nothing. The tip comes from help when there
// is one, else from the plain text. command is captured as a bare pointer, so it must outlive the
// button, as the string literals passed below do.
QAbstractButton* maskButton(const AudioEditorButtonFactory& buttons, const QString& title, float gain,
                            std::function<void(float)> setSpectrum, std::function<bool()> enabled,
                            AudioEditorHelp help, const QString& tip, const char* command, QWidget* parent)
{
    AudioEditorButtonRequest request;
    request.title = title;
    request.colors = AudioEditorButtonColors::tool;
    request.action = [setSpectrum = std::move(setSpectrum), gain] {
        if (setSpectrum)
            setSpectrum(gain);
    };
    QAbstractButton* button = buttons(request, parent);
    followEnabled(button, std::move(enabled));
    DeferredToolTip::install(button, [help = std::move(help), tip, command] { return help ? help(tip, command) : tip; });
    return button;
}

} // namespace

AudioEditorSpectralActions AudioEditorSpectralActions::of(AudioEditorModel& model)
{
    // The lambdas hold the model by reference, so the actions and the buttons made from them must
    // not outlive it.
    return {[&model] { return model.canClearSpectrum(); }, [&model] { return model.canResetSpectrum(); },
            [&model](float gain) { model.setSpectrum(gain); }};
}

AudioEditorSpectralBar::AudioEditorSpectralBar(AudioEditorModel& model, AudioEditorSpectralActions actions,
                                               const AudioEditorTheme& theme, const AudioEditorLayout& layout,
                                               AudioEditorHelp help, const AudioEditorButtonFactory& buttons,
                                               QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , theme_(theme)
    , metrics_(layout)
    , texts_(this, [this] { refresh(); })
{
    layout_ = new AudioEditorSlicerBarLayout(this);
    layout_->setGap(static_cast<int>(std::lround(layout.buttonGap)));
    layout_->setTrailingGap(trailingGap);
    const int side = static_cast<int>(std::lround(layout.sideMargin));
    layout_->setContentsMargins(side, 0, side, 0);

    brush_ = makeChoiceGroup(brushOptions(help), ValueBinding<AudioEditorSpectral::Brush>::to(model.spectralBrush),
                             std::nullopt, theme, layout, this);

    const auto look = AudioEditorStepperField::barLook(theme, layout);
    // The rule gives lower bound, upper bound, reset value, step, Shift step and points per step:
    // dragging up 10 from 40 is 10 / 2 = 5 steps of 5, so 65. The field has no parent yet; row
    // gives it one.
    size_ = new AudioEditorStepperField(ValueBinding<int64_t>::to(model.spectralBrushSize), {4, 400, 40, 5, 1, 2.0},
                                        valueWithUnitFormat(QStringLiteral(" pt")), look);
    size_->setToolTip(
        QStringLiteral("Brush diameter on screen. Scroll or drag up / down = 5 pt, with Shift = 1 pt; double-click = 40 pt."));
    intensity_ = new AudioEditorStepperField(ValueBinding<int64_t>::to(model.spectralIntensity), {0, 100, 50, 5, 1, 3.0},
                                             valueWithUnitFormat(QStringLiteral(" %")), look);
    intensity_->setToolTip(QStringLiteral("How much each pass of the brush changes (passes add up in dB). Scroll or drag "
                                          "up / down = 5 %, with Shift = 1 %; double-click = default."));
    level_ = barLabel(QString());
    // A fixed width keeps the level's changing text from shifting the buttons after it.
    level_->setFixedWidth(levelWidth);

    clear_ = maskButton(buttons, QStringLiteral("Clear"), 0.0f, actions.setSpectrum, actions.canClearSpectrum, help,
                        QStringLiteral("Every frequency out: paint some back with Accentuate"), "spectralClear", this);
    reset_ = maskButton(buttons, QStringLiteral("Reset"), 1.0f, actions.setSpectrum, actions.canResetSpectrum, help,
                        QStringLiteral("Back to the audio as Spectral mode found it"), "spectralReset", this);
    hint_ = barLabel(QString());

    // Items that do not fit are dropped from the right, so this order also ranks them, with the
    // brush choice first.
    layout_->addWidget(brush_);
    layout_->addWidget(row(groupInset, {barLabel(QStringLiteral("Size:")), size_}));
    layout_->addWidget(row(groupInset, {barLabel(QStringLiteral("Intensity:")), intensity_, level_}));
    layout_->addWidget(clear_);
    layout_->addWidget(reset_);
    layout_->addWidget(hint_, true);
    // Started last because refresh uses level_, hint_ and layout_, which are null until the lines
    // above have run.
    texts_.start();
}

AudioEditorTextLabel* AudioEditorSpectralBar::barLabel(const QString& text)
{
    return new AudioEditorTextLabel(text, ui::font(metrics_.buttonFontSize, FontWeight::medium),
                                    themeColor(theme_, AudioEditorThemeColor::infoText), this);
}

// A row of items centred vertically, buttonGap apart, after a leading inset.
QWidget* AudioEditorSpectralBar::row(int inset, std::initializer_list<QWidget*> items)
{
    // Adding an item to the box's layout reparents it to the box, so the bar's layout handles the
    // whole group as one item.
    auto* box = new QWidget(this);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(inset, 0, 0, 0);
    line->setSpacing(static_cast<int>(std::lround(metrics_.buttonGap)));
    for (QWidget* item : items)
        line->addWidget(item, 0, Qt::AlignVCenter);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

// The texts that follow the model: the level of one pass and the hint.
void AudioEditorSpectralBar::refresh()
{
    const auto brush = model_.spectralBrush.get();
    // The property is 64 bits wide; the clamp keeps the cast to int in range, so 5000 becomes
    // 1000.
    const int intensity = static_cast<int>(std::clamp<int64_t>(model_.spectralIntensity.get(), -1000, 1000));
    level_->setText(QString::fromStdString(AudioEditorSpectral::levelText(brush, intensity)));
    // Alt-drag selects; so does a middle drag, for desktops whose window
    // manager keeps Alt-drag for moving windows.
    hint_->setText(model_.spectralAnalysis.get()
                       ? QStringLiteral("Drag = paint · right drag = other brush · Alt or middle drag = select")
                       : QStringLiteral("Analyzing…"));
    // The hint's two texts differ in length, so cached sizes have to be worked out again.
    layout_->invalidate();
}

QSize AudioEditorSpectralBar::sizeHint() const
{
    return {layout_->sizeHint().width(), static_cast<int>(std::lround(metrics_.slicerBarHeight))};
}

void AudioEditorSpectralBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), opaqueThemeColor(theme_, AudioEditorThemeColor::topbarBg));
    painter.fillRect(QRectF(0, 0, width(), 1), themeColor(theme_, AudioEditorThemeColor::topbarButtonText, 0.1));
}

} // namespace zorv::ui
