/*
 * Loads the editor's settings from the user defaults into observable fields and writes changes
 * back under the same keys. Loading tolerates missing, mistyped and out-of-range entries by using
 * a default or the nearest bound. Most fields are written by effects that installSettingEffects
 * attaches, while gain, normalize level and mono source wait for their own store methods. Since
 * readSettings assigns the same fields, running it with the effects in place would write values
 * back and could detect slices anew.
 */
#include "editor/AudioEditorModel.h"

#include "platform/text/CaseFromRawValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace zorv {

namespace {

namespace key {
// These names are the stored format: after a rename, the value a user saved earlier is no longer
// found and the default applies. Reading and writing must use the same constant.
constexpr std::string_view monoSource = "audio_editor_mono_source";
constexpr std::string_view gainDb = "audio_editor_gain_db";
constexpr std::string_view normalizeDb = "audio_editor_normalize_db";
constexpr std::string_view sliceMode = "audio_editor_slice_mode";
constexpr std::string_view sliceDivisions = "audio_editor_slice_divisions";
constexpr std::string_view sliceThresholdDb = "audio_editor_slice_threshold_db";
constexpr std::string_view sliceMinSilenceMs = "audio_editor_slice_min_silence_ms";
constexpr std::string_view sliceSensitivity = "audio_editor_slice_sensitivity";
constexpr std::string_view slicePreRollMs = "audio_editor_slice_pre_roll_ms";
constexpr std::string_view sliceTailDb = "audio_editor_slice_tail_db";
constexpr std::string_view sliceLengthPercent = "audio_editor_slice_length_percent";
constexpr std::string_view sliceFadeIn = "audio_editor_slice_fade_in_samples";
constexpr std::string_view sliceFadeOut = "audio_editor_slice_fade_out_samples";
constexpr std::string_view loopXfadeEqualPower = "audio_editor_loop_xfade_equal_power";
constexpr std::string_view loopZeroCrossing = "audio_editor_loop_zero_crossing";
constexpr std::string_view spectralBrush = "audio_editor_spectral_brush";
constexpr std::string_view spectralSize = "audio_editor_spectral_size";
constexpr std::string_view spectralIntensity = "audio_editor_spectral_intensity";
constexpr std::string_view loop = "audio_editor_loop";
} // namespace key

// An optional sign, then one or more ASCII digits and nothing else, within
// the 64-bit range.
std::optional<int64_t> parseStrictInteger(std::string_view text)
{
    std::string_view digits = text;
    bool negative = false;
    // The sign is taken off first because std::from_chars accepts a minus but no plus. A second
    // sign, as in "+-5", then fails the digit check, as does a sign on its own.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Parse with the sign attached so that the most negative value fits.
    const std::string signedText = (negative ? "-" : "") + std::string(digits);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    // A number too large for 64 bits ends here with no value instead of being cut to the limit.
    // "+007" gives 7, while "9223372036854775808" gives nothing.
    if (error != std::errc() || end != signedText.data() + signedText.size())
        return std::nullopt;
    return value;
}

// A stored number that is exactly a whole number within the 64-bit range.
std::optional<int64_t> wholeNumber(const platform::DefaultsValue& value)
{
    // Integers are taken as they are, without a detour through double, which would round large
    // ones.
    if (const int64_t* integer = value.get<int64_t>())
        return *integer;
    if (const double* real = value.get<double>()) {
        // 2^63 itself is out of range; every double below it converts exactly.
        constexpr double limit = 9223372036854775808.0;
        // The range is tested before the cast because converting a double that does not fit is
        // undefined. The lower limit is included, as -2^63 is itself a valid value. So 50.0 reads
        // as 50, and 2.5 gives nothing.
        if (std::isfinite(*real) && std::trunc(*real) == *real && *real >= -limit && *real < limit)
            return static_cast<int64_t>(*real);
    }
    return std::nullopt;
}

template <class T>
T storedCase(const platform::UserDefaults& defaults, std::string_view name, T fallback)
{
    // Text that matches no case gives the fallback, so a value this build does not know does no
    // harm.
    return caseFromRawValue<T>(defaults.string(name).value_or("")).value_or(fallback);
}

} // namespace

