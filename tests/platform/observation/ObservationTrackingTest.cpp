// Observation scopes and handles: who is called back, how often, and what
// happens when either side goes away first.
#include "platform/observation/Observation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zorv::platform;

namespace {

struct Model {
    Observable<int> a{0};
    Observable<int> b{0};
    Observable<bool> showDetail{false};
    Observable<std::string> detail{"x"};
};

// A view in miniature: paints inside a scope and, when told of a change,
// repaints at once (tracking anew from inside the callback).
struct View {
    explicit View(Model& m)
        : model(m)
    {
        refresh();
    }

    void refresh()
    {
        observation = withObservationTracking([this] { paint(); }, [this] { refresh(); });
    }

    void paint()
    {
        ++paints;
        drawn = std::to_string(model.a.get());
        if (model.showDetail.get())
            drawn += " " + model.detail.get();
    }

    Model& model;
    int paints = 0;
    std::string drawn;
    ObservationHandle observation;
};

} // namespace

TEST(ObservationTracking, OnlyPropertiesReadInTheScopeTrigger)
{
    Model m;
    int calls = 0;
    auto handle = withObservationTracking([&] { m.a.get(); }, [&] { ++calls; });
    m.b.set(5);
    m.detail.set("y");
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(handle.isPending());
    m.a.set(1);
    EXPECT_EQ(calls, 1);
}

TEST(ObservationTracking, CallsBackOnceForSeveralChanges)
{
    Model m;
    int calls = 0;
    auto handle = withObservationTracking([&] { m.a.get(), m.b.get(); }, [&] { ++calls; });
    m.a.set(1);
    // Having fired, it no longer sits on any property it read, though the
    // handle is still held.
    EXPECT_EQ(m.a.observerCount() + m.b.observerCount(), 0u);
    m.b.set(1);
    m.a.update([](int& v) { ++v; });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(handle.isPending());
}

TEST(ObservationTracking, ChangesMadeByTheScopeItselfAreNotSeen)
{
    // A paint that bumps a value it reads must not call itself back.
    Model m;
    int calls = 0;
    auto handle = withObservationTracking([&] { m.a.set(m.a.get() + 1); }, [&] { ++calls; });
    EXPECT_EQ(calls, 0);
    m.a.set(10);
    EXPECT_EQ(calls, 1);
}

