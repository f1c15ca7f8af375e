#include "platform/observation/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace zorv::platform {

struct NotificationCenter::Observation::Entry {
    Entry(std::string name, Callback callback)
        : name(std::move(name))
        , callback(std::move(callback))
    {
    }
    const std::string name;
    const Callback callback;
    std::atomic<bool> removed {false};
};

// The observers by name. Shared with the tokens (weakly), so a token can
// tell whether its center still exists.
struct NotificationCenter::Observation::Registry {
    using Entries = std::vector<std::shared_ptr<Entry>>;

    std::mutex mutex;
    std::map<std::string, Entries, std::less<>> byName;

    void remove(const Entry& entry)
    {
        std::lock_guard lock(mutex);
        const auto found = byName.find(entry.name);
        if (found == byName.end())
            return;
        std::erase_if(found->second, [&](const auto& e) { return e.get() == &entry; });
        if (found->second.empty())
            byName.erase(found);
    }
};

NotificationCenter::Observation::Observation(std::weak_ptr<Registry> registry, std::shared_ptr<Entry> entry)
    : registry_(std::move(registry))
    , entry_(std::move(entry))
{
}

NotificationCenter::Observation::Observation(Observation&& other) noexcept
    : registry_(std::move(other.registry_))
    , entry_(std::move(other.entry_))
{
}

NotificationCenter::Observation& NotificationCenter::Observation::operator=(Observation&& other) noexcept
{
    if (this != &other) {
        reset();
        registry_ = std::move(other.registry_);
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void NotificationCenter::Observation::reset()
{
    if (!entry_)
        return;
    // Marked first, so a post that has already taken its snapshot skips it.
    entry_->removed = true;
    if (auto registry = registry_.lock())
        registry->remove(*entry_);
    entry_.reset();
    registry_.reset();
}

NotificationCenter::NotificationCenter()
    : registry_(std::make_shared<Observation::Registry>())
{
}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::shared()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::post(std::string_view name, const void* object)
{
    // A snapshot, so that callbacks may change the registry while it is walked;
    // it also keeps each entry alive while its callback runs, even when the
    // callback removes its own observer.
    Observation::Registry::Entries snapshot;
    {
        std::lock_guard lock(registry_->mutex);
        const auto found = registry_->byName.find(name);
        if (found == registry_->byName.end())
            return;
        snapshot = found->second;
    }
    for (const auto& entry : snapshot)
        if (!entry->removed && entry->callback)
            entry->callback(object);
}

NotificationCenter::Observation NotificationCenter::observe(std::string name, Callback callback)
{
    auto entry = std::make_shared<Observation::Entry>(std::move(name), std::move(callback));
    {
        std::lock_guard lock(registry_->mutex);
        registry_->byName[entry->name].push_back(entry);
    }
    return Observation(registry_, std::move(entry));
}

} // namespace zorv::platform
