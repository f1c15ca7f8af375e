/*
 * Builds the slicer bar's widgets, binds them to the model and swaps the part that depends on the
 * slicing mode. The mode choice, fades, name, save button and status are made once in the
 * constructor and stay; the mode's own rows are rebuilt by followMode. After a rebuild, relayItems
 * refills the layout in the order items() gives. The map of steppers has to stay in step with the
 * rows that exist, because field() answers from it.
 */
#include "ui/view/AudioEditorSlicerBar.h"

#include "editor/AudioEditorModel.h"
#include "ui/controls/AudioEditorChoiceGroup.h"
#include "ui/controls/AudioEditorChoices.h"
#include "ui/controls/AudioEditorSlicerActions.h"
#include "ui/controls/AudioEditorSlicerBarLayout.h"
#include "ui/controls/AudioEditorSlicerStatus.h"
#include "ui/controls/AudioEditorSlicesNameField.h"
#include "ui/controls/AudioEditorStepperField.h"
#include "ui/kit/AudioEditorTextLabel.h"
#include "ui/kit/ViewKit.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace zorv::ui {

namespace {

using Color = AudioEditorThemeColor;
using Field = AudioEditorSlicerField;

constexpr double kTopLineOpacity = 0.1;

} // namespace

// The two observers get their callbacks here but are started at the end of the body. The setup's
// missing parts are filled in before the first control that needs them is made.
AudioEditorSlicerBar::AudioEditorSlicerBar(AudioEditorModel& model, Setup setup, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , setup_(std::move(setup))
    , layout_(new AudioEditorSlicerBarLayout(this))
    , mode_(this, [this] { followMode(); })
    , focus_(this, [this] {
        // Both halves of the focus binding are optional, so each is tested before it is called.
        if (setup_.nameFocused.get)
            nameField_->setFocused(setup_.nameFocused.get());
    })
{
    if (!setup_.makeButton)
        setup_.makeButton = editorButtonFactory(setup_.theme, setup_.layout);
    if (!setup_.help)
        setup_.help = plainHelp();
    // Taken from the member, because the setup parameter has been moved from.
    const AudioEditorLayout& metrics = setup_.layout;
    layout_->setGap(static_cast<int>(std::lround(metrics.buttonGap)));
    layout_->setTrailingGap(trailingGap);
    const int side = static_cast<int>(std::lround(metrics.sideMargin));
    layout_->setContentsMargins(side, 0, side, 0);

    modeChoice_ = makeChoiceGroup(sliceModeOptions(), ValueBinding<AudioEditorSlicer::Mode>::to(model.sliceMode),
                                  std::nullopt, setup_.theme, metrics, this);
    fadeRow_ = fieldRow({Field::fadeIn, Field::fadeOut});
    nameField_ = new AudioEditorSlicesNameField(ValueBinding<std::string>::to(model.slicesName), setup_.theme, metrics);
    // The other direction of the focus link: the field reports its focus to the view, while focus_
    // applies the view's state to the field.
    nameField_->setOnFocusChanged([this](bool focused) {
        if (setup_.nameFocused.set)
            setup_.nameFocused.set(focused);
    });
    nameRow_ = row({barLabel(QStringLiteral("Name:")), nameField_}, true);
    save_ = makeSaveSlicesButton(setup_.makeButton, AudioEditorSlicerActions::of(model), setup_.help, this);
    status_ = new AudioEditorSlicerStatus(model, setup_.theme, metrics, this);
    // Started last, since the callbacks use the name field and, through relayItems, the rows, the
    // button and the status, which are null until they are made above.
    mode_.start();
    focus_.start();
}

// Swaps the mode's own items when the model's slicing mode changes.
void AudioEditorSlicerBar::followMode()
{
    const AudioEditorSlicer::Mode mode = model_.sliceMode.get();
    // shownMode_ is empty at first, so the first run always builds. Later runs with an unchanged
    // mode keep the widgets, and with them any edit in progress.
    if (shownMode_ && *shownMode_ == mode)
        return;
    shownMode_ = mode;
    // Hiding takes the old rows off the screen at once, while deleteLater leaves them alive until
    // control returns to the event loop, so a handler still running inside one of them is not cut
    // off.
    for (QWidget* item : modeItems_) {
        item->hide();
        item->deleteLater();
    }
    modeItems_.clear();
    // The mode's steppers go away with their rows, so their pointers must leave the map; the fades
    // stay because fadeRow_ does. erase returns the next iterator, which keeps the loop valid
    // while entries are removed.
    for (auto it = fields_.begin(); it != fields_.end();)
        it = (it->first == Field::fadeIn || it->first == Field::fadeOut) ? std::next(it) : fields_.erase(it);
    // The old choice belonged to a row that is going away, so the accessor must return none unless
    // grid mode makes a new one.
    divisionChoice_ = nullptr;
    if (mode == AudioEditorSlicer::Mode::grid) {
        // Made without a parent; the row's layout gives it one. It is pushed before the field rows
        // and so stands to their left.
        divisionChoice_ = makeChoiceGroup(sliceDivisionOptions(), ValueBinding<int64_t>::to(model_.sliceDivisions),
                                          divisionSegmentWidth(setup_.layout), setup_.theme, setup_.layout);
        modeItems_.push_back(row({divisionChoice_}));
    }
    for (const auto& fields : slicerModeRows(mode))
        modeItems_.push_back(fieldRow(fields));
    relayItems();
}

// Puts every item back into the layout in bar order. Items the layout had
// dropped are shown again: the next pass drops what still does not fit.
void AudioEditorSlicerBar::relayItems()
{
    // takeAt hands over the layout item, which the caller must delete. The widget it held is not
    // deleted with it.
    while (QLayoutItem* item = layout_->takeAt(0))
        delete item;
    for (QWidget* item : items()) {
        // The flag is true for the status alone, the item pinned to the right.
        layout_->addWidget(item, item == status_);
        item->show();
    }
    // Lays the items out now, without waiting for a posted layout request.
    layout_->activate();
}

std::vector<QWidget*> AudioEditorSlicerBar::items() const
{
    std::vector<QWidget*> all{modeChoice_};
    all.insert(all.end(), modeItems_.begin(), modeItems_.end());
    all.insert(all.end(), {fadeRow_, nameRow_, save_, status_});
    return all;
}

AudioEditorStepperField* AudioEditorSlicerBar::field(Field field) const
{
    const auto found = fields_.find(field);
    return found == fields_.end() ? nullptr : found->second;
}

QWidget* AudioEditorSlicerBar::barLabel(const QString& text)
{
    // Has no parent yet; adding it to a row's layout makes the row's box its owner.
    return new AudioEditorTextLabel(text, ui::font(setup_.layout.buttonFontSize, FontWeight::medium),
                                    themeColor(setup_.theme, Color::infoText));
}

// Items centred vertically, buttonGap apart, after the row inset. A row that
// shrinks (the name row) reports its children's smallest widths.
QWidget* AudioEditorSlicerBar::row(std::initializer_list<QWidget*> items, bool shrinks)
{
    auto* box = new QWidget(this);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(rowInset, 0, 0, 0);
    line->setSpacing(static_cast<int>(std::lround(setup_.layout.buttonGap)));
    for (QWidget* item : items)
        line->addWidget(item, 0, Qt::AlignVCenter);
    // Fixed holds a row at its size hint; Preferred lets the name row give up width.
    box->setSizePolicy(shrinks ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

QWidget* AudioEditorSlicerBar::fieldRow(const std::vector<Field>& fields)
{
    // The first field's label stands for the whole row, so the list must not be empty. The fade
    // row reads "Fade:" followed by two steppers.
    const AudioEditorSlicerFieldInfo& first = slicerFieldInfo(fields.front());
    auto* box = row({barLabel(QString::fromUtf8(first.label))});
    for (Field field : fields)
        box->layout()->addWidget(makeField(field));
    return box;
}

AudioEditorStepperField* AudioEditorSlicerBar::makeField(Field field)
{
    const AudioEditorSlicerFieldInfo& info = slicerFieldInfo(field);
    AudioEditorStepperField::Look look;
    look.bg = themeColor(setup_.theme, Color::topbarButtonBg);
    look.text = themeColor(setup_.theme, Color::topbarButtonText);
    look.border = themeColor(setup_.theme, Color::topbarButtonBorder);
    look.radius = setup_.theme.buttonRadius;
    look.height = setup_.layout.buttonHeight;
    look.scrolls = info.scrolls;
    look.padding = fieldPadding;
    // The info holds a pointer to a model member, so model_.*info.property picks the value this
    // stepper edits, and one function serves all the fields.
    auto* stepper = new AudioEditorStepperField(ValueBinding<int64_t>::to(model_.*info.property), info.rule,
                                                info.format, look);
    stepper->setToolTip(QString::fromUtf8(info.tip));
    fields_[field] = stepper;
    return stepper;
}

QSize AudioEditorSlicerBar::sizeHint() const
{
    return {layout_->sizeHint().width(), static_cast<int>(std::lround(setup_.layout.slicerBarHeight))};
}

void AudioEditorSlicerBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The background is opaque, and the translucent line is painted over it so that it blends with
    // the bar's colour.
    painter.fillRect(rect(), opaqueThemeColor(setup_.theme, Color::topbarBg));
    painter.fillRect(QRectF(0, 0, width(), 1), themeColor(setup_.theme, Color::topbarButtonText, kTopLineOpacity));
}

} // namespace zorv::ui
