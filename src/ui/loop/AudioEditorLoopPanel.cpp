/*
 * Builds the loop panel's controls and keeps them in step with the model. build() makes the joint
 * view and three rows and records the controls in controls_; refresh() computes an
 * AudioEditorLoopPanelState from the model and writes it into them. Data runs in a circle: a click
 * changes the model or calls it, and the observed change brings refresh() back to update texts,
 * highlights and enabled states. A new theme replaces the controls as a whole, so refresh_ is
 * stopped before they are deleted and started again once the new ones are complete.
 */
#include "ui/loop/AudioEditorLoopPanel.h"

#include "editor/AudioEditorModel.h"
#include "ui/buttons/AudioEditorViewButtons.h"
#include "ui/buttons/EditorButton.h"
#include "ui/controls/AudioEditorStepperField.h"
#include "ui/kit/ViewKit.h"
#include "ui/loop/AudioEditorJointView.h"
#include "ui/loop/AudioEditorLoopPanelState.h"
#include "ui/loop/LoopPanelCheckbox.h"
#include "ui/loop/LoopPanelLabels.h"
#include "ui/loop/LoopPanelText.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

namespace zorv::ui {

namespace {

using Color = AudioEditorThemeColor;

// The default of shiftDown_, asking for the modifiers Qt knows at the moment of the call.
bool shiftHeld()
{
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

// A row's item with the extra space that goes before it (added to the row's gap).
struct RowItem {
    QWidget* widget;
    int leadingGap = 0;
};

// Adding an item to the layout makes the row widget its parent, so deleting the row deletes its
// controls. Gaps add up: an item with leadingGap 12 stands 12 + 5 = 17 pixels after the one before
// it.
QWidget* row(std::initializer_list<RowItem> items)
{
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AudioEditorLoopPanel::itemGap);
    for (const RowItem& item : items) {
        if (item.leadingGap > 0)
            layout->addSpacing(item.leadingGap);
        layout->addWidget(item.widget, 0, Qt::AlignVCenter);
    }
    return widget;
}

} // namespace

// An empty help function is replaced by plainHelp(), so the tooltips can call help_ without a
// check. The outer layout has to exist before build(), which reaches it through layout().
AudioEditorLoopPanel::AudioEditorLoopPanel(AudioEditorModel& model, const AudioEditorTheme& theme,
                                           const AudioEditorLayout& layout, AudioEditorHelp help, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , theme_(theme)
    , layout_(layout)
    , help_(help ? std::move(help) : plainHelp())
    , shiftDown_(shiftHeld)
    , refresh_(this, [this] { refresh(); })
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    build();
}

AudioEditorLoopPanel::~AudioEditorLoopPanel()
{
    // Child widgets are deleted later, in the base class destructor; stopping first keeps
    // refresh() from writing to them during the teardown.
    refresh_.stop();
}

void AudioEditorLoopPanel::setTheme(const AudioEditorTheme& theme)
{
    if (theme == theme_)
        return;
    // The controls take their colours when they are made, so a new theme means building them
    // again. Values survive this because they live in the model.
    theme_ = theme;
    build();
    update();
}

void AudioEditorLoopPanel::setShiftSource(std::function<bool()> shiftDown)
{
    // An empty function brings back the keyboard state, so shiftDown_ can be called unchecked.
    shiftDown_ = shiftDown ? std::move(shiftDown) : shiftHeld;
}

// Runs from the constructor and again for a new theme. Deleting content_ takes the old rows and
// controls with it, so none of them has to be deleted by itself.
void AudioEditorLoopPanel::build()
{
    refresh_.stop();
    if (content_) {
        layout()->removeWidget(content_);
        delete content_;
    }
    // The old pointers now point to deleted widgets and must not be used again.
    controls_ = {};
    content_ = new QWidget(this);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(rowGap);
    controls_.jointView = new AudioEditorJointView(model_, theme_);
    // Stretch 1 against the rows' 0 gives the joint view all the spare height.
    stack->addWidget(controls_.jointView, 1);
    stack->addWidget(pointsRow());
    stack->addWidget(crossfadeRow());
    stack->addWidget(findRow());
    layout()->addWidget(content_);
    // Has to come last: refresh() uses the pointers in controls_ without a null check, and the
    // value and note texts are empty until it has run.
    refresh_.start();
}

// Takes one state and copies it to the controls. The zero-crossing checkbox and the crossfade
// stepper are missing here because they are bound to their model properties directly.
void AudioEditorLoopPanel::refresh()
{
    const AudioEditorLoopPanelState state = AudioEditorLoopPanelState::of(model_);
    const Controls& c = controls_;
    c.start->setText(state.start);
    c.end->setText(state.end);
    c.length->setText(state.length);
    c.pointsNote->setText(state.pointsNote);
    c.crossfadeNote->setText(state.crossfadeNote);
    // Both buttons follow one flag, so exactly one of the two is lit.
    c.linear->setActive(!state.equalPower);
    c.equalPower->setActive(state.equalPower);
    c.apply->setEnabled(state.canApplyCrossfade);
    c.find->setEnabled(state.canFind);
    c.previousCandidate->setEnabled(state.canStepCandidates);
    c.nextCandidate->setEnabled(state.canStepCandidates);
    c.status->setText(state.status);
    c.joint->setActive(state.playing);
    // The label depends on playing too, so it is made anew together with the highlight.
    c.joint->setLabel(LoopPanelLabels::joint(state.playing, layout_.buttonFontSize));
}

QWidget* AudioEditorLoopPanel::pointsRow()
{
    Controls& c = controls_;
    c.startEarlier = nudge(true, -1);
    c.start = value();
    c.startLater = nudge(true, 1);
    c.endEarlier = nudge(false, -1);
    c.end = value();
    c.endLater = nudge(false, 1);
    c.length = value();
    // The binding joins the box to the model property, so no action is needed here.
    c.zeroCrossing = new LoopPanelCheckbox(
        QStringLiteral("Zero-crossing"), ValueBinding<bool>::to(model_.loopZeroCrossing),
        {themeColor(theme_, Color::infoText), themeColor(theme_, Color::accentBg), layout_.buttonFontSize});
    c.zeroCrossing->setToolTip(QStringLiteral(
        "‹ › jump from zero crossing to zero crossing; Find Loops puts both points on zero crossings"));
    c.pointsNote = note(Qt::AlignRight);
    QWidget* points = row({{label(QStringLiteral("Start"))},
                           {c.startEarlier},
                           {c.start},
                           {c.startLater},
                           {label(QStringLiteral("End")), 12},
                           {c.endEarlier},
                           {c.end},
                           {c.endLater},
                           {label(QStringLiteral("Length")), 12},
                           {c.length},
                           {c.zeroCrossing, 12},
                           {c.pointsNote, 8}});
    return points;
}

QWidget* AudioEditorLoopPanel::crossfadeRow()
{
    Controls& c = controls_;
    const auto& steps = AudioEditorModel::loopCrossfadeSteps;
    // The stepper moves over indices of the step table, not milliseconds. The highest index is the
    // size less one: a table of 8 entries would give 0 to 7. crossfadeStepText() turns the index
    // into the text shown.
    const StepperRule rule{0, static_cast<int64_t>(steps.size()) - 1, 0, 1, std::nullopt, 6.0};
    c.crossfade = new AudioEditorStepperField(ValueBinding<int64_t>::to(model_.loopCrossfadeStep), rule,
                                              AudioEditorLoopPanelState::crossfadeStepText,
                                              AudioEditorStepperField::barLook(theme_, layout_));
    c.crossfade->setToolTip(QStringLiteral("Crossfade preview: drag up / down or scroll, double-click = none. Heard "
                                           "and drawn at once; Apply writes it into the audio."));
    // The shape buttons only write the flag; their highlight comes from refresh().
    c.linear = textButton(QStringLiteral("Linear"), [this] { model_.loopCrossfadeEqualPower.set(false); });
    c.linear->setToolTip(
        QStringLiteral("Equal gain: for material in phase across the joint (the usual sustained tone)"));
    c.equalPower = textButton(QStringLiteral("Equal Power"), [this] { model_.loopCrossfadeEqualPower.set(true); });
    c.equalPower->setToolTip(
        QStringLiteral("Equal power: for unrelated material (noise, textures): no dip in the middle"));
    c.apply = textButton(QStringLiteral("Apply Crossfade"), [this] { model_.applyLoopCrossfade(); });
    // The callback holds its own copy of the help function and so does not depend on the panel.
    DeferredToolTip::install(c.apply, [help = help_] {
        return help(QStringLiteral("Write the crossfade into the audio (undoable): the loop's end fades into the "
                                   "audio before its start"),
                    "applyLoopCrossfade");
    });
    c.crossfadeNote = note(Qt::AlignLeft);
    return row({{label(QStringLiteral("Crossfade"))},
                {c.crossfade},
                {c.linear, 6},
                {c.equalPower},
                {c.apply, 6},
                {c.crossfadeNote}});
}

QWidget* AudioEditorLoopPanel::findRow()
{
    Controls& c = controls_;
    c.find = textButton(QStringLiteral("Find Loops"), [this] { model_.findLoop(); });
    DeferredToolTip::install(c.find, [help = help_] {
        return help(QStringLiteral("Analyse the whole sound for the best loops and take the best one; again = the "
                                   "next candidate"),
                    "findLoop");
    });
    c.previousCandidate = candidateStep(-1);
    c.nextCandidate = candidateStep(1);
    c.status = note(Qt::AlignLeft);
    // Starts with the label for not playing; refresh() sets the one that fits the model.
    c.joint = new EditorButton(panelButtonLook(), LoopPanelLabels::joint(false, layout_.buttonFontSize));
    c.joint->setText(QStringLiteral("Joint"));
    // One button both stops and plays; pressJointButton() decides from the model at the click.
    c.joint->setAction([this] { pressJointButton(model_); });
    DeferredToolTip::install(c.joint, [help = help_] {
        return help(QStringLiteral("Play the loop from a second before its end: hear the joint"), "playLoopJoint");
    });
    return row({{c.find}, {c.previousCandidate, 6}, {c.nextCandidate}, {c.status, 4}, {c.joint}});
}

EditorButtonLook AudioEditorLoopPanel::panelButtonLook() const
{
    // The bar buttons' look with a narrower padding.
    EditorButtonLook look = editorButtonLook(theme_, layout_, AudioEditorButtonColors::tool);
    // A layout padding of 10 becomes 8 here.
    look.padding = 0.8 * layout_.buttonPadding;
    return look;
}

EditorButton* AudioEditorLoopPanel::textButton(const QString& title, std::function<void()> action)
{
    auto* button = new EditorButton(panelButtonLook(), EditorButtonLabel::title(title, layout_.buttonFontSize));
    button->setText(title); // not drawn (the label is): for lookups and accessibility
    button->setAction(std::move(action));
    return button;
}

// Makes one arrow button for the loop's start or end; the sign of by gives both the direction and
// the way the chevron points.
EditorButton* AudioEditorLoopPanel::nudge(bool start, int64_t by)
{
    auto* button = new EditorButton(panelButtonLook(), LoopPanelLabels::chevron(by < 0, layout_.buttonFontSize - 1));
    // Shift is asked for at the click, through the member, so a source set later also works for
    // existing buttons. With Shift, -1 becomes -10 and 1 becomes 10.
    button->setAction([this, start, by] { model_.nudgeLoop(start, shiftDown_() ? by * 10 : by); });
    // A function instead of a fixed text, because the wording depends on the zero-crossing switch,
    // which can change after the button is made.
    DeferredToolTip::install(button, [this, by] {
        return AudioEditorLoopPanelState::nudgeToolTip(model_.loopZeroCrossing.peek(), by < 0);
    });
    return button;
}

// Passes -1 or 1 to the model, which keeps the candidate; refresh() enables both step buttons
// together.
EditorButton* AudioEditorLoopPanel::candidateStep(int64_t step)
{
    auto* button = new EditorButton(panelButtonLook(), LoopPanelLabels::chevron(step < 0, layout_.buttonFontSize - 1));
    button->setAction([this, step] { model_.stepLoopCandidate(step); });
    button->setToolTip(step < 0 ? QStringLiteral("Previous loop candidate") : QStringLiteral("Next loop candidate"));
    return button;
}

LoopPanelText* AudioEditorLoopPanel::label(const QString& text)
{
    return new LoopPanelText(
        text, {ui::font(layout_.buttonFontSize, FontWeight::medium), themeColor(theme_, Color::infoText)});
}

// Digits of equal width keep the number from jittering while a loop point is dragged.
LoopPanelText* AudioEditorLoopPanel::value()
{
    return new LoopPanelText(QString(), {monospacedDigitsFont(layout_.buttonFontSize + 1, FontWeight::semibold),
                                  themeColor(theme_, Color::topbarButtonText), Qt::AlignHCenter, 70.0});
}

// Made empty, for remarks that refresh() fills in or clears.
LoopPanelText* AudioEditorLoopPanel::note(Qt::Alignment alignment)
{
    return new LoopPanelText(
        QString(), {ui::font(layout_.buttonFontSize, FontWeight::medium), themeColor(theme_, Color::infoText), alignment, 0.0,
             true});
}

void AudioEditorLoopPanel::paintEvent(QPaintEvent*)
{
    // The content and row widgets are plain and paint no background, so this colour shows between
    // the controls.
    QPainter painter(this);
    painter.fillRect(rect(), opaqueThemeColor(theme_, Color::topbarBg));
}

} // namespace zorv::ui
