#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/controls/ValueBinding.h"
#include "ui/kit/AudioEditorLayout.h"
#include "ui/kit/ObservedPaint.h"

#include <QLineEdit>

#include <functional>
#include <string>

namespace zorv::ui {

// The slicer bar's field for the base name of slice files: every edit is
// written to the bound name at once and a change of the name from elsewhere
// (the document naming a loaded file) shows in the field. Return only gives
// up the keyboard focus, so later keys reach the editor's shortcuts again.
// onFocusChanged reports the focus (the view's "slices name focused" state).
class AudioEditorSlicesNameField final : public QLineEdit {
public:
    static constexpr int minimumWidth = 90;
    static constexpr int idealWidth = 160;
    static constexpr double horizontalPadding = 7.0;

    AudioEditorSlicesNameField(ValueBinding<std::string> name, const AudioEditorTheme& theme,
                               const AudioEditorLayout& layout, QWidget* parent = nullptr);

    void setOnFocusChanged(std::function<void(bool)> onFocusChanged);
    // Follows the view's focus state: true takes the focus, false gives it up.
    void setFocused(bool focused);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void syncFromBinding();
    void reportFocus(bool focused);

    ValueBinding<std::string> name_;
    AudioEditorTheme theme_;
    AudioEditorLayout layout_;
    std::function<void(bool)> onFocusChanged_;
    bool reportedFocus_ = false;
    ObservedRefresh sync_;
};

} // namespace zorv::ui
