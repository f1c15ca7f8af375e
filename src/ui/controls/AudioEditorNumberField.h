#pragma once

#include "ui/controls/ValueBinding.h"
#include "ui/kit/ObservedPaint.h"

#include <QColor>
#include <QFont>
#include <QLineEdit>

#include <functional>
#include <string>

namespace zorv::ui {

// The one-line field of a typed value (the value dialogs' dB text). It differs
// from a plain line edit in four ways:
// - it takes the keyboard focus by itself when it is shown, then selects all
//   its text (selectOnFocus) or puts the insertion point at the end;
// - every edit is checked while it is typed: an edit whose resulting text the
//   predicate refuses is refused, so the field never holds such a text;
// - every accepted edit is written through the binding at once;
// - a change of the bound text from elsewhere replaces the text, and selects
//   it while the field has the focus.
// No frame, no background, no focus ring: the caller draws the box. The text
// is right-aligned and scrolls sideways when it is wider than the field.
class AudioEditorNumberField final : public QLineEdit {
public:
    using Predicate = std::function<bool(const std::string&)>;

    AudioEditorNumberField(ValueBinding<std::string> text, Predicate isValid, const QFont& font, const QColor& color,
                           bool selectOnFocus, QWidget* parent = nullptr);
    ~AudioEditorNumberField() override;

    // Later updates: the text colour and the predicate follow; the font and
    // the focus selection stay as the field was made.
    void setColor(const QColor& color);
    void setPredicate(Predicate isValid);

    // Brings the shown text in step with the binding (see above). The field
    // does this by itself whenever the bound property changes.
    void syncFromBinding();

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Filter;

    ValueBinding<std::string> text_;
    Filter* filter_;
    bool selectsOnFocus_;
    ObservedRefresh sync_;
};

} // namespace zorv::ui