double AudioEditorModel::storedDb(const platform::UserDefaults& defaults, std::string_view name, double fallback,
                                  double lower, double upper)
{
    const auto object = defaults.object(name);
    // Text is not accepted here, even if it spells a number, whereas storedInt does parse it.
    if (!object || !object->isNumber())
        return fallback;
    const double value = object->doubleValue();
    // Must come before the clamp: NaN compares false with both bounds and would pass through
    // unchanged. An infinite value also gives the fallback, not a bound.
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, lower, upper);
}

// Whole numbers and strict integer text are clamped, and whatever else is stored gives the
// fallback. With fallback -30 and range -60 to 0, a stored -75 reads as -60, the text "-45" as
// -45, and 2.5 as -30.
int64_t AudioEditorModel::storedInt(const platform::UserDefaults& defaults, std::string_view name, int64_t fallback,
                                    int64_t lower, int64_t upper)
{
    const auto object = defaults.object(name);
    if (!object)
        return fallback;
    if (const auto whole = wholeNumber(*object))
        return std::clamp(*whole, lower, upper);
    // Another number reads as its text ("2.5"), which never parses; only a
    // stored text can still give a value.
    const auto text = object->get<std::string>();
    if (!text)
        return fallback;
    const auto parsed = parseStrictInteger(*text);
    // The fallback itself is not clamped, so callers must pass one inside the range.
    return parsed ? std::clamp(*parsed, lower, upper) : fallback;
}

int64_t AudioEditorModel::storedDivisions(const platform::UserDefaults& defaults)
{
    const int64_t stored = defaults.integer(key::sliceDivisions);
    const auto& choices = AudioEditorSlicer::divisionChoices;
    // Only an exact choice is kept; another number becomes 16 rather than the nearest choice.
    return std::find(choices.begin(), choices.end(), stored) != choices.end() ? stored : 16;
}

void AudioEditorModel::readSettings()
{
    const platform::UserDefaults& d = defaults_;
    monoSource.set(storedCase<AudioEditorMonoSource>(d, key::monoSource, AudioEditorMonoSource::mix));
    // The numbers are fallback, lower and upper bound, in that order, here and in the calls below.
    // A stored gain of 30 therefore loads as 24.
    gainDb.set(storedDb(d, key::gainDb, 0, -24, 24));
    normalizeDb.set(storedDb(d, key::normalizeDb, 0, -24, 0));
    sliceMode.set(storedCase<AudioEditorSlicer::Mode>(d, key::sliceMode, AudioEditorSlicer::Mode::transients));
    sliceDivisions.set(storedDivisions(d));
    sliceThresholdDb.set(storedInt(d, key::sliceThresholdDb, -30, -60, 0));
    sliceMinSilenceMs.set(storedInt(d, key::sliceMinSilenceMs, 50, 10, 5000));
    sliceSensitivity.set(storedInt(d, key::sliceSensitivity, 50, 0, 100));
    sliceTransientPreRollMs.set(storedInt(d, key::slicePreRollMs, 5, 0, 100));
    sliceTailDb.set(storedInt(d, key::sliceTailDb, -50, -120, -6));
    sliceTransientLengthPercent.set(storedInt(d, key::sliceLengthPercent, 100, 0, 500));
    sliceFadeInSamples.set(storedInt(d, key::sliceFadeIn, 0, 0, 500));
    sliceFadeOutSamples.set(storedInt(d, key::sliceFadeOut, 0, 0, 500));
    loopCrossfadeEqualPower.set(d.boolean(key::loopXfadeEqualPower));
    loopZeroCrossing.set(d.boolean(key::loopZeroCrossing));
    // Only this exact word selects accentuate; a missing entry or any other text means attenuate.
    spectralBrush.set(d.string(key::spectralBrush) == "accentuate" ? AudioEditorSpectral::Brush::accentuate
                                                                    : AudioEditorSpectral::Brush::attenuate);
    spectralBrushSize.set(storedInt(d, key::spectralSize, 40, 4, 400));
    spectralIntensity.set(storedInt(d, key::spectralIntensity, 50, 0, 100));
    loopEnabled.set(d.boolean(key::loop));
}

