// Observable<T>: what a write announces and what an assignment effect sees.
#include "platform/observation/Observation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace zorv::platform;

namespace {

// Counts how often an observation of everything `read` touches is called.
struct Watch {
    int calls = 0;
    ObservationHandle handle;

    template <class Read>
    explicit Watch(Read read)
    {
        handle = withObservationTracking(read, [this] { ++calls; });
    }
};

// A value without ==, like a cache or a history.
struct Opaque {
    int n = 0;
};

} // namespace

TEST(Observable, SetAnnouncesOnlyWhenTheValueDiffers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double initial;
        double assigned;
        bool announced;
    };
    const Case cases[] = {
        {"equal", 2.5, 2.5, false},
        {"different", 2.5, 3.0, true},
        {"negative zero equals zero", 0.0, -0.0, false},
        {"NaN never equals itself", nan, nan, true},
        {"NaN to a number", nan, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Observable<double> value(c.initial);
        Watch watch([&] { value.get(); });
        EXPECT_EQ(value.set(c.assigned), c.announced);
        EXPECT_EQ(watch.calls, c.announced ? 1 : 0);
        // An equal value is stored all the same (here the sign of zero shows it).
        EXPECT_EQ(std::signbit(value.peek()), std::signbit(c.assigned));
    }
}

TEST(Observable, ComparesWholeValuesOfCompositeTypes)
{
    Observable<std::optional<std::vector<int>>> ranges;
    Watch watch([&] { ranges.get(); });
    EXPECT_FALSE(ranges.set(std::nullopt));
    EXPECT_EQ(watch.calls, 0);

    EXPECT_TRUE(ranges.set(std::vector<int>{1, 2}));
    EXPECT_EQ(watch.calls, 1);

    Watch again([&] { ranges.get(); });
    EXPECT_FALSE(ranges.set(std::vector<int>{1, 2}));
    EXPECT_TRUE(ranges.set(std::vector<int>{1, 3}));
    EXPECT_EQ(again.calls, 1);
}

TEST(Observable, TypesWithoutEqualityAnnounceEverySet)
{
    Observable<Opaque> cache;
    static_assert(defaultAnnounce<Opaque> == Announce::onEverySet);
    Watch first([&] { cache.get(); });
    EXPECT_TRUE(cache.set(Opaque{}));
    EXPECT_EQ(first.calls, 1);
    Watch second([&] { cache.get(); });
    EXPECT_TRUE(cache.set(Opaque{}));
    EXPECT_EQ(second.calls, 1);

    // A vector of such values claims == but cannot use it: it is named explicitly.
    Observable<std::vector<Opaque>, Announce::onEverySet> history;
    Watch third([&] { history.get(); });
    EXPECT_TRUE(history.set({}));
    EXPECT_EQ(third.calls, 1);
}

TEST(Observable, InPlaceUpdateAnnouncesOnceEvenWhenNothingChanged)
{
    Observable<std::vector<int>> stack(std::vector<int>{1});
    Watch grow([&] { stack.get(); });
    stack.update([](std::vector<int>& v) { v.push_back(2); });
    EXPECT_EQ(grow.calls, 1);
    EXPECT_EQ(stack.peek(), (std::vector<int>{1, 2}));

    Watch untouched([&] { stack.get(); });
    stack.update([](std::vector<int>&) {});
    EXPECT_EQ(untouched.calls, 1);
}

TEST(Observable, PeekIsNotRecordedButImplicitReadIs)
{
    Observable<int> peeked(1);
    Observable<int> converted(1);
    Watch watch([&] {
        (void)peeked.peek();
        const int n = converted; // implicit read
        (void)n;
    });
    peeked.set(2);
    EXPECT_EQ(watch.calls, 0);
    converted.set(2);
    EXPECT_EQ(watch.calls, 1);
}

TEST(Observable, EffectsRunOnEveryAssignmentOrOnlyOnChange)
{
    // The two kinds a model needs: storing a setting on every assignment and
    // re-detecting only when the value changed.
    Observable<int> fadeIn(10);
    Observable<int> threshold(-30);
    std::vector<int> stored;
    int redetections = 0;
    fadeIn.setEffect(everyAssignment([&] { stored.push_back(fadeIn.peek()); }));
    threshold.setEffect(whenChanged([&] { ++redetections; }));

    fadeIn.set(10);
    fadeIn.set(20);
    EXPECT_EQ(stored, (std::vector<int>{10, 20}));

    threshold.set(-30);
    EXPECT_EQ(redetections, 0);
    threshold.set(-40);
    threshold.update([](int& t) { t -= 1; });
    EXPECT_EQ(redetections, 2);

    // set() tells the caller, too, for effects written inline in a setter.
    EXPECT_FALSE(threshold.set(-41));
    EXPECT_TRUE(threshold.set(-42));
}

TEST(Observable, ObserversSeeTheStateTheEffectLeft)
{
    // Like a selection whose effect remembers the last selection: an observer
    // of both is called once and sees both new values.
    Observable<int> selection(0);
    Observable<int> lastSelection(0);
    selection.setEffect(whenChanged([&] { lastSelection.set(selection.peek()); }));

    int calls = 0;
    std::pair<int, int> seen{};
    auto handle = withObservationTracking([&] { selection.get(), lastSelection.get(); },
                                          [&] {
                                              ++calls;
                                              seen = {selection.peek(), lastSelection.peek()};
                                          });
    selection.set(7);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, (std::pair<int, int>{7, 7}));
}

TEST(Observable, EveryThreadHasItsOwnScope)
{
    Observable<std::string> name("a");
    Watch watch([&] {
        // Read on another thread while this thread's scope is open: not recorded here.
        std::thread([&] { (void)name.get(); }).join();
    });
    name.set("b");
    EXPECT_EQ(watch.calls, 0);
}
