/*
 * Connects the Save Slices button to the editor model through two callbacks, one deciding whether
 * it is enabled and one run by a click.
 */
#include "ui/controls/AudioEditorSlicerActions.h"

#include "editor/AudioEditorModel.h"
#include "ui/controls/FollowEnabled.h"

#include <QAbstractButton>

#include <utility>

namespace zorv::ui {

AudioEditorSlicerActions AudioEditorSlicerActions::of(AudioEditorModel& model)
{
    // Both callbacks hold the model by reference, so it must outlive the button using them.
    return {[&model] { return model.canSaveSlices(); }, [&model] { return model.saveSlices(); }};
}

QAbstractButton* makeSaveSlicesButton(const AudioEditorButtonFactory& factory, AudioEditorSlicerActions actions,
                                      AudioEditorHelp help, QWidget* parent)
{
    AudioEditorButtonRequest request;
    request.title = QStringLiteral("Save Slices");
    request.colors = AudioEditorButtonColors::tool;
    // Copies only the save callback, since canSaveSlices is moved out of actions further down.
    request.action = [save = actions.saveSlices] {
        if (save)
            save();
    };
    QAbstractButton* button = factory(request, parent);
    followEnabled(button, std::move(actions.canSaveSlices));
    const QString text = QStringLiteral("Save every slice as a file, in a “.slices” folder next to this file");
    DeferredToolTip::install(button, [help = std::move(help), text] { return help ? help(text, "saveSlices") : text; });
    return button;
}

} // namespace zorv::ui
