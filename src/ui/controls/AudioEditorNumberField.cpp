#include "ui/controls/AudioEditorNumberField.h"

#include <QPalette>
#include <QShowEvent>
#include <QValidator>

#include <utility>

namespace zorv::ui {

// Refuses every edit whose resulting text the predicate rejects; QLineEdit
// then keeps the text it had. Text set from outside is not checked.
class AudioEditorNumberField::Filter final : public QValidator {
public:
    explicit Filter(QObject* parent)
        : QValidator(parent)
    {
    }

    Predicate isValid = [](const std::string&) { return true; };

    State validate(QString& input, int&) const override
    {
        return isValid(input.toStdString()) ? Acceptable : Invalid;
    }
};

AudioEditorNumberField::AudioEditorNumberField(ValueBinding<std::string> text, Predicate isValid, const QFont& font,
                                               const QColor& color, bool selectOnFocus, QWidget* parent)
    : QLineEdit(parent)
    , text_(std::move(text))
    , filter_(new Filter(this))
    , selectsOnFocus_(selectOnFocus)
    , sync_(this, [this] { syncFromBinding(); })
{
    // A drop here is the window's: a dropped file opens as a document, as
    // anywhere else on the window, and never lands in the text.
    setAcceptDrops(false);
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFont(font);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
    setAutoFillBackground(false);
    setColor(color);
    setPredicate(std::move(isValid));
    setValidator(filter_);
    setText(QString::fromStdString(text_.get ? text_.get() : std::string()));
    connect(this, &QLineEdit::textEdited, this, [this](const QString& edited) {
        if (text_.set)
            text_.set(edited.toStdString());
    });
    sync_.start();
}

AudioEditorNumberField::~AudioEditorNumberField() = default;

void AudioEditorNumberField::setColor(const QColor& color)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Text, color);
    setPalette(colors);
}

void AudioEditorNumberField::setPredicate(Predicate isValid)
{
    filter_->isValid = isValid ? std::move(isValid) : [](const std::string&) { return true; };
}

void AudioEditorNumberField::syncFromBinding()
{
    if (!text_.get)
        return;
    const QString bound = QString::fromStdString(text_.get());
    if (bound == text())
        return; // leaves the selection and the insertion point alone
    setText(bound);
    if (hasFocus())
        selectAll();
}

void AudioEditorNumberField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    if (event->spontaneous())
        return;
    setFocus(Qt::OtherFocusReason);
    if (selectsOnFocus_)
        selectAll();
    else
        end(false);
}

} // namespace zorv::ui
