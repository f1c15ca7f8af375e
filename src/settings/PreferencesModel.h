#pragma once

#include "platform/observation/Observation.h"

namespace zorv {

namespace platform {
class UserDefaults;
} // namespace platform

// The three general preferences as observable properties, for the General
// pane and the follow-playhead command. The properties are read from the
// defaults when the model is made; every assignment is written straight back
// (an equal value too, though only a change notifies observers). What the
// editor acts on is read from the defaults (Preferences), which take other
// editors' changes as they merge; the command flips that value, so it never
// acts on a copy older than what the menu shows. Main thread only.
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
    // Sets followPlayhead to the opposite of what the defaults hold now.
    void flipFollowPlayhead();
    // The drop window is shown when the application starts without a file.
    platform::Observable<bool> emptyWindowAtLaunch;

private:
    platform::UserDefaults& defaults_;
};

} // namespace zorv
