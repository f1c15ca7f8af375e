#include "platform/threads/LongWork.h"

#include "platform/threads/Dispatch.h"
#include "support/InChildProcess.h"
#include "support/MainLoop.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <semaphore>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace zorv;
using namespace zorv::platform;

namespace {

// Records the types of the events it is given.
class EventRecorder : public QObject {
public:
    std::vector<QEvent::Type> seen;
    bool event(QEvent* event) override
    {
        seen.push_back(event->type());
        return true;
    }
};

// Holds each long work on its thread until released.
struct Held {
    std::binary_semaphore go{0};
    std::atomic<bool> started{false};
    Held()
    {
        setLongWorkTestHook([this] {
            started = true;
            (void)go.try_acquire_for(std::chrono::milliseconds(test::mustHappenWithinMs));
        });
    }
    ~Held() { setLongWorkTestHook(nullptr); }
};

} // namespace

TEST(LongWork, RunsOffTheMainThreadAndAnswersItsResultOrThrowsItsError)
{
    const std::thread::id mainId = std::this_thread::get_id();
    const auto [value, workId] = longWork([] { return std::pair(42, std::this_thread::get_id()); });
    EXPECT_EQ(value, 42);
    EXPECT_NE(workId, mainId);
    EXPECT_THROW(runLongWork([] { throw std::runtime_error("no room"); }), std::runtime_error);
    EXPECT_FALSE(longWorkRunning());
}

TEST(LongWork, OffTheMainThreadItRunsOnTheSpot)
{
    std::thread::id workerId, workId;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        runLongWork([&] { workId = std::this_thread::get_id(); });
    });
    worker.join();
    EXPECT_EQ(workId, workerId);
}

// Meanwhile: timers tick and posted events arrive, but input, a close and a
// quit are dropped, and what other work posts waits until the caller is done.
TEST(LongWork, MeanwhileTimersAndPaintingGoOnAndNothingElseIsActedOn)
{
    Held held;
    std::vector<bool> indicated;
    setLongWorkIndicator([&](bool busy) { indicated.push_back(busy); });
    EventRecorder target;
    int ticks = 0;
    RepeatingTimer tick;
    tick.start(0.001, [&] { ++ticks; });
    bool posted = false;
    bool postedRanMeanwhile = false;
    bool running = false;
    QTimer::singleShot(0, [&] {
        running = longWorkRunning();
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::MouseButtonPress, QEvent::MouseButtonDblClick,
                                  QEvent::Wheel, QEvent::Drop, QEvent::Close, QEvent::User})
            QCoreApplication::postEvent(&target, new QEvent(type));
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        std::thread([&] { onMain([&] { posted = true; }); }).join();
        const int before = ticks;
        EXPECT_TRUE(test::runMainLoopUntil([&] { return ticks > before + 2 && !target.seen.empty(); }));
        postedRanMeanwhile = posted;
        held.go.release();
    });

    runLongWork([] {});
    const bool postedBeforeReturn = posted;
    const std::vector<bool> indicatedOnReturn = indicated;
    tick.stop();

    EXPECT_TRUE(held.started);
    EXPECT_TRUE(running);
    EXPECT_EQ(target.seen, std::vector<QEvent::Type>{QEvent::User});
    EXPECT_FALSE(postedRanMeanwhile);
    EXPECT_FALSE(postedBeforeReturn) << "ran before the caller could install its result";
    EXPECT_TRUE(test::runMainLoopUntil([&] { return posted; }));
    EXPECT_EQ(indicatedOnReturn, std::vector<bool>{true}) << "not busy while the caller installs its result";
    EXPECT_EQ(indicated, (std::vector<bool>{true, false}));
    // Work after work: busy throughout, done once.
    setLongWorkTestHook(nullptr);
    runLongWork([] {});
    runLongWork([] {});
    EXPECT_TRUE(test::runMainLoopUntil([&] { return indicated.size() == 4; }));
    EXPECT_EQ(indicated, (std::vector<bool>{true, false, true, false}));
    setLongWorkIndicator(nullptr);
}

// The process ended meanwhile by exit() (as Qt ends it when the display goes
// away) ends only once the work is done: a save is never cut short.
TEST(LongWork, AnExitCalledMeanwhileWaitsForTheWork)
{
    const test::TempFolder dir;
    const std::filesystem::path done = dir / "done";
    test::inChildProcess([&] {
        QTimer::singleShot(0, [] { std::exit(0); });
        runLongWork([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::ofstream(done) << "written";
        });
        ADD_FAILURE() << "the process did not end";
    });
    EXPECT_TRUE(std::filesystem::exists(done)) << "cut short by the end of the process";
}