TEST(ObservationTracking, EndingTheHandleCancels)
{
    struct Case {
        const char* name;
        void (*end)(std::optional<ObservationHandle>&);
    };
    const Case cases[] = {
        {"destroyed", [](std::optional<ObservationHandle>& h) { h.reset(); }},
        {"cancelled", [](std::optional<ObservationHandle>& h) { h->cancel(); }},
        {"reassigned", [](std::optional<ObservationHandle>& h) { *h = ObservationHandle(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        int calls = 0;
        std::optional<ObservationHandle> handle = withObservationTracking([&] { m.a.get(); }, [&] { ++calls; });
        c.end(handle);
        EXPECT_EQ(m.a.observerCount(), 0u);
        m.a.set(1);
        EXPECT_EQ(calls, 0);
    }
}

TEST(ObservationTracking, MovingTheHandleKeepsTheObservation)
{
    Model m;
    int calls = 0;
    ObservationHandle kept;
    {
        auto handle = withObservationTracking([&] { m.a.get(); }, [&] { ++calls; });
        kept = std::move(handle);
    }
    m.a.set(1);
    EXPECT_EQ(calls, 1);
}

TEST(ObservationTracking, PropertiesMayDieBeforeTheHandle)
{
    auto m = std::make_unique<Model>();
    Observable<int> survivor(0);
    int calls = 0;
    auto handle = withObservationTracking([&] { m->a.get(), survivor.get(); }, [&] { ++calls; });
    m.reset(); // no callback for a property that merely goes away
    EXPECT_EQ(calls, 0);
    survivor.set(1);
    EXPECT_EQ(calls, 1);

    auto lonely = std::make_unique<Observable<int>>(0);
    auto orphan = withObservationTracking([&] { lonely->get(); }, [&] { ++calls; });
    lonely.reset();
    orphan.cancel(); // cancelling after its only property died is harmless
    EXPECT_EQ(calls, 1);
}

TEST(ObservationTracking, ACallbackMayDestroyTheModelThatIsAnnouncing)
{
    // Closing a document from inside a change notice: the set() that is still
    // running and the other observers of the same property must survive it.
    auto m = std::make_unique<Model>();
    int later = 0;
    auto closer = withObservationTracking([&] { m->a.get(); }, [&] { m.reset(); });
    auto other = withObservationTracking([&] { m->a.get(); }, [&] { ++later; });
    m->a.set(1);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(later, 1);
}

TEST(ObservationTracking, ACallbackMayEndItsOwnOrAnotherObservation)
{
    Model m;
    int firstCalls = 0;
    int secondCalls = 0;
    ObservationHandle first;
    ObservationHandle second;
    first = withObservationTracking([&] { m.a.get(); },
                                    [&] {
                                        ++firstCalls;
                                        first = ObservationHandle(); // its own
                                        second.cancel();             // one not yet told
                                    });
    second = withObservationTracking([&] { m.a.get(); }, [&] { ++secondCalls; });
    m.a.set(1);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
}

TEST(ObservationTracking, AChangeInsideTheCallbackDoesNotCallItAgain)
{
    Model m;
    int calls = 0;
    auto handle = withObservationTracking([&] { m.a.get(), m.b.get(); },
                                          [&] {
                                              ++calls;
                                              m.a.set(m.a.peek() + 1);
                                              m.b.update([](int& v) { ++v; });
                                          });
    m.a.set(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m.a.peek(), 2);
    EXPECT_EQ(m.b.peek(), 1);
}

TEST(ObservationTracking, AViewRepaintsForExactlyWhatItLastRead)
{
    Model m;
    View view(m);
    EXPECT_EQ(view.paints, 1);

    m.a.set(3);
    EXPECT_EQ(view.paints, 2);
    EXPECT_EQ(view.drawn, "3");

    m.detail.set("hidden"); // not read while the detail is off
    EXPECT_EQ(view.paints, 2);

    m.showDetail.set(true);
    EXPECT_EQ(view.drawn, "3 hidden");
    m.detail.set("shown"); // read now
    EXPECT_EQ(view.drawn, "3 shown");
    EXPECT_EQ(view.paints, 4);

    m.showDetail.set(false);
    m.detail.set("gone again");
    m.a.set(3); // equal: nothing to repaint
    EXPECT_EQ(view.paints, 5);
    EXPECT_EQ(view.drawn, "3");
}

TEST(ObservationTracking, RepaintingDoesNotPileUpObserverEntries)
{
    // `a` is read on every repaint but never changes; `b` changes each time.
    Model m;
    int paints = 0;
    ObservationHandle observation;
    std::function<void()> refresh = [&] {
        observation = withObservationTracking([&] { ++paints, m.a.get(), m.b.get(); }, [&] { refresh(); });
    };
    refresh();
    for (int i = 1; i <= 1000; ++i)
        m.b.set(i);
    EXPECT_EQ(paints, 1001);
    EXPECT_EQ(m.a.observerCount(), 1u);

    // Repaints for other reasons (a resize) replace the observation unfired.
    for (int i = 0; i < 1000; ++i)
        refresh();
    EXPECT_EQ(m.a.observerCount(), 1u);
    EXPECT_EQ(m.b.observerCount(), 1u);
}

TEST(ObservationTracking, NestedScopesRecordIntoTheirOwnAndEveryEnclosingOne)
{
    struct Case {
        const char* name;
        Observable<int> Model::*changed;
        int outerCalls;
        int innerCalls;
    };
    const Case cases[] = {
        {"read by the outer scope only", &Model::a, 1, 0},
        {"read by the inner scope", &Model::b, 1, 1},
        {"read by neither", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        Observable<int> unread(0);
        int outerCalls = 0;
        int innerCalls = 0;
        ObservationHandle inner;
        auto outer = withObservationTracking(
            [&] {
                m.a.get();
                inner = withObservationTracking([&] { m.b.get(); }, [&] { ++innerCalls; });
                m.a.get();
            },
            [&] { ++outerCalls; });
        (c.changed ? m.*c.changed : unread).set(1);
        EXPECT_EQ(outerCalls, c.outerCalls);
        EXPECT_EQ(innerCalls, c.innerCalls);
    }
}

TEST(ObservationTracking, ReadsInsideACallbackStayOutOfTheScopeThatCausedIt)
{
    // A paint that changes `a` sets off another view's callback, which reads
    // `b`: that read belongs to the other view, not to the painting scope.
    Model m;
    auto reader = withObservationTracking([&] { m.a.get(); }, [&] { m.b.get(); });
    int calls = 0;
    auto painter = withObservationTracking([&] { m.a.set(1); }, [&] { ++calls; });
    m.b.set(1);
    EXPECT_EQ(calls, 0);
}

TEST(ObservationTracking, AScopeLeftByAnExceptionRecordsNothingAfterwards)
{
    Model m;
    int calls = 0;
    EXPECT_THROW(ObservationHandle h = withObservationTracking(
                     [&] {
                         m.a.get();
                         throw std::runtime_error("paint failed");
                     },
                     [&] { ++calls; }),
                 std::runtime_error);
    EXPECT_EQ(ObservationRecorder::current(), nullptr); // the abandoned scope is gone
    m.a.set(1);
    EXPECT_EQ(calls, 0);

    auto handle = withObservationTracking([&] { m.b.get(); }, [&] { ++calls; });
    m.b.set(1);
    EXPECT_EQ(calls, 1);
}
