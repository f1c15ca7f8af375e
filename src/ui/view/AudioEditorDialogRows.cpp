/*
 * Builds the panel for whichever dialog the model has open: title, the rows of that dialog, then
 * Cancel and OK. Controls write straight to the model when used, and the choice buttons get their
 * checked state back from it through the panel's followers, so the model stays the one source of
 * what is shown. The callbacks made here hold the model by reference, so it must outlive the
 * panel. Anything else they need after building is captured by value, because the setup is just
 * borrowed for the call.
 */
#include "ui/view/AudioEditorDialogRows.h"

#include "editor/AudioEditorModel.h"
#include "platform/text/NumberFormat.h"
#include "ui/controls/AudioEditorStepperField.h"
#include "ui/controls/ValueWithUnit.h"
#include "ui/kit/AudioEditorTextLabel.h"
#include "ui/kit/ViewKit.h"
#include "ui/view/AudioEditorDbField.h"
#include "ui/view/AudioEditorDialogContent.h"
#include "ui/view/AudioEditorDialogPanel.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>

namespace zorv::ui {

namespace {

using Dialog = AudioEditorModel::Dialog;
using StretchMode = AudioEditorModel::StretchMode;

constexpr double kDisabledOpacity = 0.35;
constexpr double kStepperHeight = 28;
constexpr double kStepperWidth = 96;
constexpr double kStepperPadding = 12;

// A row of widgets side by side, `gap` apart, vertically centred.
QWidget* hstack(QWidget* parent, double gap, std::initializer_list<QWidget*> items)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(gap));
    for (QWidget* item : items) {
        // The items arrive as children of the panel. Moving them into the box makes it their
        // owner, so they are deleted along with it, and places them in its focus and stacking
        // order.
        item->setParent(box);
        row->addWidget(item, 0, Qt::AlignVCenter);
    }
    return box;
}

// A choice button that shows itself switched on while `selected` holds.
QAbstractButton* radio(AudioEditorDialogPanel* panel, const AudioEditorDialogSetup& setup, const QString& title,
                       std::function<bool()> selected, std::function<void()> choose)
{
    QAbstractButton* button = setup.makeButton({title, AudioEditorButtonColors::tool, 0, std::move(choose), {}}, panel);
    // The checked state is read from the model, not from the click, so a change made elsewhere
    // moves the mark too. Among buttons that test the same property for different values, one at
    // most is checked.
    panel->follow([button, selected = std::move(selected)] { button->setChecked(selected()); });
    return button;
}

// The range is dereferenced unchecked, so `dialog` must be gain or normalize, the two for which
// dbRangeOf has a value.
void addDbRow(AudioEditorModel& model, AudioEditorDialogPanel* panel, const AudioEditorDialogSetup& setup,
              Dialog dialog)
{
    const AudioEditorDbRange range = *dbRangeOf(dialog);
    panel->addRow(dialogRowLabels(dialog).front(), new AudioEditorDbField(model, range, setup.theme, panel));
}

void addMonoRow(AudioEditorModel& model, AudioEditorDialogPanel* panel, const AudioEditorDialogSetup& setup)
{
    std::vector<QWidget*> choices;
    for (const AudioEditorMonoChoice& choice : monoChoices) {
        const AudioEditorMonoSource source = choice.source;
        choices.push_back(radio(
            panel, setup, QString::fromUtf8(choice.title), [&model, source] { return model.monoSource.get() == source; },
            [&model, source] { model.monoSource.set(source); })); // an equal value tells nobody
    }
    // The row names its three buttons by index. A further entry in monoChoices would get a button
    // but no place in the row until this list is extended.
    panel->addRow(QStringLiteral("SOURCE"), hstack(panel, setup.layout.buttonGap, {choices[0], choices[1], choices[2]}),
                  nullptr, AudioEditorDialogPanel::Cells::spanning);
}

// "%+lld" keeps the sign of every value, zero as +0.
std::function<QString(int64_t)> signedFormat(const char* format)
{
    // The closure keeps the pointer and not a copy of the text, so `format` must outlive it, as a
    // string literal does. The cast matches what %lld expects, since int64_t is plain long on some
    // platforms. With "%+lld st", -3 reads "-3 st".
    return [format](int64_t value) {
        return QString::fromStdString(platform::formatC(format, static_cast<long long>(value)));
    };
}

// The dialog's stepper look: the action colours, 28 high, 96 wide, no border,
// no wheel, no fine step.
AudioEditorStepperField* stretchStepper(platform::Observable<int64_t>& property, StepperRule rule,
                                        std::function<QString(int64_t)> format, const AudioEditorDialogSetup& setup,
                                        QWidget* parent)
{
    AudioEditorStepperField::Look look;
    look.bg = themeColor(setup.theme, AudioEditorThemeColor::topbarActionBg);
    look.text = themeColor(setup.theme, AudioEditorThemeColor::topbarActionText);
    look.radius = setup.theme.buttonRadius;
    look.height = kStepperHeight;
    look.border = Qt::transparent;
    look.scrolls = false;
    look.width = kStepperWidth;
    look.padding = kStepperPadding;
    return new AudioEditorStepperField(ValueBinding<int64_t>::to(property), rule, std::move(format), look, parent);
}

