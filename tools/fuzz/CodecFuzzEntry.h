#pragma once

#include <cstdint>
#include <span>

namespace zorv::fuzz {

// Runs one input through the whole read path: the platform reader (libsndfile,
// libFLAC) and the FLAC metadata walk and splice; then the native reader,
// every sample and every piece of metadata touched and checked against the
// contents' invariants; the writer of its container; the reader again on the
// written bytes, which must give the same format, channels, frames, samples,
// positions and loop; and further rounds, whose written bytes must settle. Any
// disagreement aborts with a message, so libFuzzer (or the corpus replay)
// reports it.
void runCodecOnce(std::span<const uint8_t> data);

} // namespace zorv::fuzz
