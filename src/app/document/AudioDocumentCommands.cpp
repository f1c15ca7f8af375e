/*
 * Routes editor commands to the document and handles the keys of an open value dialog. A menu
 * item's text is turned into a command, then tested and run through DocumentCommandTable by
 * perform. Dialog keys take a separate path through handleDialogKey, because perform would close
 * the dialog before acting.
 */
#include "app/document/AudioDocument.h"

#include "app/document/DocumentCommandTable.h"
#include "platform/system/Beep.h"
#include "platform/system/Log.h"
#include "settings/Preferences.h"
#include "settings/ShortcutStore.h"

namespace zorv {

void AudioDocument::perform(EditorCommand command)
{
    // Tested first, so a refused command changes nothing, not even the dialog.
    if (!isEnabled(command)) {
        platform::beep(); // an open value dialog stays open
        return;
    }
    if (model_->dialog.peek())
        model_->dialog.set(std::nullopt); // closed without applying it
    // Runs after the dialog is cleared; in the reverse order, a dialog opened by the action itself
    // would be closed at once.
    DocumentCommandTable::entry(command).action(*this);
}

bool AudioDocument::isEnabled(EditorCommand command) const
{
    return DocumentCommandTable::entry(command).enabled(*this);
}

AudioDocument::MenuDecoration AudioDocument::menuDecoration(EditorCommand command) const
{
    const AudioEditorModel& model = *model_;
    switch (command.value()) {
    case EditorCommand::playStop:
        return {model.previewPlaying.get() ? "Stop" : "Play", std::nullopt};
    case EditorCommand::loop:
        return {std::nullopt, model.loopEnabled.get()};
    case EditorCommand::followPlayhead:
        return {std::nullopt, Preferences::followPlayhead()};
    case EditorCommand::slicer:
        return {std::nullopt, model.slicerEnabled.get()};
    case EditorCommand::eq:
        return {std::nullopt, model.eqEnabled.get()};
    case EditorCommand::editLoop:
        return {std::nullopt, model.editLoopEnabled.get()};
    case EditorCommand::spectral:
        return {std::nullopt, model.spectralEnabled.get()};
    default:
        return {};
    }
}

void AudioDocument::performEditorCommand(std::string_view rawValue)
{
    if (const auto command = EditorCommand::fromRawValue(rawValue))
        perform(*command);
}

void AudioDocument::presentError(const std::string& message)
{
    if (onPresentError)
        onPresentError(message);
    else
        platform::log(message);
}

void AudioDocument::togglePlayback()
{
    // Only asks for the opposite state: previewPlaying is left alone here and follows later from
    // the player's reports in playbackStarted and playbackPosition.
    if (model_->onPreviewChanged)
        model_->onPreviewChanged(!model_->previewPlaying.peek());
}

namespace {

// The first command, in declaration order, whose current shortcut is the pressed one.
std::optional<EditorCommand> commandFor(const Shortcut& pressed)
{
    const ShortcutStore& store = ShortcutStore::shared();
    for (const EditorCommand command : EditorCommand::allCases()) {
        const auto shortcut = store.shortcut(command);
        if (shortcut && shortcut->key == pressed.key && shortcut->modifiers == pressed.modifiers)
            return command;
    }
    return std::nullopt;
}

bool isFieldEditingKey(const std::string& key)
{
    return key == "x" || key == "c" || key == "v" || key == "a" || key == "z";
}

} // namespace

// The value dialogs' keys. Gain and normalize take typed text; mono and
// pitch/time step with the arrow keys and swallow everything else.
bool AudioDocument::handleDialogKey(const Shortcut& pressed, std::string_view characters, bool fieldFocused)
{
    using Dialog = AudioEditorModel::Dialog;
    const auto dialog = model_->dialog.peek();
    if (!dialog)
        return false;
    const std::string& key = pressed.key;
    const uint64_t modifiers = pressed.modifiers & Shortcut::modifierMask;
    // With Shift held a step counts ten: Shift+Down nudges by -10, a plain Up by 1.
    const int64_t step = (modifiers & Shortcut::shift) ? 10 : 1;
    const bool stepDialog = *dialog == Dialog::mono || *dialog == Dialog::timeStretch;

    if (key == "return") {
        model_->confirmDialog();
        return true;
    }
    if (key == "escape") {
        model_->dialog.set(std::nullopt);
        return true;
    }
    // Left and Right step only in the mono and time-stretch dialogs; in the others they fall
    // through to the text handling below.
    if (key == "up" || key == "down" || (stepDialog && (key == "right" || key == "left"))) {
        model_->nudgeDialog(key == "up" || key == "right" ? step : -step);
        return true;
    }
    // Checked before the swallowing and typing branches, so the play/stop shortcut works in each
    // dialog, even where its key could be typed. A key without a command gives nullopt, which
    // never equals playStop.
    if (commandFor(Shortcut{key, modifiers}) == EditorCommand(EditorCommand::playStop)) {
        togglePlayback(); // the dialog stays open
        return true;
    }
    if (stepDialog)
        return true;
    if (!fieldFocused) {
        // Chords are consumed but not typed; Shift alone still lets a character through.
        if (modifiers & (Shortcut::meta | Shortcut::alt | Shortcut::ctrl))
            return true;
        model_->typeAhead(characters, key == "delete");
        return true;
    }
    // The focused field keeps its own editing chords: Ctrl+C returns false and goes on to the
    // field, while Ctrl+S returns true and ends here.
    if (modifiers & Shortcut::ctrl)
        return !isFieldEditingKey(key);
    return false;
}

} // namespace zorv
