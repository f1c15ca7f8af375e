/*
 * Exercises the loop features of AudioEditorModel: crossfade length and mixing, the loop search
 * and its cached candidates, nudging, joint dragging, and hit testing of the loop edges. Each test
 * builds a LoopModel around synthetic audio, acts on the model, then reads its state back. Three
 * traces tell edits apart: the undo stack, contentVersion and the count of loop reports. A
 * recorded edit adds a step and raises contentVersion, while a live edge move is only reported
 * until the gesture ends. Search results count only while the audio generation and the
 * zero-crossing setting they were made with still match the model.
 */
#include "ModelTestSupport.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace zorv {
namespace {

using Proposal = AudioEditorLoopFinder::Proposal;

AudioEditorBuffer silence(int64_t frames, int64_t rate, int64_t channels = 1)
{
    // Samples are interleaved, so the vector holds frames times channels values. The buffer
    // constructor takes channels before rate, the reverse of this helper's parameters.
    return AudioEditorBuffer(SampleVector(static_cast<std::size_t>(frames * channels), 0.0f), channels, rate);
}

// A steady tone whose period is exactly `period` frames.
AudioEditorBuffer tone(int64_t frames, int64_t period, int64_t rate = 44100)
{
    SampleVector samples(static_cast<std::size_t>(frames));
    // Taking f % period before the sine makes every period repeat bit for bit; a phase growing
    // with f would drift by rounding, and periods would no longer match exactly.
    for (int64_t f = 0; f < frames; ++f)
        samples[static_cast<std::size_t>(f)] = 0.5f *
            static_cast<float>(std::sin(2 * std::numbers::pi * static_cast<double>(f % period) /
                                        static_cast<double>(period)));
    return AudioEditorBuffer(std::move(samples), 1, rate);
}

// Owns one model with loop-edit mode on and counts its loop reports. The callback captures this,
// so an instance has to stay where it was built.
struct LoopModel {
    test::ModelSandbox sandbox;
    // Declared after sandbox because its initializer uses it, and members are destroyed in
    // reverse, so the model goes before the sandbox that made it.
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    int loopReports = 0;

