#pragma once

#include <cstdint>

// When a settings change is made (see docs/ARCHITECTURE.md, "Settings").
//
// A time is nanoseconds since 1970 on this machine's system clock. 0 stands
// for "not known" (a value a person wrote into the file by hand), older than
// any.
//
// Every time this process answers is later than every time it saw in a
// settings file or journal, so a change made after the store took a value
// counts as newer than it. A time read there that lies ahead of the clock
// (written while the clock ran ahead, or on another machine) counts as made
// when this process first saw it: were it kept, this process's changes would
// be numbered on from it, and another editor's, numbered on from it too,
// would be ordered by how many changes each made rather than by when.
namespace zorv::platform::DefaultsClock {

std::int64_t now();

// The time a change time read from a settings file or journal counts as
// (itself, or the moment it was first seen when it lies ahead of the clock,
// the same on every later sight); every later now() is after it.
std::int64_t seen(std::int64_t stored);

} // namespace zorv::platform::DefaultsClock
