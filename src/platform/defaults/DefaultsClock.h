#pragma once

#include <cstdint>

// When a settings change is made (see docs/ARCHITECTURE.md, "Settings").
//
// A time is nanoseconds since 1970 on this machine's system clock. 0 stands
// for "not known" (a value a person wrote into the file by hand), older than
// any.
//
// Every time this process answers is later than every time it saw in a
// settings file or journal that the clock has reached, so a change made
// after the store took a value counts as newer than it. A time read there
// that lies ahead of the clock (written while the clock ran ahead, or on
// another machine) counts as kAhead, older than any the clock has reached:
// when it was made is not known, and read so, no change made on this
// machine is ordered before it, in whichever process reads the two and
// however late (counted as the moment a process first saw it, it would be
// newer than a change another editor journalled before this one started).
// Nor does this process number its changes on from it: another editor,
// numbering on from it too, would then be ordered by how many changes each
// made rather than by when.
namespace zorv::platform::DefaultsClock {

// What a time ahead of the clock counts as: the earliest time there is, so
// above "not known" and below every time a clock that did not run ahead
// gives. Such times tie among themselves, and land in the order read; a
// file written again holds kAhead in their place, so every reader orders
// them alike even once the clock has passed them. (One only a little ahead
// that the clock passes before the file is written again is read from then
// on as the time it is.)
inline constexpr std::int64_t kAhead = 1;

std::int64_t now();

// The time a change time read from a settings file or journal counts as:
// itself, or kAhead when it lies ahead of the clock. Every later now() is
// after it.
std::int64_t seen(std::int64_t stored);

} // namespace zorv::platform::DefaultsClock