    explicit LoopModel(AudioEditorBuffer audio, std::optional<FrameRange> loop = std::nullopt)
    {
        model->load(std::move(audio), {}, loop, std::nullopt, 0);
        model->editLoopEnabled.set(true);
        // Installed last, so loading and switching on loop-edit mode are not counted and
        // loopReports starts each test at 0.
        model->onLoopPointsChanged = [this] { ++loopReports; };
    }
};

// The length is the smallest of three: the step's time in frames, the frames before the loop
// start, and the loop's own length. Limited means that the result is shorter than the step asked
// for, which is why 0 ms is never limited.
TEST(AudioEditorModelLoopTest, CrossfadeLengthIsHeldToTheAudioBeforeTheLoopAndTheLoop)
{
    struct Case {
        std::optional<FrameRange> loop;
        int64_t step;
        int64_t frames;
        bool limited;
    };
    // For example, 40 ms at 48000 Hz is 1920 frames; the loop 1000 ..< 1500 has 1000 frames before
    // it and is 500 long, so 500 remain. For step 99, 3000 ms is 144000 frames, held to the 5000
    // before the start.
    const Case cases[] = {
        {FrameRange{1000, 1500}, 10, 500, true},   // 40 ms = 1920 frames, the loop is 500 long
        {FrameRange{5000, 20000}, 8, 960, false},  // 20 ms
        {FrameRange{1000, 20000}, 10, 1000, true}, // only 1000 frames before the start
        {FrameRange{0, 20000}, 23, 0, true},       // a loop at the start has no crossfade
        {std::nullopt, 5, 0, true},                // the whole file starts at 0 too
        {FrameRange{5000, 20000}, 0, 0, false},    // 0 ms is never cut short
        {FrameRange{5000, 20000}, 99, 5000, true}, // read as the last step, 3000 ms
        {FrameRange{5000, 20000}, -4, 0, false},   // read as the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        LoopModel m(silence(30000, 48000), c.loop);
        m.model->loopCrossfadeStep.set(c.step);
        EXPECT_EQ(m.model->loopCrossfadeFrames(), c.frames);
        EXPECT_EQ(m.model->loopCrossfadeLimited(), c.limited);
    }
}

TEST(AudioEditorModelLoopTest, TheShownLoopIsTheWholeFileWithoutLoopPoints)
{
    LoopModel m(silence(3000, 1000));
    EXPECT_EQ(m.model->shownLoop(), (FrameRange{0, 3000}));
    m.model->loopPoints.set(FrameRange{10, 20});
    EXPECT_EQ(m.model->shownLoop(), (FrameRange{10, 20}));

    // An empty buffer has no whole file to stand in for the loop, so shownLoop is empty and the
    // crossfade length must be 0 even with a step chosen.
    LoopModel empty{AudioEditorBuffer()};
    EXPECT_FALSE(empty.model->shownLoop());
    empty.model->loopCrossfadeStep.set(10);
    EXPECT_EQ(empty.model->loopCrossfadeFrames(), 0);
}

TEST(AudioEditorModelLoopTest, ASearchOnASteadyToneShowsItsBestProposalAsOneStep)
{
    // Three seconds of a tone that repeats every 100 frames, so a seamless loop has a length that
    // is a multiple of 100.
    LoopModel m(tone(3 * 44100, 100));
    m.model->findLoop();
    EXPECT_TRUE(m.model->loopAnalyzing.peek());
    m.model->findLoop(); // a second request while searching starts nothing
    // The search ends while the main loop runs, so the test has to run that loop until
    // loopAnalyzing drops. If it never does, the assertion leaves the test before the results are
    // read.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !m.model->loopAnalyzing.peek(); }));

    const auto candidates = m.model->loopCandidates();
    ASSERT_FALSE(candidates.empty());
    // An assertion that stops the test, because the next line dereferences loopPoints.
    ASSERT_EQ(m.model->loopPoints.peek(), candidates.front().loop);
    EXPECT_EQ(m.model->loopPoints.peek()->count() % 100, 0);
    EXPECT_EQ(m.model->loopCandidateIndex(), 0u);
    // One step, one content version and one report for two requests: the second findLoop added
    // nothing of its own.
    EXPECT_EQ(m.model->undoStack.peek().size(), 1u);
    EXPECT_EQ(m.model->contentVersion.peek(), 1);
    EXPECT_EQ(m.loopReports, 1);
    EXPECT_FALSE(m.model->loopFindNotice.peek());

    // With a valid cache the next request steps instead of searching.
    ASSERT_GT(candidates.size(), 1u);
    m.model->findLoop();
    EXPECT_FALSE(m.model->loopAnalyzing.peek());
    EXPECT_EQ(m.model->loopPoints.peek(), candidates[1].loop);
    EXPECT_EQ(m.model->loopCandidateIndex(), 1u);
    // Undoing to the bottom of the stack must also bring contentVersion back to 0, so undo
    // restores the earlier version instead of counting up as a new edit.
    while (!m.model->undoStack.peek().empty())
        m.model->undo();
    EXPECT_FALSE(m.model->loopPoints.peek());
    EXPECT_EQ(m.model->contentVersion.peek(), 0);
}

TEST(AudioEditorModelLoopTest, ASearchThatFindsNothingLeavesANotice)
{
    // Silence gives the finder nothing to propose. The notice is then the only change: no loop
    // points and no undo step.
    LoopModel m(silence(44100, 44100));
    m.model->findLoop();
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !m.model->loopAnalyzing.peek(); }));
    EXPECT_EQ(m.model->loopFindNotice.peek(), "No loop found: the sound is too short or too quiet");
    EXPECT_FALSE(m.model->loopPoints.peek());
    EXPECT_TRUE(m.model->undoStack.peek().empty());
    // A nudge clears the notice.
    m.model->nudgeLoop(false, -1);
    EXPECT_FALSE(m.model->loopFindNotice.peek());
}

