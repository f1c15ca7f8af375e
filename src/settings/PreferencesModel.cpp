/*
 * Loads three settings into observable properties and hooks an effect to each that writes
 * assignments back to the same defaults. Nothing here refreshes the properties when the defaults
 * change by another route.
 */
#include "settings/PreferencesModel.h"

#include "settings/Preferences.h"

#include "platform/defaults/UserDefaults.h"

namespace zorv {

// The initializers read the parameter because defaults_ is declared last and is not bound yet. The
// effects capture this, so the model must stay at one address.
PreferencesModel::PreferencesModel(platform::UserDefaults& defaults)
    : timeUnitSamples(Preferences::timeUnit(defaults) == AudioEditorTimeUnit::samples)
    , followPlayhead(Preferences::followPlayhead(defaults))
    , emptyWindowAtLaunch(Preferences::emptyWindowAtLaunch(defaults))
    , defaults_(defaults)
{
    // The properties are public so that a control can bind to them; the
    // effects write every assignment through, whichever path made it.
    timeUnitSamples.setEffect(platform::everyAssignment([this] {
        Preferences::setTimeUnit(timeUnitSamples.peek() ? AudioEditorTimeUnit::samples : AudioEditorTimeUnit::seconds,
            defaults_);
    }));
    followPlayhead.setEffect(platform::everyAssignment([this] {
        defaults_.set(Preferences::followPlayheadKey, followPlayhead.peek());
    }));
    emptyWindowAtLaunch.setEffect(platform::everyAssignment([this] {
        defaults_.set(Preferences::emptyWindowAtLaunchKey, emptyWindowAtLaunch.peek());
    }));
}

void PreferencesModel::flipFollowPlayhead()
{
    // If the property still says true but the defaults hold false, this assigns true again, and
    // the effect writes it.
    followPlayhead.set(!Preferences::followPlayhead(defaults_));
}

PreferencesModel& PreferencesModel::shared()
{
    static PreferencesModel model(platform::UserDefaults::standard());
    return model;
}

} // namespace zorv
