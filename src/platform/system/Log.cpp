#include "platform/system/Log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>
#include <string>

namespace zorv::platform {

namespace {

struct LogState {
    std::mutex mutex;
    std::shared_ptr<const LogSink> sink; // null: standard error
};

LogState& state()
{
    static LogState instance;
    return instance;
}

void writeToStandardError(std::string_view line)
{
    // One write per line, so lines from several threads do not interleave.
    std::string text(line);
    if (text.empty() || text.back() != '\n')
        text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void log(std::string_view line)
{
    std::shared_ptr<const LogSink> sink;
    {
        std::lock_guard lock(state().mutex);
        sink = state().sink;
    }
    // Called outside the lock, so a sink may log or swap sinks itself.
    if (sink)
        (*sink)(line);
    else
        writeToStandardError(line);
}

LogSink setLogSink(LogSink sink)
{
    auto next = sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr;
    std::shared_ptr<const LogSink> previous;
    {
        std::lock_guard lock(state().mutex);
        previous = std::exchange(state().sink, std::move(next));
    }
    return previous ? *previous : LogSink();
}

} // namespace zorv::platform
