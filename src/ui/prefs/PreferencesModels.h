#pragma once

#include "ui/prefs/ThemeWorkspace.h"

namespace zorv {

class AudioDevices;
class PreferencesModel;
class ShortcutRecorder;
class ShortcutStore;
class ThemeStore;

namespace ui {

// The models the preferences window shows and changes; each must outlive
// the window.
struct PreferencesModels {
    PreferencesModel& general;
    AudioDevices& devices;
    ShortcutStore& shortcuts;
    ShortcutRecorder& recorder;
    ThemeStore& themes;
    ThemeWorkspace workspace;

    // The process's shared models and the desktop's file manager.
    static PreferencesModels shared();
};

} // namespace ui
} // namespace zorv
