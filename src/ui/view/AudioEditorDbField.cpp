/*
 * Assembles a decibel entry from a number field and a fixed "dB" label inside one painted box. The
 * field is bound to the model's dialog text and checks its input against the given range, while
 * this widget supplies the box and the tooltips.
 */
#include "ui/view/AudioEditorDbField.h"

#include "editor/AudioEditorModel.h"
#include "ui/controls/AudioEditorNumberField.h"
#include "ui/kit/AudioEditorHelp.h"
#include "ui/kit/AudioEditorTextLabel.h"
#include "ui/kit/ViewKit.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace zorv::ui {

namespace {

constexpr double kFontSize = 12;
constexpr int kGap = 4;
constexpr int kInset = 10;

} // namespace

AudioEditorDbField::AudioEditorDbField(AudioEditorModel& model, AudioEditorDbRange range,
                                       const AudioEditorTheme& theme, QWidget* parent)
    : QWidget(parent)
    , theme_(theme)
{
    setFixedSize(width, height);
    const QColor text = themeColor(theme, AudioEditorThemeColor::topbarActionText);
    // The check runs after the constructor has ended, so it keeps its own copy of the range. The
    // typed-ahead flag is read just once, here.
    field_ = new AudioEditorNumberField(
        ValueBinding<std::string>::to(model.dialogText),
        [range](const std::string& t) { return AudioEditorModel::isValidDbText(t, range.lower, range.upper); },
        monospacedDigitsFont(kFontSize, FontWeight::semibold), text, !model.dialogTypedAhead.peek(), this);
    auto* unit = new AudioEditorTextLabel(QStringLiteral("dB"), ui::font(kFontSize, FontWeight::semibold), text, this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kInset, 0, kInset, 0);
    row->setSpacing(kGap);
    // The stretch of 1 gives the field all the width that the label leaves.
    row->addWidget(field_, 1);
    row->addWidget(unit, 0, Qt::AlignVCenter);

    const QString tip = dbFieldToolTip(range);
    // The field covers much of the box, so it gets the same tip as the box around it. Each
    // callback holds its own copy of the text.
    DeferredToolTip::install(this, [tip] { return tip; });
    DeferredToolTip::install(field_, [tip] { return tip; });
}

void AudioEditorDbField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    prepareCanvas(painter);
    // Qt paints a parent before its children, so the box lies behind the field and the label.
    paintRoundedBox(painter, QRectF(rect()), theme_.buttonRadius, themeColor(theme_, AudioEditorThemeColor::topbarActionBg),
        themeColor(theme_, AudioEditorThemeColor::accentBg));
}

} // namespace zorv::ui
