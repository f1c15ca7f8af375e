#include "ui/loop/AudioEditorJoint.h"

#include "editor/ModelTestSupport.h"
#include "platform/observation/Observation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace zorv {
namespace {

// Frame f of channel c holds (f + 1) × (c ? −1 : 1), so every frame is
// told apart from silence and the channels from each other.
AudioEditorBuffer countingBuffer(int64_t frames, int64_t channels = 1, int64_t rate = 1000)
{
    SampleVector samples(static_cast<std::size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int64_t c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(f * channels + c)] = static_cast<float>(f + 1) * (c ? -1.0f : 1.0f);
    return AudioEditorBuffer(std::move(samples), channels, rate);
}

// The source frame behind each frame of one channel of a joint buffer
// (value − 1; −1 for silence), for channel 0 of a counting buffer.
std::vector<int64_t> frames(const AudioEditorBuffer& buffer)
{
    std::vector<int64_t> out;
    for (int64_t f = 0; f < buffer.frameCount(); ++f)
        out.push_back(static_cast<int64_t>(std::lround(buffer.sample(f, 0))) - 1);
    return out;
}

// n consecutive source frames from `first`, frames outside 0 ..< fileFrames as −1.
std::vector<int64_t> run(int64_t first, int64_t n, int64_t fileFrames)
{
    std::vector<int64_t> out;
    for (int64_t f = first; f < first + n; ++f)
        out.push_back(0 <= f && f < fileFrames ? f : -1);
    return out;
}

std::vector<int64_t> concat(std::vector<int64_t> a, const std::vector<int64_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

AudioEditorJoint::Inputs inputs(int64_t fileFrames, FrameRange loop, int64_t fade = 0, bool equalPower = false)
{
    return {countingBuffer(fileFrames), loop, fade, 0.01, equalPower, 7};
}

TEST(AudioEditorJoint, HalfWidthIsTruncatedAndNeverBelowFourFrames)
{
    struct Case {
        int64_t rate;
        double seconds;
        int64_t half;
    };
    const Case cases[] = {
        {8000, 0.0004, 4},   // 3.2 frames truncated to 3, raised to 4
        {1000, 0.0049, 4},   // 4.9 → 4
        {1000, 0.0109, 10},  // truncated, not rounded
        {44100, 0.01, 441},
        {48000, 1.0, 48000},
        {1, 0.01, 4},
        {44100, std::nan(""), 4},
        {int64_t{4} << 30, 1.0, AudioEditorJoint::maxHalf}, // a broken rate cannot size the buffers
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioEditorJoint::halfFrames(c.rate, c.seconds), c.half) << c.rate << " " << c.seconds;
}

// Which file frames each half of the three buffers shows (no crossfade).
TEST(AudioEditorJoint, HalvesShowTheLoopEndThenItsStartAndWhatLiesBeyondEach)
{
    struct Case {
        const char* name;
        FrameRange loop;
        std::vector<int64_t> joint;
        std::vector<int64_t> continuation;
    };
    const int64_t n = 100; // file frames; half is 10 at 1000 Hz and 0.01 s
    const Case cases[] = {
        {"middle", {40, 70}, concat(run(60, 10, n), run(40, 10, n)), concat(run(30, 10, n), run(70, 10, n))},
        // Shorter than half: the left half reaches back before the start, the
        // right half runs on past the end, neither wraps a second time.
        {"short loop", {40, 45}, concat(run(35, 10, n), run(40, 10, n)), concat(run(30, 10, n), run(45, 10, n))},
        {"start near file start", {3, 60}, concat(run(50, 10, n), run(3, 10, n)),
         concat(run(-7, 10, n), run(60, 10, n))},
        {"end near file end", {20, 95}, concat(run(85, 10, n), run(20, 10, n)), concat(run(10, 10, n), run(95, 10, n))},
        {"start near file end", {96, 100}, concat(run(90, 10, n), run(96, 10, n)),
         concat(run(86, 10, n), run(100, 10, n))},
        {"whole file", {0, 100}, concat(run(90, 10, n), run(0, 10, n)), concat(run(-10, 10, n), run(100, 10, n))},
        // Loop points past the end of the audio read nothing there.
        {"loop past the end", {90, 150}, concat(run(140, 10, n), run(90, 10, n)),
         concat(run(80, 10, n), run(150, 10, n))},
    };
    for (const Case& c : cases) {
        const AudioEditorJoint joint = AudioEditorJoint::build(inputs(n, c.loop));
        EXPECT_EQ(joint.half, 10) << c.name;
        EXPECT_EQ(joint.fade, 0) << c.name;
        EXPECT_FALSE(joint.original) << c.name;
        EXPECT_EQ(frames(joint.buffer), c.joint) << c.name;
        EXPECT_EQ(frames(joint.continuation), c.continuation) << c.name;
    }
}

TEST(AudioEditorJoint, BuffersCarryTheAudioShapeRaisedToAtLeastOne)
{
    struct Case {
        int64_t channels;
        int64_t rate;
        int64_t expectRate;
    };
    for (const Case& c : {Case{1, 1000, 1000}, Case{2, 48000, 48000}, Case{3, 0, 1}}) {
        AudioEditorJoint::Inputs in{countingBuffer(50, c.channels, c.rate), {10, 40}, 3, 0.01, false, 1};
        const AudioEditorJoint joint = AudioEditorJoint::build(in);
        for (const AudioEditorBuffer* b : {&joint.buffer, &*joint.original, &joint.continuation}) {
            EXPECT_EQ(b->channels, c.channels);
            EXPECT_EQ(b->sampleRate, c.expectRate);
            EXPECT_EQ(b->sampleCount(), 2 * joint.half * c.channels);
        }
    }
}

TEST(AudioEditorJoint, ChannelsStayInterleaved)
{
    AudioEditorJoint::Inputs in{countingBuffer(100, 2), {40, 70}, 0, 0.01, false, 1};
    const AudioEditorJoint joint = AudioEditorJoint::build(in);
    for (int64_t f = 0; f < 2 * joint.half; ++f) {
        EXPECT_EQ(joint.buffer.sample(f, 1), -joint.buffer.sample(f, 0)) << f;
        EXPECT_EQ(joint.continuation.sample(f, 1), -joint.continuation.sample(f, 0)) << f;
    }
    EXPECT_EQ(joint.buffer.sample(0, 1), -61.0f); // frame 60
}

TEST(AudioEditorJoint, LinearCrossfadeBlendsTheAudioBeforeTheStartIntoTheLoopEnd)
{
    // Loop 50 ..< 80, 4 faded frames 76 ... 79 with partners 46 ... 49.
    const AudioEditorJoint joint = AudioEditorJoint::build(inputs(100, {50, 80}, 4));
    ASSERT_EQ(joint.fade, 4);
    ASSERT_TRUE(joint.original);
    const int64_t first = joint.half - 4; // joint frame of file frame 76
    const float expected[] = {
        47.0f * 0.25f + 0.75f * 77.0f, // t = 1/4
        48.0f * 0.5f + 0.5f * 78.0f,
        49.0f * 0.75f + 0.25f * 79.0f,
        50.0f, // t = 1: the partner alone, frame 49
    };
    for (int64_t k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(joint.buffer.sample(first + k, 0), expected[k]) << k;
    // Before the crossfade and on the start side nothing is blended.
    EXPECT_EQ(joint.buffer.sample(first - 1, 0), 76.0f);
    EXPECT_EQ(joint.buffer.sample(joint.half, 0), 51.0f);
    // The unfaded copy is the plain audio.
    EXPECT_EQ(frames(*joint.original), concat(run(70, 10, 100), run(50, 10, 100)));
}

TEST(AudioEditorJoint, EqualPowerGainsFollowSineAndCosine)
{
    struct Case {
        int64_t k;
        int64_t fade;
        float in;
        float out;
    };
    const Case cases[] = {
        {0, 2, std::sqrt(0.5f), std::sqrt(0.5f)}, // t = 1/2
        {0, 3, 0.5f, std::sqrt(3.0f) / 2},        // t = 1/3: 30 degrees
        {1, 3, std::sqrt(3.0f) / 2, 0.5f},
    };
    for (const Case& c : cases) {
        const auto g = AudioEditorJoint::crossfadeGains(c.k, c.fade, true);
        EXPECT_NEAR(g.in, c.in, 1e-6) << c.k << "/" << c.fade;
        EXPECT_NEAR(g.out, c.out, 1e-6) << c.k << "/" << c.fade;
    }
    // At the loop's last frame the single-precision cosine of pi/2 is a
    // hair below zero, not zero.
    const auto last = AudioEditorJoint::crossfadeGains(4, 5, true);
    EXPECT_EQ(last.in, 1.0f);
    EXPECT_LT(last.out, 0.0f);
    EXPECT_GT(last.out, -1e-7f);
    const auto linearLast = AudioEditorJoint::crossfadeGains(4, 5, false);
    EXPECT_EQ(linearLast.in, 1.0f);
    EXPECT_EQ(linearLast.out, 0.0f);
}

TEST(AudioEditorJoint, ChangeTokenFollowsEveryInput)
{
    const AudioEditorJoint::Inputs base{countingBuffer(100), {40, 70}, 5, 0.01, false, 3};
    const int64_t token = AudioEditorJoint::build(base).generation;
    EXPECT_EQ(AudioEditorJoint::build(base).generation, token);

    struct Change {
        const char* name;
        void (*apply)(AudioEditorJoint::Inputs&);
    };
    const Change changes[] = {
        {"audio", [](AudioEditorJoint::Inputs& in) { in.audioGeneration = 4; }},
        {"start", [](AudioEditorJoint::Inputs& in) { in.loop.lower = 41; }},
        {"end", [](AudioEditorJoint::Inputs& in) { in.loop.upper = 69; }},
        {"fade", [](AudioEditorJoint::Inputs& in) { in.fade = 6; }},
        {"half", [](AudioEditorJoint::Inputs& in) { in.halfSeconds = 0.02; }},
        {"shape", [](AudioEditorJoint::Inputs& in) { in.equalPower = true; }},
    };
    for (const Change& change : changes) {
        AudioEditorJoint::Inputs in = base;
        change.apply(in);
        EXPECT_NE(AudioEditorJoint::build(in).generation, token) << change.name;
    }
    // A half width that truncates to the same frame count changes nothing drawn.
    AudioEditorJoint::Inputs same = base;
    same.halfSeconds = 0.0105;
    EXPECT_EQ(AudioEditorJoint::build(same).generation, token);
}

class AudioEditorJointOfModel : public ::testing::Test {
protected:
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
};

TEST_F(AudioEditorJointOfModel, EmptyAudioGivesNoJoint)
{
    EXPECT_FALSE(AudioEditorJoint::make(*model));
}

TEST_F(AudioEditorJointOfModel, WithoutLoopPointsTheFileEndRunsIntoItsStart)
{
    model->load(countingBuffer(100), {}, std::nullopt, std::nullopt, 0);
    model->loopCrossfadeStep.set(5); // 7 ms, but no audio lies before frame 0
    const auto joint = AudioEditorJoint::make(*model);
    ASSERT_TRUE(joint);
    EXPECT_EQ(joint->fade, 0);
    EXPECT_FALSE(joint->original);
    EXPECT_EQ(frames(joint->buffer), concat(run(90, 10, 100), run(0, 10, 100)));
    EXPECT_EQ(frames(joint->continuation), std::vector<int64_t>(20, -1));
}

TEST_F(AudioEditorJointOfModel, TakesTheModelsLoopCrossfadeAndHalfWidth)
{
    model->load(countingBuffer(1000), {}, FrameRange{400, 700}, std::nullopt, 0);
    model->loopCrossfadeStep.set(4); // 5 ms = 5 frames at 1000 Hz
    model->jointHalfSeconds.set(0.02);
    const auto joint = AudioEditorJoint::make(*model);
    ASSERT_TRUE(joint);
    EXPECT_EQ(joint->half, 20);
    EXPECT_EQ(joint->fade, 5);
    EXPECT_EQ(joint->buffer.sample(19, 0), 400.0f); // the last loop frame is all partner (frame 399)
    EXPECT_EQ(joint->buffer.sample(20, 0), 401.0f); // frame 400
}

TEST_F(AudioEditorJointOfModel, KeepsItsOwnSamplesWhenTheModelIsEdited)
{
    model->load(countingBuffer(100), {}, FrameRange{40, 70}, std::nullopt, 0);
    const auto joint = AudioEditorJoint::make(*model);
    ASSERT_TRUE(joint);
    model->reverse();
    EXPECT_EQ(frames(joint->buffer), concat(run(60, 10, 100), run(40, 10, 100)));
}

TEST_F(AudioEditorJointOfModel, BuildingFollowsEachInputItReads)
{
    model->load(countingBuffer(1000), {}, FrameRange{400, 700}, std::nullopt, 0);
    model->editLoopEnabled.set(true);
    struct Change {
        const char* name;
        std::function<void(AudioEditorModel&)> apply;
    };
    const std::vector<Change> changes = {
        {"half width", [](AudioEditorModel& m) { m.jointHalfSeconds.set(0.05); }},
        {"shape", [](AudioEditorModel& m) { m.loopCrossfadeEqualPower.set(!m.loopCrossfadeEqualPower.peek()); }},
        {"crossfade", [](AudioEditorModel& m) { m.loopCrossfadeStep.set(m.loopCrossfadeStep.peek() + 1); }},
        {"loop", [](AudioEditorModel& m) { m.nudgeLoop(true, 1); }},
        {"audio", [](AudioEditorModel& m) { m.reverse(); }},
    };
    for (const Change& change : changes) {
        std::optional<AudioEditorJoint> before;
        bool told = false;
        auto handle = platform::withObservationTracking([&] { before = AudioEditorJoint::make(*model); },
                                                        [&] { told = true; });
        change.apply(*model);
        EXPECT_TRUE(told) << change.name;
        const auto after = AudioEditorJoint::make(*model);
        ASSERT_TRUE(before && after);
        EXPECT_NE(before->generation, after->generation) << change.name;
    }
}

} // namespace
} // namespace zorv
