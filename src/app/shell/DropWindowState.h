#pragma once

#include "platform/observation/Observation.h"

namespace zorv {

// What the drop window shows beyond the theme: whether a drag with audio
// files hovers over it. Setting the value it already has tells nobody.
class DropWindowState final {
public:
    platform::Observable<bool> targeted{false};
};

} // namespace zorv
