/*
 * Drives an EqModel through set, toggle and cycleDbRange and checks the stored values together
 * with the two ways of hearing about a change. RecordedModel collects what the settings callback
 * delivers, and ChangeCounter counts notifications from observation tracking. The model limits an
 * edit to its ranges before deciding whether anything changed, so an edit that ends at the present
 * values reaches neither listener.
 */
#include "dsp/eq/EqModel.h"

#include "platform/observation/Observation.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using namespace zorv;

namespace {

constexpr double quietNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A model with its settings callback recorded.
struct RecordedModel {
    EqModel model;
    std::vector<EqSettings> reported;

    RecordedModel()
    {
        // The callback holds this object's address, so a RecordedModel must stay where it was
        // built; a copied or moved one would still report into the first object's vector.
        model.onSettingsChanged = [this](const EqSettings& s) { reported.push_back(s); };
    }
};

// Counts how often observers of what `read` reads are told of a change,
// tracking again after each one as a view does.
struct ChangeCounter {
    std::function<void()> read;
    int changes = 0;
    platform::ObservationHandle handle;

    explicit ChangeCounter(std::function<void()> r) : read(std::move(r)) { track(); }
    void track()
    {
        // Registering again from inside the callback lets the counter see every later edit and not
        // just the first. The tests read the count straight after an edit, so they rely on the
        // callback having run by the time set returns.
        handle = platform::withObservationTracking(read, [this] {
            ++changes;
            track();
        });
    }
};

} // namespace

TEST(EqModel, StartsWithTheNeutralSettingsAndGraph)
{
    const EqModel model;
    EXPECT_EQ(model.settings(), EqSettings{});
    EXPECT_TRUE(model.isDefault());
    EXPECT_EQ(model.dbRange.peek(), 20);
    EXPECT_EQ(model.sampleRate.peek(), 48000);
    EXPECT_FALSE(model.activeNode.peek());
    EXPECT_EQ(model.analyzerRevision.peek(), 0);
    EXPECT_FALSE(model.analyzer().hasData(EqAnalyzer::Point::input));
}

TEST(EqModel, SetHoldsEveryValueToItsRange)
{
    struct Case {
        const char* what;
        std::function<void(EqSettings&)> edit;
        std::function<double(const EqSettings&)> read;
        double expected;
    };
    const auto bandFreq = [](const EqSettings& s) { return s.bands[2].freqHz; };
    const auto bandGain = [](const EqSettings& s) { return s.bands[1].gainDb; };
    const auto bandQ = [](const EqSettings& s) { return s.bands[3].q; };
    const auto lowCut = [](const EqSettings& s) { return s.lowCut.freqHz; };
    const auto highCut = [](const EqSettings& s) { return s.highCut.freqHz; };
    // Finite values go to the nearer end of the range, but NaN and infinities go to a fixed
    // fallback: an output gain of -inf becomes 0, not -12, and an infinite Q becomes 0.707, not
    // 10. For the high cut the fallback is 1000 Hz, which is not its default of 16000.
    const Case cases[] = {
        {"band freq 10", [](EqSettings& s) { s.bands[2].freqHz = 10; }, bandFreq, 20},
        {"band freq 30000", [](EqSettings& s) { s.bands[2].freqHz = 30000; }, bandFreq, 20000},
        {"band freq NaN", [](EqSettings& s) { s.bands[2].freqHz = quietNaN; }, bandFreq, 1000},
        {"output gain 15", [](EqSettings& s) { s.gainDb = 15; }, [](const EqSettings& s) { return s.gainDb; }, 12},
        {"output gain -inf", [](EqSettings& s) { s.gainDb = -inf; }, [](const EqSettings& s) { return s.gainDb; }, 0},
        {"band gain -25", [](EqSettings& s) { s.bands[1].gainDb = -25; }, bandGain, -20},
        {"band gain NaN", [](EqSettings& s) { s.bands[1].gainDb = quietNaN; }, bandGain, 0},
        {"q 0", [](EqSettings& s) { s.bands[3].q = 0; }, bandQ, 0.1},
        {"q 50", [](EqSettings& s) { s.bands[3].q = 50; }, bandQ, 10},
        {"q inf", [](EqSettings& s) { s.bands[3].q = inf; }, bandQ, 0.707},
        {"low cut 5", [](EqSettings& s) { s.lowCut.freqHz = 5; }, lowCut, 20},
        {"high cut NaN", [](EqSettings& s) { s.highCut.freqHz = quietNaN; }, highCut, 1000},
    };
    for (const Case& c : cases) {
        RecordedModel m;
        EqSettings edited;
        // The switch also makes each row a real change. A band gain of NaN, for one, falls back to
        // the default 0, and without the switch that row would report nothing.
        edited.bands[0].on = true; // switches pass through untouched
        c.edit(edited);
        m.model.set(edited);
        EXPECT_EQ(c.read(m.model.settings()), c.expected) << c.what;
        EXPECT_TRUE(m.model.settings().bands[0].on) << c.what;
        // Has to be an ASSERT, since the next line indexes the first report.
        ASSERT_EQ(m.reported.size(), 1u) << c.what;
        EXPECT_EQ(m.reported[0], m.model.settings()) << c.what;
    }
}

