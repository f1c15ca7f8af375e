/*
 * Ties the callback to ThemeStore::didChange by holding the observation as a member; the
 * notification's pointer is dropped, so the callback must look up the theme itself.
 */
#include "app/shell/ThemeFollower.h"

#include "settings/ThemeStore.h"

#include <string>
#include <utility>

namespace zorv {

ThemeFollower::ThemeFollower(QObject& owner, platform::NotificationCenter& notifications,
                             std::function<void()> restyle)
    : QObject(&owner)
    , observation_(notifications.observe(std::string(ThemeStore::didChange),
                                         [restyle = std::move(restyle)](const void*) { restyle(); }))
{
}

} // namespace zorv