// A result is applied only if its generation and zero-crossing setting equal the model's and
// loop-edit mode is still on. Otherwise loopAnalyzing is cleared and the result is dropped,
// without a cache, a loop or a notice, since a late result does not mean that nothing was found.
TEST(AudioEditorModelLoopTest, AStaleResultOnlyEndsTheSearch)
{
    struct Case {
        const char* name;
        int64_t generationOffset;
        bool otherZeroCrossing;
        bool editModeOff;
    };
    const Case cases[] = {
        {"older audio", -1, false, false},
        {"other zero-crossing setting", 0, true, false},
        {"loop-edit mode left", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopModel m(silence(5000, 1000));
        // Set by hand to stand for a running search; finishLoopSearch is then called directly, so
        // no main loop is needed.
        m.model->loopAnalyzing.set(true);
        if (c.editModeOff)
            m.model->editLoopEnabled.set(false);
        // The != acts as an exclusive or: with otherZeroCrossing false it passes the current
        // setting, with true the opposite one.
        m.model->finishLoopSearch({Proposal{{100, 200}, 0.9}}, m.model->generation.peek() + c.generationOffset,
                                  m.model->loopZeroCrossing.peek() != c.otherZeroCrossing);
        EXPECT_FALSE(m.model->loopAnalyzing.peek());
        EXPECT_FALSE(m.model->loopFound.peek());
        EXPECT_FALSE(m.model->loopPoints.peek());
        EXPECT_FALSE(m.model->loopFindNotice.peek());
        EXPECT_TRUE(m.model->undoStack.peek().empty());
        EXPECT_EQ(m.loopReports, 0);
    }
}

// loopCandidates checks the cache against the model on each read instead of clearing it, so
// switching the zero-crossing setting back makes the same candidates valid again.
TEST(AudioEditorModelLoopTest, CachedCandidatesLapseWithTheAudioOrTheZeroCrossingSetting)
{
    LoopModel m(silence(5000, 1000));
    m.model->finishLoopSearch({Proposal{{100, 200}, 0.9}}, m.model->generation.peek(), false);
    EXPECT_EQ(m.model->loopCandidates().size(), 1u);
    m.model->loopZeroCrossing.set(true);
    EXPECT_TRUE(m.model->loopCandidates().empty());
    m.model->loopZeroCrossing.set(false);
    EXPECT_EQ(m.model->loopCandidates().size(), 1u);
    // The new audio is again 5000 frames of silence, so the candidates lapse because audio was
    // committed, not because samples differ.
    m.model->commit(silence(5000, 1000), 0, std::nullopt, AudioEditorLengthChange::none());
    EXPECT_TRUE(m.model->loopCandidates().empty());
    EXPECT_TRUE(m.model->loopFound.peek()); // not cleared, only out of date
}

// From a shown candidate the index moves by the given amount modulo the number found: 1 - 2 = -1
// becomes 2 of three, and 2 + 7 = 9 becomes 0. When the loop is no candidate, the amount's size
// does not matter: a positive one shows the first, zero or a negative one the last.
TEST(AudioEditorModelLoopTest, SteppingCandidatesWrapsAround)
{
    const std::vector<Proposal> found = {{{100, 200}, 0.9}, {{300, 400}, 0.8}, {{500, 600}, 0.7}};
    struct Case {
        std::optional<std::size_t> shown; // none: a loop that is no candidate
        int64_t by;
        std::size_t expected;
    };
    const Case cases[] = {
        {1, 1, 2},
        {1, 2, 0},
        {1, -2, 2},
        {0, -1, 2},
        {2, 1, 0},
        {2, 7, 0},
        {std::nullopt, 1, 0},
        {std::nullopt, 3, 0},
        {std::nullopt, 0, 2},
        {std::nullopt, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.shown ? static_cast<int>(*c.shown) : -1) << " by " << c.by);
        LoopModel m(silence(5000, 1000));
        // Written straight into the cache with the current generation and the zero-crossing
        // setting off, so it counts as valid without a search.
        m.model->loopFound.set(AudioEditorModel::LoopFound{found, m.model->generation.peek(), false});
        m.model->loopPoints.set(c.shown ? found[*c.shown].loop : FrameRange{10, 20});
        m.model->stepLoopCandidate(c.by);
        EXPECT_EQ(m.model->loopPoints.peek(), found[c.expected].loop);
        EXPECT_EQ(m.model->undoStack.peek().size(), 1u);
    }
}