TEST(EqModel, AnEditThatChangesNothingTellsNobody)
{
    RecordedModel m;
    ChangeCounter observer([&] { (void)m.model.settings(); });
    EqSettings louder;
    louder.gainDb = 6;
    m.model.set(louder);
    m.model.set(louder);
    EXPECT_EQ(m.reported.size(), 1u);
    EXPECT_EQ(observer.changes, 1);

    // A knob dragged past its end clamps to the value already there.
    louder.gainDb = 40;
    m.model.set(louder);
    louder.gainDb = 50;
    // The 40 above moved the gain from 6 to 12 and was reported; 50 clamps to 12 again, so both
    // counts stay at 2.
    m.model.set(louder);
    EXPECT_EQ(m.reported.size(), 2u);
    EXPECT_EQ(observer.changes, 2);
    EXPECT_EQ(m.model.settings().gainDb, 12);

    // Setting the initial settings again is no change either.
    RecordedModel fresh;
    fresh.model.set(EqSettings{});
    EXPECT_TRUE(fresh.reported.empty());
}

TEST(EqModel, ToggleFlipsTheNodesSwitch)
{
    RecordedModel m;
    // The output gain has no switch, so toggling its node is not an edit and reports nothing.
    m.model.toggle(EqKnobID::outputGainNode);
    EXPECT_TRUE(m.reported.empty());

    m.model.toggle(EqKnobID::lowCutNode);
    ASSERT_EQ(m.reported.size(), 1u);
    EXPECT_TRUE(m.model.settings().lowCut.on);
    m.model.toggle(EqKnobID::highCutNode);
    EXPECT_TRUE(m.model.settings().highCut.on);
    m.model.toggle(2);
    EXPECT_TRUE(m.model.settings().bands[2].on);
    m.model.toggle(EqKnobID::lowCutNode);
    EXPECT_FALSE(m.model.settings().lowCut.on);
    EXPECT_EQ(m.reported.size(), 4u);

    // A band the settings do not hold changes nothing.
    m.model.toggle(4);
    m.model.toggle(-4);
    EXPECT_EQ(m.reported.size(), 4u);
}

TEST(EqModel, IsDefaultComparesEveryFieldOfEveryBand)
{
    EqModel model;
    // A band switched on at 0 dB leaves the sound alone but still counts as a departure from the
    // defaults, because the fields are compared and not their effect.
    model.toggle(1);
    EXPECT_EQ(model.settings().bands[1].gainDb, 0);
    EXPECT_FALSE(model.isDefault());
    model.toggle(1);
    EXPECT_TRUE(model.isDefault());

    EqSettings moved;
    moved.lowCut.freqHz = 31;
    model.set(moved);
    EXPECT_FALSE(model.isDefault());
    moved = EqSettings{};
    // Only 0.001 away from this band's default Q of 0.707, and on a band that is off: the
    // comparison has no tolerance and does not skip inactive bands.
    moved.bands[3].q = 0.708;
    model.set(moved);
    EXPECT_FALSE(model.isDefault());
}

TEST(EqModel, CycleDbRangeStepsThroughTheRanges)
{
    EqModel model;
    std::vector<double> seen;
    // Starting from 20, four steps visit every range and wrap from 30 to 6; the fifth shows that
    // the cycle repeats.
    for (int i = 0; i < 5; ++i) {
        model.cycleDbRange();
        seen.push_back(model.dbRange.peek());
    }
    EXPECT_EQ(seen, (std::vector<double>{30, 6, 12, 20, 30}));

    // A value that is not one of the four ranges still leads back into the cycle. The observer is
    // attached after this set, so it counts the step alone.
    model.dbRange.set(15);
    ChangeCounter observer([&] { (void)model.dbRange.get(); });
    model.cycleDbRange();
    EXPECT_EQ(model.dbRange.peek(), 20);
    EXPECT_EQ(observer.changes, 1);
}