void AudioEditorModel::writeSetting(std::string_view name, platform::DefaultsValue value)
{
    // The shared way out for the settings written below, from effects and store methods alike.
    defaults_.set(name, std::move(value));
}

// The effects that write settings. The slicer's detection settings store and
// re-detect only on a real change, so re-choosing the current value keeps
// hand-edited slices; the others store on every assignment.
void AudioEditorModel::installSettingEffects()
{
    using platform::everyAssignment;
    // The returned closure keeps the name as a view and the field by reference. That works because
    // the keys are constants that live for the whole program and the fields are members of this
    // model; a temporary string passed as name would dangle.
    auto storeInt = [this](std::string_view name, platform::Observable<int64_t>& field) {
        return [this, name, &field] { writeSetting(name, field.peek()); };
    };
    auto storeIntAndDetect = [this, storeInt](std::string_view name, platform::Observable<int64_t>& field) {
        // The new value is stored first, then the slices are detected again with it, which
        // replaces the present ones.
        field.setEffect(platform::whenChanged([this, store = storeInt(name, field)] {
            store();
            detectSlices();
        }));
    };
    sliceMode.setEffect(platform::whenChanged([this] {
        // Stored as the case's raw text, the form storedCase looks up when loading.
        writeSetting(key::sliceMode, sliceMode.peek().rawValue());
        detectSlices();
    }));
    storeIntAndDetect(key::sliceDivisions, sliceDivisions);
    storeIntAndDetect(key::sliceThresholdDb, sliceThresholdDb);
    storeIntAndDetect(key::sliceMinSilenceMs, sliceMinSilenceMs);
    storeIntAndDetect(key::sliceSensitivity, sliceSensitivity);
    storeIntAndDetect(key::slicePreRollMs, sliceTransientPreRollMs);
    storeIntAndDetect(key::sliceTailDb, sliceTailDb);
    storeIntAndDetect(key::sliceLengthPercent, sliceTransientLengthPercent);
    // The fades are only stored; changing them leaves the slices as they are.
    sliceFadeInSamples.setEffect(everyAssignment(storeInt(key::sliceFadeIn, sliceFadeInSamples)));
    sliceFadeOutSamples.setEffect(everyAssignment(storeInt(key::sliceFadeOut, sliceFadeOutSamples)));
    spectralBrushSize.setEffect(everyAssignment(storeInt(key::spectralSize, spectralBrushSize)));
    spectralIntensity.setEffect(everyAssignment(storeInt(key::spectralIntensity, spectralIntensity)));
    // The curve belongs to how the loop sounds, so the loop callback runs although no loop point
    // has moved.
    loopCrossfadeEqualPower.setEffect(everyAssignment([this] {
        writeSetting(key::loopXfadeEqualPower, loopCrossfadeEqualPower.peek());
        if (onLoopPointsChanged)
            onLoopPointsChanged();
    }));
    loopZeroCrossing.setEffect(everyAssignment([this] { writeSetting(key::loopZeroCrossing, loopZeroCrossing.peek()); }));
    loopEnabled.setEffect(everyAssignment([this] { writeSetting(key::loop, loopEnabled.peek()); }));
    // For the brush to survive a restart, rawValue has to give the very word that readSettings
    // compares with.
    spectralBrush.setEffect(
        everyAssignment([this] { writeSetting(key::spectralBrush, AudioEditorSpectral::rawValue(spectralBrush.peek())); }));
}

// installSettingEffects gives gainDb no effect, so a new gain is kept for the next session only
// once this is called.
void AudioEditorModel::storeGainDb()
{
    writeSetting(key::gainDb, gainDb.peek());
}

void AudioEditorModel::storeNormalizeDb()
{
    // Like the gain, written on request and not on each assignment.
    writeSetting(key::normalizeDb, normalizeDb.peek());
}

void AudioEditorModel::storeMonoSource()
{
    // Written as raw text to match storedCase in readSettings, and likewise only on request.
    writeSetting(key::monoSource, monoSource.peek().rawValue());
}

} // namespace zorv