// With a valid cache findLoop steps on by one candidate, so from the last it wraps to the first
// and starts no search.
TEST(AudioEditorModelLoopTest, FindingWithTheLastCandidateShownShowsTheFirst)
{
    const std::vector<Proposal> found = {{{100, 200}, 0.9}, {{300, 400}, 0.8}};
    LoopModel m(silence(5000, 1000), FrameRange{300, 400});
    m.model->loopFound.set(AudioEditorModel::LoopFound{found, m.model->generation.peek(), false});
    m.model->findLoop();
    EXPECT_FALSE(m.model->loopAnalyzing.peek());
    EXPECT_EQ(m.model->loopPoints.peek(), (FrameRange{100, 200}));
}

// The start is held to 0 up to the end minus 1, the end to the start plus 1 up to the file's
// length, so a loop never gets empty. A start at 4 nudged by 500 stops at 99 before the end at
// 100; an end at 100 nudged by -500 stops at 5.
TEST(AudioEditorModelLoopTest, NudgesStopAtTheFileAndKeepOneFrame)
{
    struct Case {
        FrameRange loop;
        bool start;
        int64_t by;
        FrameRange expected;
    };
    const Case cases[] = {
        {{4, 100}, true, -10, {0, 100}}, {{4, 100}, true, 1, {5, 100}},    {{4, 100}, true, 500, {99, 100}},
        {{4, 100}, false, 10, {4, 110}}, {{4, 990}, false, 10, {4, 1000}}, {{4, 100}, false, -500, {4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " by " << c.by);
        LoopModel m(silence(1000, 1000), c.loop);
        m.model->nudgeLoop(c.start, c.by);
        EXPECT_EQ(m.model->loopPoints.peek(), c.expected);
        EXPECT_EQ(m.model->contentVersion.peek(), 1);
    }
}

TEST(AudioEditorModelLoopTest, AZeroCrossingNudgeWithoutACrossingKeepsTheLoop)
{
    // A constant positive signal has no sign change to step to.
    SampleVector samples(1000, 0.25f);
    LoopModel m(AudioEditorBuffer(std::move(samples), 1, 1000), FrameRange{100, 500});
    m.model->loopZeroCrossing.set(true);
    // Asks for three crossings in a signal that has none. The loop stays put, and no empty undo
    // step or new content version is left behind.
    m.model->nudgeLoop(true, 3);
    EXPECT_EQ(m.model->loopPoints.peek(), (FrameRange{100, 500}));
    EXPECT_TRUE(m.model->undoStack.peek().empty());
    EXPECT_EQ(m.model->contentVersion.peek(), 0);
}

TEST(AudioEditorModelLoopTest, AZeroCrossingNudgeStepsToTheCrossing)
{
    // Frames 0 ..< 250 positive, 250 ..< 1000 negative: one crossing at 250.
    SampleVector samples(1000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = i < 250 ? 0.5f : -0.5f;
    LoopModel m(AudioEditorBuffer(std::move(samples), 1, 1000), FrameRange{100, 500});
    m.model->loopZeroCrossing.set(true);
    // With the zero-crossing setting on, the amount counts crossings instead of frames: a nudge of
    // 1 takes the start from 100 straight to 250.
    m.model->nudgeLoop(true, 1);
    EXPECT_EQ(m.model->loopPoints.peek(), (FrameRange{250, 500}));
}

// 44100 Hz, half-span 0.01 s: 882 frames over an 882-point joint view, one
// frame per point.
constexpr double kJointWidth = 882.0;

// The audio follows the pointer, so dragging right moves the edge earlier: 10 points right take
// the start from 10000 to 9990. The loop changes and is reported during the drag, but the undo
// step is decided on release by comparing with the loop at the press.
TEST(AudioEditorModelLoopTest, AJointDragThatReturnsRecordsNothing)
{
    LoopModel m(silence(44100, 44100), FrameRange{10000, 20000});
    m.model->jointPointerDown(600, kJointWidth); // right half: the loop start
    m.model->jointPointerDragged(610, kJointWidth);
    EXPECT_EQ(m.model->loopPoints.peek(), (FrameRange{9990, 20000}));
    EXPECT_EQ(m.loopReports, 1);
    m.model->jointPointerDragged(600, kJointWidth);
    m.model->jointPointerUp();
    EXPECT_EQ(m.model->loopPoints.peek(), (FrameRange{10000, 20000}));
    EXPECT_TRUE(m.model->undoStack.peek().empty());
    EXPECT_EQ(m.model->contentVersion.peek(), 0);
    // Release has to end the gesture even when nothing changed, leaving neither a pointer mode nor
    // a remembered press loop for the next one.
    EXPECT_FALSE(m.model->pointerMode());
    EXPECT_FALSE(m.model->pressLoop);
}

TEST(AudioEditorModelLoopTest, AJointDragThatMovedIsOneStep)
{
    LoopModel m(silence(44100, 44100), FrameRange{10000, 20000});
    m.model->jointPointerDown(100, kJointWidth);   // left half: the loop end
    m.model->jointPointerDragged(80, kJointWidth); // 20 points left: the end moves 20 frames later
    EXPECT_EQ(m.model->loopPoints.peek(), (FrameRange{10000, 20020}));
    m.model->jointPointerUp();
    EXPECT_EQ(m.model->undoStack.peek().size(), 1u);
    EXPECT_EQ(m.model->contentVersion.peek(), 1);
    m.model->undo();
    EXPECT_EQ(m.model->loopPoints.peek(), (FrameRange{10000, 20000}));
}

// The drag asks for an end of 44110, which is held to 44100. The loop then covers the same frames
// as before, but explicit points have replaced none, and that alone is a change worth one step.
// Undo must return to no points, not to a loop over the whole file.
TEST(AudioEditorModelLoopTest, AJointDragOnTheWholeFileStoresLoopPoints)
{
    LoopModel m(silence(44100, 44100));
    m.model->jointPointerDown(100, kJointWidth);
    m.model->jointPointerDragged(90,
                                 kJointWidth); // past the file's end: held there
    m.model->jointPointerUp();
    EXPECT_EQ(m.model->loopPoints.peek(), (FrameRange{0, 44100}));
    EXPECT_EQ(m.model->undoStack.peek().size(), 1u);
    m.model->undo();
    EXPECT_FALSE(m.model->loopPoints.peek());
}

// Zooming divides the half-span by the factor and holds it to 0.0004 up to 1 second: 0.0006 / 2 =
// 0.0003 is raised to 0.0004, and 0.8 / 0.5 = 1.6 is lowered to 1.
TEST(AudioEditorModelLoopTest, JointZoomIsHeldToItsRange)
{
    struct Case {
        double from;
        double factor;
        double expected;
    };
    const Case cases[] = {{0.01, 2, 0.005}, {0.0006, 2, 0.0004}, {0.01, 0.5, 0.02}, {0.8, 0.5, 1.0}};
    for (const Case& c : cases) {
        LoopModel m(silence(100, 1000));
        m.model->jointHalfSeconds.set(c.from);
        m.model->zoomJoint(c.factor);
        EXPECT_DOUBLE_EQ(m.model->jointHalfSeconds.peek(), c.expected);
    }
}

// The frames just before the loop start are mixed into the loop's last frames with weights (i + 1)
// / n, here 0.25 to 1. The last frame, 49, thus becomes a copy of frame 3, so playback jumping
// from 49 to frame 4 continues as the audio before the loop did.
TEST(AudioEditorModelLoopTest, ALinearCrossfadeWeighsThePreLoopAudioInQuarters)
{
    // Two channels: frames before the loop hold 1 and -1, the rest 0.
    SampleVector samples(2 * 50, 0.0f);
    for (std::size_t f = 0; f < 4; ++f) {
        samples[2 * f] = 1.0f;
        samples[2 * f + 1] = -1.0f;
    }
    LoopModel m(AudioEditorBuffer(std::move(samples), 2, 1000), FrameRange{4, 50});
    m.model->loopCrossfadeStep.set(9); // 30 ms, held to the 4 frames before the start
    ASSERT_EQ(m.model->loopCrossfadeFrames(), 4);
    const int reports = m.loopReports;
    m.model->applyLoopCrossfade();

    // A reference into the model, so it is only read before the undo below; after that the buffer
    // is fetched anew.
    const AudioEditorBuffer& out = m.model->buffer.peek();
    const float weights[] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (int64_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(out.sample(46 + i, 0), weights[i]);
        EXPECT_FLOAT_EQ(out.sample(46 + i, 1), -weights[i]);
    }
    // The frame before the fade and the source frames before the loop must stay untouched.
    EXPECT_EQ(out.sample(45, 0), 0.0f);
    EXPECT_EQ(out.sample(3, 0), 1.0f);
    EXPECT_EQ(m.model->undoStack.peek().size(), 1u);
    EXPECT_EQ(m.model->loopPoints.peek(), (FrameRange{4, 50}));
    // Applying sets the step back to 0 ms, so a second apply does not mix the same audio in again.
    EXPECT_EQ(m.model->loopCrossfadeStep.peek(), 0);
    EXPECT_GT(m.loopReports, reports);

    m.model->undo();
    EXPECT_EQ(m.model->buffer.peek().sample(49, 0), 0.0f);
}

// With t = (i + 1) / n, the audio before the loop is weighted by sin(t * pi / 2) and the loop's
// own by cos(t * pi / 2). Frame 18 has t = 0.5, giving about 0.707 + 0.354 = 1.061: the sum may
// exceed 1 and is not clipped.
TEST(AudioEditorModelLoopTest, AnEqualPowerCrossfadeUsesSineAndCosine)
{
    // The frame before the start holds 1, the loop's own audio 0.5.
    SampleVector samples(20, 0.5f);
    // The fade is two frames long, so both frames it reads, 8 and 9, are set to 1.
    samples[9] = 1.0f;
    samples[8] = 1.0f;
    LoopModel m(AudioEditorBuffer(std::move(samples), 1, 1000), FrameRange{10, 20});
    m.model->loopCrossfadeEqualPower.set(true);
    m.model->loopCrossfadeStep.set(2); // 2 ms = 2 frames
    m.model->applyLoopCrossfade();
    const AudioEditorBuffer& out = m.model->buffer.peek();
    const float half = std::numbers::pi_v<float> / 2;
    EXPECT_FLOAT_EQ(out.sample(18, 0), std::sin(0.5f * half) + 0.5f * std::cos(0.5f * half));
    // At t = 1 the cosine of a float pi / 2 is tiny but not exactly 0, hence the tolerance.
    EXPECT_NEAR(out.sample(19, 0), 1.0f, 1e-6f);
}

TEST(AudioEditorModelLoopTest, ACrossfadeThatCannotActDoesNothing)
{
    struct Case {
        const char* name;
        std::optional<FrameRange> loop;
        int64_t step;
        bool editMode;
    };
    const Case cases[] = {
        {"loop at frame 0", FrameRange{0, 50}, 10, true},
        {"the whole file", std::nullopt, 10, true},
        {"0 ms", FrameRange{10, 50}, 0, true},
        {"loop-edit mode off", FrameRange{10, 50}, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopModel m(test::rampBuffer(100), c.loop);
        m.model->editLoopEnabled.set(c.editMode);
        m.model->loopCrossfadeStep.set(c.step);
        m.model->applyLoopCrossfade();
        EXPECT_TRUE(m.model->undoStack.peek().empty());
        // The chosen step is kept here; only a crossfade that was applied resets it.
        EXPECT_EQ(m.model->loopCrossfadeStep.peek(), c.step);
    }
}

// A 10000-frame file over 1000 points, the loop 1000 ..< 5000 at x 100 and 500.
TEST(AudioEditorModelLoopTest, LoopEdgesAreGrabbedByTabOrDistance)
{
    // The edge is true for the loop start, false for the end and empty for neither. Without a y
    // only the distance to the lines counts.
    struct Case {
        const char* name;
        FrameRange loop;
        double x;
        std::optional<double> y;
        std::optional<bool> edge;
    };
    // A tab reaches 6 points outside its line and 16 inside, so the start tab spans 94 ..< 116 and
    // the end tab 484 ..< 506, both for y below 16. Elsewhere a line is grabbed within 6 points,
    // that distance included. If both edges qualify the nearer wins, and the start wins a tie, as
    // at 105 between lines at 100 and 110.
    const Case cases[] = {
        {"in the start tab", {1000, 5000}, 96, 8, true},
        {"in neither tab, 10.5 from the end", {1000, 5000}, 510, 8, std::nullopt},
        {"below the tabs, 6 inside the start", {1000, 5000}, 106, 40, true},
        {"the end tab's right edge is outside", {1000, 5000}, 506, 8, false},
        {"6.5 outside the end", {1000, 5000}, 506.5, std::nullopt, std::nullopt},
        {"6 outside the end", {1000, 5000}, 506, std::nullopt, false},
        {"midway between close lines", {1000, 1100}, 105, std::nullopt, true},
        {"overlapping tabs, nearer the end", {1000, 1050}, 104, 8, false},
        {"overlapping tabs, equally far", {1000, 1050}, 102.5, 8, true},
        {"start tab's left edge is inside", {1000, 5000}, 94, 15.9, true},
        {"tab bottom edge is outside", {1000, 5000}, 110, 16, std::nullopt}, // distance 10 from the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopModel m(silence(10000, 1000), c.loop);
        EXPECT_EQ(m.model->loopEdge(c.x, c.y, 1000), c.edge);
    }
}

TEST(AudioEditorModelLoopTest, TabsAndEdgePositionsOnlyInLoopEditMode)
{
    LoopModel m(silence(10000, 1000), FrameRange{1000, 10000});
    using Rect = AudioEditorModel::Rect;
    EXPECT_EQ(m.model->loopTabZones(1000), (std::vector<Rect>{{94, 0, 22, 16}, {984, 0, 22, 16}}));
    EXPECT_EQ(m.model->loopEdgeXs(1000), (std::vector<double>{100, 1000}));
    // The start at frame 1000 moves to x 200 and the end would lie at 2000. loopEdgeXs drops lines
    // outside the view, while loopTabZones still returns both tabs, so its callers cannot assume
    // that a tab is visible.
    m.model->setZoom(2, 0); // frames 0 ..< 5000: the end lies outside
    EXPECT_EQ(m.model->loopEdgeXs(1000), (std::vector<double>{200}));
    EXPECT_EQ(m.model->loopTabZones(1000).size(), 2u);

    m.model->editLoopEnabled.set(false);
    EXPECT_TRUE(m.model->loopTabZones(1000).empty());
    EXPECT_TRUE(m.model->loopEdgeXs(1000).empty());
    // x 200 is exactly on the start line, so only the mode being off can make this empty.
    EXPECT_FALSE(m.model->loopEdge(200, std::nullopt, 1000));
}

// One point is 10 frames here. Inside the loop the target is the loop itself; from its end on, it
// is the rest of the file, with the second field true. The end frame is not part of the loop, so x
// 500, frame 5000, already targets 5000 ..< 10000. A loop that ends the file leaves nothing after
// it.
TEST(AudioEditorModelLoopTest, SelectLoopTargetsTheLoopOrWhatFollowsIt)
{
    using Target = AudioEditorModel::LoopSelectionTarget;
    struct Case {
        const char* name;
        std::optional<FrameRange> loop;
        bool editMode;
        bool sliceMode;
        double x;
        std::optional<Target> expected;
    };
    const Case cases[] = {
        {"inside", FrameRange{1000, 5000}, false, false, 300, Target{{1000, 5000}, false}},
        {"after the end", FrameRange{1000, 5000}, false, false, 700, Target{{5000, 10000}, true}},
        {"on the end frame", FrameRange{1000, 5000}, false, false, 500, Target{{5000, 10000}, true}},
        {"before the start", FrameRange{1000, 5000}, false, false, 50, std::nullopt},
        {"after a loop ending the file", FrameRange{1000, 10000}, false, false, 1000, std::nullopt},
        {"whole file in edit mode", std::nullopt, true, false, 10, Target{{0, 10000}, false}},
        {"no loop outside edit mode", std::nullopt, false, false, 10, std::nullopt},
        {"slice mode", FrameRange{1000, 5000}, false, true, 300, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopModel m(silence(10000, 1000), c.loop);
        m.model->editLoopEnabled.set(c.editMode);
        m.model->slicerEnabled.set(c.sliceMode);
        EXPECT_EQ(m.model->loopSelectionTarget(c.x, 1000), c.expected);
    }
}

// moveLoopEdge changes the loop live: it clamps, reports and clears the search notice, but leaves
// the undo stack and contentVersion alone, so recording the finished move is up to the caller.
// Without loop points it starts from the whole file, so an end moved to 7000 stores 0 ..< 7000.
TEST(AudioEditorModelLoopTest, MovingAnEdgeIsClampedAndReportedWithoutAStep)
{
    struct Case {
        const char* name;
        std::optional<FrameRange> loop;
        bool start;
        int64_t to;
        FrameRange expected;
    };
    const Case cases[] = {
        {"start past the end", FrameRange{1000, 5000}, true, 6000, {4999, 5000}},
        {"end past the file", FrameRange{1000, 5000}, false, 20000, {1000, 10000}},
        {"start below 0", FrameRange{1000, 5000}, true, -50, {0, 5000}},
        {"end before the start", FrameRange{1000, 5000}, false, 10, {1000, 1001}},
        {"end of the whole file", std::nullopt, false, 7000, {0, 7000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopModel m(silence(10000, 1000), c.loop);
        m.model->loopFindNotice.set("old notice");
        m.model->moveLoopEdge(c.start, c.to);
        EXPECT_EQ(m.model->loopPoints.peek(), c.expected);
        EXPECT_EQ(m.loopReports, 1);
        EXPECT_FALSE(m.model->loopFindNotice.peek());
        EXPECT_TRUE(m.model->undoStack.peek().empty());
        EXPECT_EQ(m.model->contentVersion.peek(), 0);
    }
    // A move that changes nothing reports nothing.
    LoopModel m(silence(10000, 1000), FrameRange{1000, 5000});
    m.model->loopFindNotice.set("kept");
    m.model->moveLoopEdge(true, 1000);
    EXPECT_EQ(m.loopReports, 0);
    EXPECT_EQ(m.model->loopFindNotice.peek(), "kept");
}

// Unlike moveLoopEdge, setLoop records its own undo step and content version, but only when the
// loop really differs.
TEST(AudioEditorModelLoopTest, SettingTheSameLoopRecordsNothing)
{
    LoopModel m(silence(10000, 1000), FrameRange{1000, 5000});
    m.model->setLoop({1000, 5000});
    EXPECT_TRUE(m.model->undoStack.peek().empty());
    EXPECT_EQ(m.model->contentVersion.peek(), 0);
    EXPECT_EQ(m.loopReports, 0);
    m.model->setLoop({1000, 6000});
    EXPECT_EQ(m.model->undoStack.peek().size(), 1u);
    EXPECT_EQ(m.model->contentVersion.peek(), 1);
    EXPECT_EQ(m.loopReports, 1);
}

} // namespace
} // namespace zorv