void addStretchRows(AudioEditorModel& model, AudioEditorDialogPanel* panel, const AudioEditorDialogSetup& setup)
{
    // This helper captures by reference because it is used up within the function. The two
    // callbacks it creates live on in the panel, so they copy `mode` and refer to nothing local.
    auto modeChoice = [&](const char* title, StretchMode mode) {
        return radio(
            panel, setup, QString::fromUtf8(title), [&model, mode] { return model.stretchMode.get() == mode; },
            [&model, mode] { model.stretchMode.set(mode); });
    };
    // A braced list is evaluated from left to right, so Clean is created before S950. Plain
    // function arguments carry no such guarantee, which is why the pitch steppers below are made
    // in separate statements.
    panel->addRow(QStringLiteral("MODE"),
                  hstack(panel, setup.layout.buttonGap,
                         {modeChoice("Clean", StretchMode::clean), modeChoice("S950", StretchMode::s950)}),
                  nullptr, AudioEditorDialogPanel::Cells::spanning);

    panel->addRow(QStringLiteral("TIME"), stretchStepper(model.stretchTimePercent, {25, 400, 100, 1, {}, 2},
                                                         valueWithUnitFormat(QStringLiteral(" %")), setup, panel));
    // Made one after the other, so their order among the panel's children
    // (and the focus chain) is the row's.
    AudioEditorStepperField* semitones =
        stretchStepper(model.stretchSemitones, {-12, 12, 0, 1, {}, 10}, signedFormat("%+lld st"), setup, panel);
    AudioEditorStepperField* cents =
        stretchStepper(model.stretchCents, {-100, 100, 0, 1, {}, 2}, signedFormat("%+lld ct"), setup, panel);
    panel->addRow(QStringLiteral("PITCH"), semitones, cents, AudioEditorDialogPanel::Cells::both);

    AudioEditorStepperField* cycle = stretchStepper(model.stretchCycle, {50, 8000, 1000, 10, {}, 1},
                                                    valueWithUnitFormat(QString()), setup, panel);
    auto* cycleDimming = new QGraphicsOpacityEffect(cycle);
    // The widget takes ownership of the effect and would delete it if another were installed. The
    // follower below keeps the raw pointer, so this effect has to stay in place as long as the
    // panel does.
    cycle->setGraphicsEffect(cycleDimming);
    QAbstractButton* autoButton = setup.makeButton(
        {QStringLiteral("Auto"), AudioEditorButtonColors::action, 0, [&model] { model.autoStretchCycle(); }, {}},
        panel);
    // Copied so that the tooltip callback does not depend on `setup`, which may be gone by the
    // time it is called.
    const AudioEditorHelp help = setup.help;
    DeferredToolTip::install(autoButton,
                             [help] { return help(QStringLiteral("Cycle matched to the material's period"), ""); });
    AudioEditorTextLabel* cycleLabel = panel->addRow(QStringLiteral("CYCLE"), cycle, autoButton,
                                                     AudioEditorDialogPanel::Cells::both);
    // The cycle belongs to the S950 algorithm: dimmed and deaf in Clean mode.
    panel->follow([&model, cycleLabel, cycle, cycleDimming, autoButton] {
        // Reading the mode with get() is what makes this follower run again on a mode switch. In
        // S950 mode the opacity is 1.0 and the controls are enabled; in Clean mode it is 0.35 and
        // they are disabled. The stored cycle value is left alone either way.
        const bool enabled = model.stretchMode.get() == StretchMode::s950;
        const double opacity = enabled ? 1.0 : kDisabledOpacity;
        cycleLabel->setOpacity(opacity);
        cycleDimming->setOpacity(opacity);
        cycle->setEnabled(enabled);
        autoButton->setEnabled(enabled);
    });
}

// Both buttons end in the model rather than touching the panel. Cancel clears the open dialog, and
// does nothing when none is open; OK leaves the decision to confirmDialog. They share one width
// from the layout.
QWidget* buttonRow(AudioEditorModel& model, AudioEditorDialogPanel* panel, const AudioEditorDialogSetup& setup)
{
    const double width = setup.layout.dialogButtonWidth;
    QAbstractButton* cancel = setup.makeButton({QStringLiteral("Cancel"), AudioEditorButtonColors::tool, width,
                                                [&model] {
                                                    if (model.dialog.peek())
                                                        model.dialog.set(std::nullopt);
                                                },
                                                {}},
                                               panel);
    QAbstractButton* ok = setup.makeButton(
        {QStringLiteral("OK"), AudioEditorButtonColors::tool, width, [&model] { model.confirmDialog(); }, {}}, panel);
    return hstack(panel, setup.layout.buttonGap, {cancel, ok});
}

} // namespace

AudioEditorDialogPanel* buildDialogPanel(AudioEditorModel& model, const AudioEditorDialogSetup& setup,
                                         QWidget* parent)
{
    auto* panel = new AudioEditorDialogPanel(setup.theme, parent);
    // Peeked, so building does not itself subscribe to the dialog. A panel is built for one kind
    // of dialog and is not rebuilt here when the kind changes.
    const std::optional<Dialog> dialog = model.dialog.peek();
    // With no dialog open the caller still gets a valid panel, but one without title, rows or
    // buttons.
    if (!dialog)
        return panel;
    panel->setTitle(dialogTitle(dialog));
    // There is no default, so a new kind of dialog would get a title and buttons but no rows until
    // it has a case here.
    switch (*dialog) {
    case Dialog::gain:
    case Dialog::normalize:
        addDbRow(model, panel, setup, *dialog);
        break;
    case Dialog::mono:
        addMonoRow(model, panel, setup);
        break;
    case Dialog::timeStretch:
        addStretchRows(model, panel, setup);
        break;
    }
    // Comes after the rows because setButtonRow takes the next free grid row.
    panel->setButtonRow(buttonRow(model, panel, setup));
    return panel;
}

} // namespace zorv::ui
