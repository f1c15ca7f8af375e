/*
 * Checks how an audio editor model fills its settings from a key-value defaults store when it is
 * built, and how later assignments travel back to that store. Most tests put raw values under a
 * key first and only then ask the sandbox for a model, because the settings are read during
 * construction. The opposite direction sets properties on one model and looks at the store, or at
 * a second model built on it. The later tests cover what an assignment sets off besides storing:
 * slice detection, loop callbacks and the observers of a notice.
 */
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorv {
namespace {

using platform::DefaultsValue;

// These defaults are also the fallbacks in the tests below: a stored value that cannot be read
// comes out as the number listed here, such as 40 for the brush size or -30 for the slice
// threshold.
TEST(AudioEditorModelSettingsTest, EmptyStoreGivesTheDefaults)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    EXPECT_EQ(model->monoSource.peek(), AudioEditorMonoSource::mix);
    EXPECT_EQ(model->gainDb.peek(), 0.0);
    EXPECT_EQ(model->normalizeDb.peek(), 0.0);
    EXPECT_EQ(model->sliceMode.peek(), AudioEditorSlicer::Mode::transients);
    EXPECT_EQ(model->sliceDivisions.peek(), 16);
    EXPECT_EQ(model->sliceThresholdDb.peek(), -30);
    EXPECT_EQ(model->sliceMinSilenceMs.peek(), 50);
    EXPECT_EQ(model->sliceSensitivity.peek(), 50);
    EXPECT_EQ(model->sliceTransientPreRollMs.peek(), 5);
    EXPECT_EQ(model->sliceTailDb.peek(), -50);
    EXPECT_EQ(model->sliceTransientLengthPercent.peek(), 100);
    EXPECT_EQ(model->sliceFadeInSamples.peek(), 0);
    EXPECT_EQ(model->sliceFadeOutSamples.peek(), 0);
    EXPECT_FALSE(model->loopCrossfadeEqualPower.peek());
    EXPECT_FALSE(model->loopZeroCrossing.peek());
    EXPECT_EQ(model->spectralBrush.peek(), AudioEditorSpectral::Brush::attenuate);
    EXPECT_EQ(model->spectralBrushSize.peek(), 40);
    EXPECT_EQ(model->spectralIntensity.peek(), 50);
    EXPECT_FALSE(model->loopEnabled.peek());

    // A fresh model's own state.
    EXPECT_EQ(model->contentVersion.peek(), 0);
    // The first number handed out is 1, which differs from the 0 that untouched content carries.
    EXPECT_EQ(model->nextVersion(), 1);
    // Before any load there is already a well-formed buffer: no frames, but one channel and a
    // non-zero sample rate.
    EXPECT_EQ(model->buffer.peek().frameCount(), 0);
    EXPECT_EQ(model->buffer.peek().channels, 1);
    EXPECT_EQ(model->buffer.peek().sampleRate, 44100);
    EXPECT_EQ(model->zoom.peek(), 1.0);
    // The centre starts at a plain 0 and is not clamped during construction; clampCenter would
    // move it to 0.5 for an empty buffer.
    EXPECT_EQ(model->centerFrame.peek(), 0.0);
    // Creating a model writes nothing back.
    EXPECT_FALSE(sandbox.reread()->object("audio_editor_loop"));
}

// One raw stored value and the number the model must show for it. The key selects the defaults
// entry and also, in the loop below, the property that is read.
struct StoredCase {
    const char* key;
    DefaultsValue stored;
    int64_t expected;
};

// Reading and clamping are separate stages with different outcomes. A value that does not read as
// a whole number gives the setting's default, while one that reads but lies out of range moves to
// the nearest limit. For the brush size, " 120" does not read and gives 40, whereas 1000 reads and
// gives 400, and 2 gives 4. A text must be an integer from end to end, with an optional sign and
// no blanks or units around it.
TEST(AudioEditorModelSettingsTest, IntegerSettingsReadNumbersAndStrictTexts)
{
    // In the threshold rows "+7" reads as 7 and is clamped to 0, but "7dB" falls back to -30. The
    // smallest 64-bit integer still fits and is clamped to -60, while the text of nines overflows
    // and counts as unreadable. A double is accepted when it holds a whole number that fits, as
    // 120.0 does; 12.5 and 1e300 are not, and a boolean is no number here.
    const StoredCase cases[] = {
        {"audio_editor_spectral_size", DefaultsValue("120"), 120},
        {"audio_editor_spectral_size", DefaultsValue("+120"), 120},
        {"audio_editor_spectral_size", DefaultsValue(" 120"), 40},
        {"audio_editor_spectral_size", DefaultsValue("120px"), 40},
        {"audio_editor_spectral_size", DefaultsValue(1000), 400},
        {"audio_editor_spectral_size", DefaultsValue(2), 4},
        {"audio_editor_spectral_size", DefaultsValue(120.0), 120},
        {"audio_editor_spectral_size", DefaultsValue(true), 40},
        {"audio_editor_slice_threshold_db", DefaultsValue("-45"), -45},
        {"audio_editor_slice_threshold_db", DefaultsValue("+7"), 0},
        {"audio_editor_slice_threshold_db", DefaultsValue("7dB"), -30},
        {"audio_editor_slice_threshold_db", DefaultsValue(""), -30},
        {"audio_editor_slice_threshold_db", DefaultsValue("-"), -30},
        {"audio_editor_slice_threshold_db", DefaultsValue(12.5), -30},
        {"audio_editor_slice_threshold_db", DefaultsValue("99999999999999999999"), -30},
        {"audio_editor_slice_threshold_db", DefaultsValue("-9223372036854775808"), -60},
        {"audio_editor_slice_threshold_db", DefaultsValue(1e300), -30},
        {"audio_editor_slice_min_silence_ms", DefaultsValue(int64_t{1} << 40), 5000},
        {"audio_editor_slice_fade_out_samples", DefaultsValue(-3), 0},
    };
    for (const StoredCase& c : cases) {
        // A sandbox of its own for each row keeps the value stored for one key from reaching the
        // next row's model.
        test::ModelSandbox sandbox;
        sandbox.defaults().set(c.key, c.stored);
        auto model = sandbox.makeModel();
        // The last branch serves the threshold key and whatever key is not named before it, so a
        // row with a further key needs its own branch here.
        const int64_t read = std::string_view(c.key) == "audio_editor_spectral_size" ? model->spectralBrushSize.peek()
                             : std::string_view(c.key) == "audio_editor_slice_min_silence_ms"
                                 ? model->sliceMinSilenceMs.peek()
                             : std::string_view(c.key) == "audio_editor_slice_fade_out_samples"
                                 ? model->sliceFadeOutSamples.peek()
                                 : model->sliceThresholdDb.peek();
        EXPECT_EQ(read, c.expected) << c.key << " stored as " << c.stored.textValue().value_or("<other>");
    }
}

// The dB settings are stricter about the type than the integer settings: the text "3" is not read
// and gives the default 0, as do a boolean, infinity and NaN. Finite numbers are clamped, so a
// gain of 30 becomes 24, while -24 and -6.5 pass unchanged.
TEST(AudioEditorModelSettingsTest, DbSettingsReadOnlyFiniteNumbers)
{
    // A normalize level of 3 would give 0 through the clamp and through the default alike. The -30
    // row tells the two apart, since only a clamp leads to -24.
    const struct {
        const char* key;
        DefaultsValue stored;
        double expected;
    } cases[] = {
        {"audio_editor_gain_db", DefaultsValue(30.0), 24},
        {"audio_editor_gain_db", DefaultsValue(-24), -24},
        {"audio_editor_gain_db", DefaultsValue(-6.5), -6.5},
        {"audio_editor_gain_db", DefaultsValue(std::numeric_limits<double>::infinity()), 0},
        {"audio_editor_gain_db", DefaultsValue(std::nan("")), 0},
        {"audio_editor_gain_db", DefaultsValue("3"), 0},
        {"audio_editor_gain_db", DefaultsValue(true), 0},
        {"audio_editor_normalize_db", DefaultsValue(3), 0},
        {"audio_editor_normalize_db", DefaultsValue(-30.0), -24},
    };
    for (const auto& c : cases) {
        test::ModelSandbox sandbox;
        sandbox.defaults().set(c.key, c.stored);
        auto model = sandbox.makeModel();
        const double read =
            std::string_view(c.key) == "audio_editor_gain_db" ? model->gainDb.peek() : model->normalizeDb.peek();
        // Comparing doubles exactly works because each expected value, -6.5 included, has an exact
        // binary form.
        EXPECT_EQ(read, c.expected) << c.key;
    }
}

// Enumerated settings are stored as the name of the case and compared with capitals kept distinct,
// so "Grid" is not grid and the mode stays at transients. The divisions are checked against a
// fixed set of choices, and a number outside it gives the default instead of a neighbouring
// choice.
TEST(AudioEditorModelSettingsTest, CaseNamesMatchExactlyAndDivisionsAreChoicesOnly)
{
    test::ModelSandbox sandbox;
    sandbox.defaults().set("audio_editor_slice_mode", "Grid");
    sandbox.defaults().set("audio_editor_mono_source", "Left");
    sandbox.defaults().set("audio_editor_spectral_brush", "Accentuate");
    sandbox.defaults().set("audio_editor_slice_divisions", 20);
    auto model = sandbox.makeModel();
    EXPECT_EQ(model->sliceMode.peek(), AudioEditorSlicer::Mode::transients);
    EXPECT_EQ(model->monoSource.peek(), AudioEditorMonoSource::mix);
    EXPECT_EQ(model->spectralBrush.peek(), AudioEditorSpectral::Brush::attenuate);
    EXPECT_EQ(model->sliceDivisions.peek(), 16);

    // The 20 above could not tell a fallback from rounding to the nearest choice. Here 128 gives
    // 16 and not 64, and 0 gives 16 and not 2, which rules out clamping and rounding. Texts and
    // whole doubles are still converted before the choice is checked.
    const std::pair<DefaultsValue, int64_t> divisions[] = {
        {DefaultsValue(64), 64}, {DefaultsValue(0), 16}, {DefaultsValue(128), 16}, {DefaultsValue(12), 16},
        {DefaultsValue("8"), 8}, {DefaultsValue(2.0), 2},
    };
    for (const auto& [stored, expected] : divisions) {
        // storedDivisions reads straight from the store it is given, so the rows can share one
        // sandbox and need no model each.
        sandbox.defaults().set("audio_editor_slice_divisions", stored);
        EXPECT_EQ(AudioEditorModel::storedDivisions(sandbox.defaults()), expected);
    }

    // The names now match a case letter for letter, including the capital inside stripSilence. A
    // second model is built to read them.
    sandbox.defaults().set("audio_editor_slice_mode", "stripSilence");
    sandbox.defaults().set("audio_editor_mono_source", "left");
    sandbox.defaults().set("audio_editor_spectral_brush", "accentuate");
    auto second = sandbox.makeModel();
    EXPECT_EQ(second->sliceMode.peek(), AudioEditorSlicer::Mode::stripSilence);
    EXPECT_EQ(second->monoSource.peek(), AudioEditorMonoSource::left);
    EXPECT_EQ(second->spectralBrush.peek(), AudioEditorSpectral::Brush::accentuate);
}

// Each value assigned here differs from its default, so a setting that was not written, or not
// read back, shows up as a mismatch instead of passing by chance.
TEST(AudioEditorModelSettingsTest, ASecondModelReadsBackWhatTheFirstWrote)
{
    test::ModelSandbox sandbox;
    {
        auto model = sandbox.makeModel();
        model->sliceMode.set(AudioEditorSlicer::Mode::grid);
        model->sliceDivisions.set(32);
        model->sliceThresholdDb.set(-42);
        model->sliceMinSilenceMs.set(80);
        model->sliceSensitivity.set(70);
        model->sliceTransientPreRollMs.set(9);
        model->sliceTailDb.set(-60);
        model->sliceTransientLengthPercent.set(250);
        model->sliceFadeInSamples.set(10);
        model->sliceFadeOutSamples.set(20);
        model->loopCrossfadeEqualPower.set(true);
        model->loopZeroCrossing.set(true);
        model->spectralBrush.set(AudioEditorSpectral::Brush::accentuate);
        model->spectralBrushSize.set(1000); // stored as it is, clamped when read back
        model->spectralIntensity.set(75);
        model->toggleLoop();
        // Gain, normalize level and mono source are each followed by an explicit store call,
        // whereas for the settings above the assignment or the toggle does the writing itself.
        model->gainDb.set(-3.5);
        model->storeGainDb();
        model->normalizeDb.set(-1.0);
        model->storeNormalizeDb();
        model->monoSource.set(AudioEditorMonoSource::right);
        model->storeMonoSource();
        EXPECT_EQ(model->spectralBrushSize.peek(), 1000);
    }
    // The first model is gone by now, so what follows can come only from the store. The new model
    // is built on the reread store and declared after it, which means it is destroyed before the
    // store it was given.
    auto reread = sandbox.reread();
    EXPECT_EQ(reread->object("audio_editor_spectral_size"), DefaultsValue(1000));
    AudioEditorModel model(*reread);
    EXPECT_EQ(model.sliceMode.peek(), AudioEditorSlicer::Mode::grid);
    EXPECT_EQ(model.sliceDivisions.peek(), 32);
    EXPECT_EQ(model.sliceThresholdDb.peek(), -42);
    EXPECT_EQ(model.sliceMinSilenceMs.peek(), 80);
    EXPECT_EQ(model.sliceSensitivity.peek(), 70);
    EXPECT_EQ(model.sliceTransientPreRollMs.peek(), 9);
    EXPECT_EQ(model.sliceTailDb.peek(), -60);
    EXPECT_EQ(model.sliceTransientLengthPercent.peek(), 250);
    EXPECT_EQ(model.sliceFadeInSamples.peek(), 10);
    EXPECT_EQ(model.sliceFadeOutSamples.peek(), 20);
    EXPECT_TRUE(model.loopCrossfadeEqualPower.peek());
    EXPECT_TRUE(model.loopZeroCrossing.peek());
    EXPECT_EQ(model.spectralBrush.peek(), AudioEditorSpectral::Brush::accentuate);
    EXPECT_EQ(model.spectralBrushSize.peek(), 400);
    EXPECT_EQ(model.spectralIntensity.peek(), 75);
    EXPECT_TRUE(model.loopEnabled.peek());
    EXPECT_EQ(model.gainDb.peek(), -3.5);
    EXPECT_EQ(model.normalizeDb.peek(), -1.0);
    EXPECT_EQ(model.monoSource.peek(), AudioEditorMonoSource::right);
}

// Tells three kinds of slice setting apart. Mode and divisions store and re-detect when the value
// changes, the grid offset re-detects without storing, and the fades store without re-detecting.
// Planting a hand-made slice list exposes a detection, and removing a key beforehand exposes a
// write.
TEST(AudioEditorModelSettingsTest, SliceSettingsStoreAndRedetectOnlyOnChange)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    model->load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0);
    model->sliceMode.set(AudioEditorSlicer::Mode::grid);
    ASSERT_FALSE(model->slices.peek().empty()); // re-detected although slice mode is off

    // Hand-edited slices survive re-choosing the current value.
    const std::vector<FrameRange> edited = {{3, 7}};
    model->slices.set(edited);
    // Setting 16 over 16 would leave an existing entry looking the same either way. With the key
    // removed, a write would bring it back.
    sandbox.defaults().remove("audio_editor_slice_divisions");
    model->sliceDivisions.set(16);
    model->sliceMode.set(AudioEditorSlicer::Mode::grid);
    EXPECT_EQ(model->slices.peek(), edited);
    EXPECT_FALSE(sandbox.defaults().object("audio_editor_slice_divisions"));

    // A real change, from 16 to 4, replaces the edited list with one slice per division and writes
    // the key again.
    model->sliceDivisions.set(4);
    EXPECT_EQ(model->slices.peek().size(), 4u);
    EXPECT_EQ(sandbox.defaults().object("audio_editor_slice_divisions"), DefaultsValue(4));

    // The grid offset re-detects but is not stored.
    model->slices.set(edited);
    model->sliceGridOffset.set(10);
    EXPECT_NE(model->slices.peek(), edited);
    EXPECT_FALSE(sandbox.defaults().object("audio_editor_slice_grid_offset"));

    // Fades store on every assignment and re-detect nothing.
    model->slices.set(edited);
    sandbox.defaults().remove("audio_editor_slice_fade_in_samples");
    // 0 is the value already held, so the key coming back shows that the write does not depend on
    // a change.
    model->sliceFadeInSamples.set(0);
    EXPECT_EQ(sandbox.defaults().object("audio_editor_slice_fade_in_samples"), DefaultsValue(0));
    EXPECT_EQ(model->slices.peek(), edited);
}

