#pragma once

#include <cstdint>
#include <functional>

namespace zorv {

// Calls fn(begin, end) for consecutive pieces of [0, count), each about
// `grain` long (the last may be shorter), spread over the cores; returns when
// every piece is done. A count of at most one grain runs on the calling
// thread. Each call must write only its own piece of any output.
//
// For element-wise work whose result does not depend on where the range is
// cut; large grains keep the per-piece overhead out of sight.
void forEachChunk(int64_t count, int64_t grain, const std::function<void(int64_t, int64_t)>& fn);

} // namespace zorv
