/*
 * Provides two interchangeable factories that turn a button request into a widget, one plain and
 * one themed. Each returned function holds copies of the settings it uses, so it may outlive the
 * arguments it was made from. A click by itself leaves the check state as it was and only runs the
 * action. The state changes through setChecked, which the themed button passes on to its
 * highlight.
 */
#include "ui/buttons/AudioEditorViewButtons.h"

#include "ui/kit/ViewKit.h"

#include <QPushButton>

#include <cmath>

namespace zorv::ui {

AudioEditorButtonFactory plainButtonFactory(const AudioEditorTheme&, const AudioEditorLayout& layout)
{
    return [layout](const AudioEditorButtonRequest& request, QWidget* parent) -> QAbstractButton* {
        auto* button = new QPushButton(request.title, parent);
        button->setCheckable(true);
        button->setFont(font(layout.buttonFontSize, FontWeight::semibold));
        button->setFixedHeight(static_cast<int>(std::lround(layout.buttonHeight)));
        if (request.minWidth > 0)
            button->setMinimumWidth(static_cast<int>(std::lround(request.minWidth)));
        if (request.action) {
            // The check state is the model's to set: a click only runs the action.
            QObject::connect(button, &QPushButton::clicked, button, [button, action = request.action](bool) {
                // Qt has already toggled a checkable button when clicked arrives, so this second
                // flip restores the earlier state. It comes before the action, so that a state set
                // by the action is not flipped back.
                button->setChecked(!button->isChecked());
                action();
            });
        }
        return button;
    };
}

EditorButtonLook editorButtonLook(const AudioEditorTheme& theme, const AudioEditorLayout& layout,
                                  AudioEditorButtonColors colors, double minWidth)
{
    using Color = AudioEditorThemeColor;
    const bool tool = colors == AudioEditorButtonColors::tool;
    EditorButtonLook look;
    look.bg = themeColor(theme, tool ? Color::topbarButtonBg : Color::topbarActionBg);
    look.text = themeColor(theme, tool ? Color::topbarButtonText : Color::topbarActionText);
    look.border = themeColor(theme, tool ? Color::topbarButtonBorder : Color::topbarActionBorder);
    look.accentBg = themeColor(theme, Color::accentBg);
    look.accentFg = themeColor(theme, Color::accentFg);
    look.radius = theme.buttonRadius;
    look.height = layout.buttonHeight;
    look.padding = layout.buttonPadding;
    // With 0 the look keeps no minimum, and the width follows from the label and padding alone.
    if (minWidth > 0)
        look.minWidth = minWidth;
    return look;
}

AudioEditorButtonFactory editorButtonFactory(const AudioEditorTheme& theme, const AudioEditorLayout& layout)
{
    return [theme, layout](const AudioEditorButtonRequest& request, QWidget* parent) -> QAbstractButton* {
        // The title stands in when the request has no label of its own, in the layout's button
        // font size.
        EditorButtonLabel label = request.label ? *request.label
                                                : EditorButtonLabel::title(request.title, layout.buttonFontSize);
        auto* button = new AudioEditorViewButton(editorButtonLook(theme, layout, request.colors, request.minWidth),
                                                 std::move(label), parent);
        button->setText(request.title); // not drawn: the label is; for lookups and accessibility
        button->setAction(request.action);
        return button;
    };
}

AudioEditorViewButton::AudioEditorViewButton(EditorButtonLook look, EditorButtonLabel label, QWidget* parent)
    : EditorButton(std::move(look), std::move(label), parent)
{
    // setChecked has no effect on a button that is not checkable, so without this the highlight
    // could not follow the model.
    setCheckable(true);
    // Layouts neither stretch nor squeeze the button; it keeps the size of its hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AudioEditorViewButton::checkStateSet()
{
    // Qt calls this hook from setChecked. Clicks do not change the state, because nextCheckState
    // is overridden to do nothing.
    setActive(isChecked());
}

} // namespace zorv::ui
