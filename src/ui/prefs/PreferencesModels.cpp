/*
 * Gathers references to the process-wide models and the desktop's workspace into one value; the
 * braces initialise by position, so their order must match the struct's fields.
 */
#include "ui/prefs/PreferencesModels.h"

#include "playback/AudioDevices.h"
#include "settings/PreferencesModel.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutStore.h"
#include "settings/ThemeStore.h"

namespace zorv::ui {

PreferencesModels PreferencesModels::shared()
{
    return {PreferencesModel::shared(), AudioDevices::shared(), ShortcutStore::shared(), ShortcutRecorder::shared(),
            ThemeStore::shared(), ThemeWorkspace::desktop()};
}

} // namespace zorv::ui
