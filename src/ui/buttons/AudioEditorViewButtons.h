#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/buttons/EditorButton.h"
#include "ui/kit/AudioEditorLayout.h"

#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QWidget;

namespace zorv::ui {

// The two colour sets of the editor's bar and dialog buttons.
enum class AudioEditorButtonColors {
    tool,   // topbar_button_*: toggles, choices, Cancel and OK
    action, // topbar_action_*: edit actions
};

// What the editor view asks of one text button: its title, colours, smallest
// width (0: none) and click action. Enabled and switched-on states are set on
// the made button (setEnabled, setChecked) as the model changes.
struct AudioEditorButtonRequest {
    QString title;
    AudioEditorButtonColors colors = AudioEditorButtonColors::tool;
    double minWidth = 0;
    std::function<void()> action;
    // A label other than the title (a symbol, the loop glyph); the title
    // stays the button's text for factories that show only text.
    std::optional<EditorButtonLabel> label;
};

// Makes the button widget for a request. The view's bars and dialogs make every text
// button through one of these, so the themed editor button can be put in
// without touching them.
using AudioEditorButtonFactory = std::function<QAbstractButton*(const AudioEditorButtonRequest&, QWidget* parent)>;

// A checkable push button with the title, the action on click: a stand-in
// that draws with the desktop's style.
AudioEditorButtonFactory plainButtonFactory(const AudioEditorTheme& theme, const AudioEditorLayout& layout);

// The view's own buttons: the themed editor button in the request's colour
// set, with the theme's radius and the layout's height, padding and font.
// Checked means switched on: it is drawn highlighted. A click runs the action
// and leaves the check state to the model's follower.
AudioEditorButtonFactory editorButtonFactory(const AudioEditorTheme& theme, const AudioEditorLayout& layout);

// The look of a bar button in one of the two colour sets.
EditorButtonLook editorButtonLook(const AudioEditorTheme& theme, const AudioEditorLayout& layout,
                                  AudioEditorButtonColors colors, double minWidth = 0);

// The editor button as the factory makes it: its check state is its active
// (highlighted) state, and a click never changes it.
class AudioEditorViewButton final : public EditorButton {
public:
    AudioEditorViewButton(EditorButtonLook look, EditorButtonLabel label, QWidget* parent = nullptr);

protected:
    void checkStateSet() override;
    void nextCheckState() override {}
};

} // namespace zorv::ui
