/*
 * Puts the name into one log line, then beeps and returns normally.
 */
#include "app/NotConnected.h"

#include "platform/Beep.h"
#include "platform/Log.h"

#include <string>

namespace zorv {

void notConnected(std::string_view name)
{
    platform::log("not connected yet: " + std::string(name));
    platform::beep();
}

} // namespace zorv
