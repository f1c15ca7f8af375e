#pragma once

#include <cstdint>

// When a settings change is made (see docs/ARCHITECTURE.md, "Settings").
//
// A time is nanoseconds since 1970 on the system clock, and later than any
// time this process answered or saw in a settings file before: a change made
// after the store took a value from the file counts as newer than it, even
// if another machine's clock put that value ahead of this one's. 0 stands for
// "not known" (a value a person wrote into the file by hand), older than any.
namespace zorv::platform::DefaultsClock {

std::int64_t now();

// Notes a time found in a settings file or journal, so every later now()
// is after it.
void observe(std::int64_t time);

} // namespace zorv::platform::DefaultsClock