// The crossfade shape reports even when it is assigned the value it holds, while the step reports
// only a change: 0 over 0 leaves the count at 1, and 7 raises it to 2.
TEST(AudioEditorModelSettingsTest, LoopShapeAndStepReportAsTheirEffectsSay)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    int loopReports = 0;
    model->onLoopPointsChanged = [&] { ++loopReports; };

    model->loopCrossfadeEqualPower.set(false); // the value it holds: still stored and reported
    EXPECT_EQ(loopReports, 1);
    EXPECT_EQ(sandbox.defaults().object("audio_editor_loop_xfade_equal_power"), DefaultsValue(false));

    model->loopCrossfadeStep.set(0);
    EXPECT_EQ(loopReports, 1);
    model->loopCrossfadeStep.set(7);
    EXPECT_EQ(loopReports, 2);

    // Loading resets the step to 0, which reports once; a load at step 0 reports nothing.
    model->load(test::rampBuffer(100), {}, std::nullopt, std::nullopt, 0);
    EXPECT_EQ(loopReports, 3);
    model->load(test::rampBuffer(100), {}, std::nullopt, std::nullopt, 0);
    EXPECT_EQ(loopReports, 3);

    std::vector<bool> looped;
    model->onLoopChanged = [&](bool on) { looped.push_back(on); };
    model->toggleLoop();
    model->toggleLoop();
    EXPECT_EQ(looped, (std::vector<bool>{true, false}));
    // After two toggles the entry holds a written false, unlike a fresh store, where the key is
    // absent.
    EXPECT_EQ(sandbox.reread()->object("audio_editor_loop"), DefaultsValue(false));
}

// A notice is compared by identity and not by its text. Setting the same notice again tells
// observers nothing, but a second one made with equal words counts as new, so a repeated message
// can be shown again.
TEST(AudioEditorModelSettingsTest, NoticesAreNewWithEveryIdentity)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    int told = 0;
    // The first function reads the property with get, which registers it for observation, and the
    // second runs on a change. The watch is armed anew after it has fired, and the handle is kept
    // in a variable meanwhile.
    auto watch = [&] {
        return platform::withObservationTracking([&] { (void)model->slicerNotice.get(); }, [&] { ++told; });
    };
    const auto notice = AudioEditorNotice::make("Saved 4 slices");
    auto handle = watch();
    model->slicerNotice.set(notice);
    EXPECT_EQ(told, 1);
    handle = watch();
    model->slicerNotice.set(notice);
    EXPECT_EQ(told, 1);
    model->slicerNotice.set(AudioEditorNotice::make("Saved 4 slices"));
    EXPECT_EQ(told, 2);
}

} // namespace
} // namespace zorv
