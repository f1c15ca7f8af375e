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
#include <QWindow>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <semaphore>
#include <stdexcept>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace zorv;
using namespace zorv::platform;

namespace {

// Records the types of the events it is given, in a log it shares: a plain
// object, or a window that is never shown.
template <class Base>
class EventTypeRecorder : public Base {
public:
    explicit EventTypeRecorder(std::vector<QEvent::Type>& log)
        : log_(log)
    {
    }
    bool event(QEvent* event) override
    {
        log_.push_back(event->type());
        return true;
    }

private:
    std::vector<QEvent::Type>& log_;
};
using EventRecorder = EventTypeRecorder<QObject>;
using WindowRecorder = EventTypeRecorder<QWindow>;

// Records and swallows the application's quit.
class QuitRecorder : public QObject {
public:
    explicit QuitRecorder(std::vector<QEvent::Type>& log)
        : log_(log)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~QuitRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Quit)
            return false;
        log_.push_back(event->type());
        return true;
    }

private:
    std::vector<QEvent::Type>& log_;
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

// Meanwhile: timers tick and posted events arrive, and what other work posts
// waits until the caller is done. Keys, a window's close and a quit wait
// too, and come then in their order; clicks, the wheel and drops are dropped.
TEST(LongWork, MeanwhileTimersGoOnAndKeysClosesAndQuitsWaitForTheResultAndClicksAreDropped)
{
    Held held;
    std::vector<bool> indicated;
    setLongWorkIndicator([&](bool busy) { indicated.push_back(busy); });
    std::vector<QEvent::Type> log;
    EventRecorder target(log);
    WindowRecorder window(log);
    const QuitRecorder quit(log);
    int ticks = 0;
    RepeatingTimer tick;
    tick.start(0.001, [&] { ++ticks; });
    bool posted = false;
    bool postedRanMeanwhile = false;
    bool running = false;
    bool overrideTaken = false;
    QTimer::singleShot(0, [&] {
        running = longWorkRunning();
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::MouseButtonPress, QEvent::MouseButtonDblClick,
                                  QEvent::Wheel, QEvent::Drop, QEvent::Close, QEvent::KeyRelease, QEvent::User})
            QCoreApplication::postEvent(&target, new QEvent(type));
        QCoreApplication::postEvent(&window, new QEvent(QEvent::Close));
        QCoreApplication::postEvent(&target, new QEvent(QEvent::InputMethod));
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        // Taken as overridden, so that Qt goes on to make the key press.
        QEvent override(QEvent::ShortcutOverride);
        override.ignore();
        QCoreApplication::sendEvent(&target, &override);
        overrideTaken = override.isAccepted();
        std::thread([&] { onMain([&] { posted = true; log.push_back(QEvent::MetaCall); }); }).join();
        const int before = ticks;
        EXPECT_TRUE(test::runMainLoopUntil([&] { return ticks > before + 2 && !log.empty(); }));
        postedRanMeanwhile = posted;
        held.go.release();
    });

    runLongWork([] {});
    const bool postedBeforeReturn = posted;
    const std::vector<QEvent::Type> seenOnReturn = log;
    const std::vector<bool> indicatedOnReturn = indicated;
    tick.stop();

    EXPECT_TRUE(held.started);
    EXPECT_TRUE(running);
    EXPECT_TRUE(overrideTaken);
    EXPECT_EQ(seenOnReturn, std::vector<QEvent::Type>{QEvent::User});
    EXPECT_FALSE(postedRanMeanwhile);
    EXPECT_FALSE(postedBeforeReturn) << "ran before the caller could install its result";
    EXPECT_TRUE(test::runMainLoopUntil([&] { return log.size() >= 6; }));
    test::settleEvents();
    EXPECT_EQ(log, (std::vector<QEvent::Type>{QEvent::User, QEvent::MetaCall, QEvent::KeyPress, QEvent::KeyRelease,
                                              QEvent::Close, QEvent::InputMethod, QEvent::Quit}));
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

