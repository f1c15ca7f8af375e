/*
 * Shows the bound name in a line edit and writes typed text back through the binding. Typing
 * reaches name_.set through textEdited, while syncFromBinding brings outside changes in with
 * setText, which does not emit textEdited, so the two paths do not feed each other. Focus changes
 * from Qt's events and from setFocused meet in reportFocus, which filters repeats before calling
 * the owner's callback. The box and its border are painted here, around the base class's own text.
 */
#include "ui/controls/AudioEditorSlicesNameField.h"

#include "ui/kit/ViewKit.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

namespace zorv::ui {

AudioEditorSlicesNameField::AudioEditorSlicesNameField(ValueBinding<std::string> name, const AudioEditorTheme& theme,
                                                       const AudioEditorLayout& layout, QWidget* parent)
    : QLineEdit(parent)
    , name_(std::move(name))
    , theme_(theme)
    , layout_(layout)
    , sync_(this, [this] { syncFromBinding(); })
{
    // A drop here is the window's: a dropped file opens as a document, as
    // anywhere else on the window, and never lands in the text.
    setAcceptDrops(false);
    setFrame(false);
    setPlaceholderText(QStringLiteral("Name"));
    setToolTip(QStringLiteral("Slice files: Name-01, Name-02…"));
    setFont(ui::font(layout_.buttonFontSize + 1, FontWeight::medium));
    const int pad = static_cast<int>(horizontalPadding);
    setTextMargins(pad, 0, pad, 0);
    QPalette colors = palette();
    // The base colour is transparent so that the rounded box paintEvent fills first stays visible
    // behind the text.
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, themeColor(theme_, AudioEditorThemeColor::topbarButtonText));
    colors.setColor(QPalette::PlaceholderText, themeColor(theme_, AudioEditorThemeColor::topbarButtonText, 0.5));
    setPalette(colors);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (name_.set)
            name_.set(text.toStdString());
    });
    // Return goes through setFocused, not a bare clearFocus, so the owner hears of the loss even
    // in an inactive window.
    connect(this, &QLineEdit::returnPressed, this, [this] { setFocused(false); });
    sync_.start();
}

void AudioEditorSlicesNameField::setOnFocusChanged(std::function<void(bool)> onFocusChanged)
{
    onFocusChanged_ = std::move(onFocusChanged);
}

void AudioEditorSlicesNameField::setFocused(bool focused)
{
    if (focused)
        setFocus(Qt::OtherFocusReason);
    else
        clearFocus();
    // clearFocus sends no focus-out event when the window is not active.
    if (!focused)
        reportFocus(false);
}

// Tells the owner only of a real change, so an owner that answers by calling
// setFocused again does not loop.
void AudioEditorSlicesNameField::reportFocus(bool focused)
{
    if (focused == reportedFocus_)
        return;
    // Stored before the callback runs: a nested setFocused(false) from the owner then finds the
    // same state and stops above.
    reportedFocus_ = focused;
    if (onFocusChanged_)
        onFocusChanged_(focused);
}

void AudioEditorSlicesNameField::syncFromBinding()
{
    if (!name_.get)
        return;
    const QString bound = QString::fromStdString(name_.get());
    // setText moves the cursor to the end and drops the undo history, so it is skipped when the
    // text already matches, as when the binding hands back the user's own edit.
    if (bound != text())
        setText(bound);
}

QSize AudioEditorSlicesNameField::sizeHint() const
{
    return {idealWidth, static_cast<int>(std::ceil(layout_.buttonHeight))};
}

QSize AudioEditorSlicesNameField::minimumSizeHint() const
{
    return {minimumWidth, static_cast<int>(std::ceil(layout_.buttonHeight))};
}

void AudioEditorSlicesNameField::paintEvent(QPaintEvent* event)
{
    {
        // This painter must end before QLineEdit::paintEvent opens its own on the same widget,
        // hence the inner block.
        QPainter painter(this);
        prepareCanvas(painter);
        painter.fillPath(roundedBox(QRectF(rect()), theme_.buttonRadius),
            themeColor(theme_, AudioEditorThemeColor::topbarButtonBg));
    }
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    prepareCanvas(painter);
    const auto key = hasFocus() ? AudioEditorThemeColor::accentBg : AudioEditorThemeColor::topbarButtonBorder;
    painter.strokePath(roundedBoxBorder(QRectF(rect()), theme_.buttonRadius), pen(themeColor(theme_, key), 1.0));
}

void AudioEditorSlicesNameField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    reportFocus(true);
    update();
}

void AudioEditorSlicesNameField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    reportFocus(false);
    update();
}

} // namespace zorv::ui
