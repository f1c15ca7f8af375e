#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zorv::platform {

// Named notifications ("ZorvThemeDidChange") delivered to observer callbacks.
// post() calls the observers synchronously on the posting thread; by
// convention that is the main thread, and observers are added and removed
// there too. The bookkeeping is locked, so a stray post from another thread
// cannot corrupt it.
class NotificationCenter {
public:
    using Callback = std::function<void(const void* object)>;

    // Keeps one observer registered for as long as it lives. Destroying or
    // resetting it removes the observer; an owner holds it as a member so that
    // its observers go away with it. It may outlive the center safely.
    class Observation {
    public:
        Observation() = default;
        ~Observation() { reset(); }
        Observation(Observation&& other) noexcept;
        Observation& operator=(Observation&& other) noexcept;
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;

        // Removes the observer now; it is not called again, not even by a post
        // that is running at the moment.
        void reset();
        bool isActive() const { return entry_ != nullptr; }

    private:
        friend class NotificationCenter;
        struct Entry;
        struct Registry;
        Observation(std::weak_ptr<Registry> registry, std::shared_ptr<Entry> entry);

        std::weak_ptr<Registry> registry_;
        std::shared_ptr<Entry> entry_;
    };

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process's center.
    static NotificationCenter& shared();

    // Calls every observer of name that is registered when the post starts,
    // in the order they were added, with object. An observer may add or remove
    // observers (itself included) or post again while it is called: observers
    // added during a post are first called by the next post; observers removed
    // during a post that have not been called yet are skipped.
    void post(std::string_view name, const void* object = nullptr);

    // Registers callback for name until the returned token goes away.
    [[nodiscard]] Observation observe(std::string name, Callback callback);

private:
    std::shared_ptr<Observation::Registry> registry_;
};

} // namespace zorv::platform
