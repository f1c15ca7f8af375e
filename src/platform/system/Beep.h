#pragma once

#include <cstdint>
#include <functional>

namespace zorv::platform {

// The system beep. This layer cannot reach the desktop's bell, so the
// application installs a sink that rings it; until then a beep only counts.
// Safe to call from any thread.
using BeepSink = std::function<void()>;

void beep();

// How many times beep() has been called in this process, whatever the sink.
std::uint64_t beepCount();

// Installs a sink and returns the one it replaces. The default sink (which
// does nothing) is the empty function: it is what comes back while the
// default is installed, and installing it restores the default.
BeepSink setBeepSink(BeepSink sink);

// Installs a sink for its lifetime and then puts the previous one back.
class ScopedBeepSink {
public:
    explicit ScopedBeepSink(BeepSink sink) : previous_(setBeepSink(std::move(sink))) {}
    ~ScopedBeepSink() { setBeepSink(std::move(previous_)); }
    ScopedBeepSink(const ScopedBeepSink&) = delete;
    ScopedBeepSink& operator=(const ScopedBeepSink&) = delete;

private:
    BeepSink previous_;
};

} // namespace zorv::platform
