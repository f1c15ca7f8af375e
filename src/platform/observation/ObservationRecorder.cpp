#include "platform/observation/ObservationRecorder.h"

#include <algorithm>
#include <atomic>

namespace zorv::platform {

namespace {

// Serials are never reused, so a registrar's mark from an earlier scope can
// never be mistaken for the current one. 0 means "never recorded".
std::uint64_t nextSerial()
{
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

constinit thread_local ObservationRecorder* ObservationRecorder::current_ = nullptr;

ObservationRecorder::ObservationRecorder()
    : parent_(current_)
    , serial_(nextSerial())
{
    current_ = this;
}

ObservationRecorder::~ObservationRecorder()
{
    current_ = parent_;
}

void ObservationRecorder::logFirstRead(const std::shared_ptr<ObservationRegistrar>& registrar)
{
    registrar->recordedBy_ = serial_;
    reads_.push_back(registrar);
}

std::vector<std::shared_ptr<ObservationRegistrar>> ObservationRecorder::finish()
{
    // A nested scope re-marks what it reads, so after one ends its enclosing
    // scope may log a property it had already logged: drop those repeats here.
    std::sort(reads_.begin(), reads_.end());
    reads_.erase(std::unique(reads_.begin(), reads_.end()), reads_.end());
    if (parent_)
        for (const auto& registrar : reads_)
            parent_->record(registrar);
    return std::move(reads_);
}

} // namespace zorv::platform
