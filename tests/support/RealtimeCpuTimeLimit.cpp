#include "support/RealtimeCpuTimeLimit.h"

namespace zorv::test {

namespace {

// Read as the program starts, before main and so before any test.
const bool unlimitedAtStart = realtimeCpuTimeUnlimited();

} // namespace

bool realtimeCpuTimeUnlimitedAtStart()
{
    return unlimitedAtStart;
}

} // namespace zorv::test