// Work whose thread sleeps in one wait for a file system's patience, as on
// a disk that does not answer, is told so, and from then on only its own
// window's input waits: another's keys (one kept before among them) and a
// quit are acted on, what other work posts runs, and the busy indicator
// goes. Once the wait is over it is told so, and its own window's keys come
// after the work.
TEST(LongWork, WorkItsDiskHoldsHoldsBackOnlyItsOwnWindowsInput)
{
    std::vector<bool> indicated;
    setLongWorkIndicator([&](bool busy) { indicated.push_back(busy); });
    std::vector<QEvent::Type> ownLog;
    std::vector<QEvent::Type> otherLog;
    EventRecorder own(ownLog);
    EventRecorder other(otherLog);
    const QuitRecorder quit(otherLog);
    int disk[2];
    ASSERT_EQ(::pipe(disk), 0);
    std::vector<bool> told;
    DiskWork work;
    work.isOwn = [&](const QObject& receiver) { return &receiver == &own; };
    work.told = [&](bool waiting) { told.push_back(waiting); };
    bool posted = false;
    std::vector<QEvent::Type> ownMeanwhile;
    std::vector<QEvent::Type> otherMeanwhile;
    std::vector<bool> indicatedMeanwhile;
    QTimer::singleShot(0, [&] {
        QCoreApplication::postEvent(&own, new QEvent(QEvent::KeyPress));
        QCoreApplication::postEvent(&other, new QEvent(QEvent::KeyPress));
        EXPECT_TRUE(test::runMainLoopUntil([&] { return !told.empty(); })) << "not told that the disk holds it";
        QCoreApplication::postEvent(&own, new QEvent(QEvent::KeyRelease));
        QCoreApplication::postEvent(&other, new QEvent(QEvent::KeyRelease));
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        std::thread([&] { onMain([&] { posted = true; }); }).join();
        EXPECT_TRUE(test::runMainLoopUntil([&] { return otherLog.size() >= 3 && posted; }));
        ownMeanwhile = ownLog;
        otherMeanwhile = otherLog;
        indicatedMeanwhile = indicated;
        const char answer = 1;
        EXPECT_EQ(::write(disk[1], &answer, 1), 1);
    });

    runLongWork([&] {
        char answer = 0;
        (void)::read(disk[0], &answer, 1);
    }, &work);

    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_TRUE(ownMeanwhile.empty());
    EXPECT_EQ(otherMeanwhile, (std::vector<QEvent::Type>{QEvent::KeyPress, QEvent::KeyRelease, QEvent::Quit}));
    EXPECT_EQ(indicatedMeanwhile, (std::vector<bool>{true, false})) << "busy over every window while its disk held it";
    test::settleEvents();
    EXPECT_EQ(ownLog, (std::vector<QEvent::Type>{QEvent::KeyPress, QEvent::KeyRelease}));
    EXPECT_FALSE(longWorkRunning());
    setLongWorkIndicator(nullptr);
    ::close(disk[0]);
    ::close(disk[1]);
}

// A key kept by one long work that reaches the next (its press started that
// work, say) keeps its place before the keys that came during the next.
TEST(LongWork, KeysKeptOverWorkAfterWorkKeepTheirOrder)
{
    std::vector<QEvent::Type> log;
    EventRecorder target(log);
    QTimer::singleShot(0, [&] {
        QCoreApplication::postEvent(&target, new QEvent(QEvent::KeyPress));
        QCoreApplication::postEvent(&target, new QEvent(QEvent::KeyRelease));
    });
    runLongWork([] {});
    // The next work starts before the kept keys were handed on; a key comes
    // during it.
    QTimer::singleShot(0, [&] { QCoreApplication::postEvent(&target, new QEvent(QEvent::InputMethod)); });
    runLongWork([] {});
    EXPECT_TRUE(log.empty());
    test::settleEvents();
    EXPECT_EQ(log, (std::vector<QEvent::Type>{QEvent::KeyPress, QEvent::KeyRelease, QEvent::InputMethod}));
}

// A window's close requested twice meanwhile is one close. Each kept close
// is put to the application's rule as it comes, after the events kept
// before it (a key whose command opens a modal question, say), and reaches
// its window only where the rule lets it.
TEST(LongWork, AWindowsClosesMeanwhileAreOneEachHandedOnAsTheRuleAnswersThen)
{
    Held held;
    std::vector<QEvent::Type> logA, logB, keys;
    WindowRecorder a(logA);
    WindowRecorder b(logB);
    EventRecorder target(keys);
    struct Asked {
        QObject* window;
        std::size_t keysBefore;
    };
    std::vector<Asked> asked;
    setKeptCloseRule([&](QObject& window) {
        asked.push_back({&window, keys.size()});
        return &window == &a;
    });
    QTimer::singleShot(0, [&] {
        QCoreApplication::postEvent(&a, new QEvent(QEvent::Close));
        QCoreApplication::postEvent(&target, new QEvent(QEvent::KeyPress));
        QCoreApplication::postEvent(&b, new QEvent(QEvent::Close));
        QCoreApplication::postEvent(&a, new QEvent(QEvent::Close));
        QCoreApplication::postEvent(&b, new QEvent(QEvent::Close));
        test::settleEvents();
        held.go.release();
    });
    runLongWork([] {});
    EXPECT_TRUE(asked.empty()) << "a close was handed on before the caller could install its result";
    test::settleEvents();
    setKeptCloseRule(nullptr);

    ASSERT_EQ(asked.size(), 2u) << "not one close of each window";
    EXPECT_EQ(asked[0].window, &a);
    EXPECT_EQ(asked[0].keysBefore, 0u);
    EXPECT_EQ(asked[1].window, &b);
    EXPECT_EQ(asked[1].keysBefore, 1u) << "the close was asked about before the key kept before it came";
    EXPECT_EQ(logA, std::vector<QEvent::Type>{QEvent::Close});
    EXPECT_TRUE(logB.empty()) << "a close the rule refused reached its window";
}

// The process ended meanwhile by exit() (as Qt ends it when the display goes
// away) ends only once the work is done: a save is never cut short.
TEST(LongWork, AnExitCalledMeanwhileWaitsForTheWork)
{
    const test::TempFolder dir;
    const std::filesystem::path done = dir / "done";
    test::inChildProcess([&] {
        static std::atomic<bool> exiting = false;
        QTimer::singleShot(0, [] {
            exiting = true;
            std::exit(0);
        });
        runLongWork([&] {
            // exit() is called while this runs: waited for, not timed.
            while (!exiting)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Time for an exit() that did not wait to end the process first.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::ofstream(done) << "written";
        });
        ADD_FAILURE() << "the process did not end";
    });
    EXPECT_TRUE(std::filesystem::exists(done)) << "cut short by the end of the process";
}
