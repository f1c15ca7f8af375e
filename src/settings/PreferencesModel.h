#pragma once

#include "platform/observation/Observation.h"

namespace zorv {

namespace platform {
class UserDefaults;
} // namespace platform

// The three general preferences as observable properties, for the General
// pane and the follow-playhead command. The defaults are read once, when the
// model is made; every assignment is written straight back (an equal value
// too, though only a change notifies observers). Changes others make to the
// keys are not seen. Main thread only.
class PreferencesModel final {
public:
    // Reads the preferences from these defaults now.
    explicit PreferencesModel(platform::UserDefaults& defaults);
    PreferencesModel(const PreferencesModel&) = delete;
    PreferencesModel& operator=(const PreferencesModel&) = delete;

    // The process's model, over the standard defaults.
    static PreferencesModel& shared();

    // Newly opened files start in samples (true) or seconds (false).
    platform::Observable<bool> timeUnitSamples;
    // The view follows the playhead during playback.
    platform::Observable<bool> followPlayhead;
    // The drop window is shown when the application starts without a file.
    platform::Observable<bool> emptyWindowAtLaunch;

private:
    platform::UserDefaults& defaults_;
};

} // namespace zorv
