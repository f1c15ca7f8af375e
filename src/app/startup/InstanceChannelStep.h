#pragma once

#include <functional>

namespace zorv {

// The steps by which a start takes the session as its editor, in the order
// they come, and again (from lockChecked on) each time the editor listens
// again. Named for a test seam that changes the channel's folder between
// them (InstanceChannel::afterStep).
enum class InstanceChannelStep {
    elected,     // the lock is taken (on the main thread)
    lockChecked, // the lock held is found to be the lock file's that is there
    bound,       // the server listens under its own name
    inPlace,     // its socket is moved over the channel's
};

// Run after each step; nothing when empty.
using InstanceChannelSteps = std::function<void(InstanceChannelStep)>;

} // namespace zorv
