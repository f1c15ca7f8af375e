#pragma once

#include <functional>
#include <string_view>

namespace zorv::platform {

// The system log. Lines go to the installed sink; the default sink writes
// each line to standard error. Safe to call from any thread, but not from
// the audio render callback.
using LogSink = std::function<void(std::string_view line)>;

void log(std::string_view line);

// Installs a sink and returns the one it replaces. The default sink is the
// empty function: it is what comes back while the default is installed, and
// installing it restores the default.
LogSink setLogSink(LogSink sink);

// Installs a sink for its lifetime and then puts the previous one back
// (tests capture the log with it).
class ScopedLogSink {
public:
    explicit ScopedLogSink(LogSink sink) : previous_(setLogSink(std::move(sink))) {}
    ~ScopedLogSink() { setLogSink(std::move(previous_)); }
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    LogSink previous_;
};

} // namespace zorv::platform
