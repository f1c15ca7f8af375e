#include "editor/AudioEditorModel.h"

#include "audio/buffer/Decibel.h"
#include "dsp/ops/AudioEditorOps.h"
#include "dsp/stretch/AudioEditorOpsStretch.h"
#include "platform/system/Beep.h"
#include "platform/threads/LongWork.h"
#include "platform/text/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zorv {

namespace {

struct DbLimits {
    double lower;
    double upper;
};

constexpr DbLimits gainLimits{-24.0, 24.0};
constexpr DbLimits normalizeLimits{-24.0, 0.0};
constexpr int64_t minStretchPercent = 25;
constexpr int64_t maxStretchPercent = 400;

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

double roundToHundredths(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// The value field's text for a dB value: "0", or signed ("+3", "-1.5", "+0.25").
std::string dbText(double db)
{
    const double rounded = roundToHundredths(db);
    return rounded == 0.0 ? std::string("0") : platform::formatC("%+g", rounded);
}

// A finished dB text as a number: "," reads as ".", and the text must end in
// a digit. The range is not checked here.
std::optional<double> readDbText(std::string text)
{
    std::replace(text.begin(), text.end(), ',', '.');
    if (text.empty() || !isAsciiDigit(text.back()))
        return std::nullopt;
    return platform::parseDouble(text);
}

// The text without its last character (a whole UTF-8 sequence, should a
// field have put one there).
std::string droppingLastCharacter(std::string text)
{
    while (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((last & 0xC0) != 0x80)
            break;
    }
    return text;
}

// Splits at the first `separator` into one or two pieces, keeping empty ones.
void splitOnce(std::string_view text, char separator, std::vector<std::string_view>& out)
{
    const auto at = text.find(separator);
    if (at == std::string_view::npos) {
        out.push_back(text);
        return;
    }
    out.push_back(text.substr(0, at));
    out.push_back(text.substr(at + 1));
}

} // namespace

bool AudioEditorModel::isValidDbText(std::string_view text, double lower, double upper)
{
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-'))
        body.remove_prefix(1);

    std::vector<std::string_view> halves;
    splitOnce(body, '.', halves);
    std::vector<std::string_view> pieces;
    for (std::string_view half : halves)
        splitOnce(half, ',', pieces);
    // A second separator of the other kind makes a third piece; a second one
    // of the same kind stays inside a piece and fails the digit test.
    if (pieces.size() >= 3)
        return false;
    for (std::string_view piece : pieces) {
        // Byte counts equal character counts here: any byte that is not an
        // ASCII digit fails anyway.
        if (piece.size() > 2 || !std::all_of(piece.begin(), piece.end(), isAsciiDigit))
            return false;
    }

    // Entries in progress (empty, a lone sign, a trailing separator) pass.
    const auto value = readDbText(std::string(text));
    if (!value)
        return true;
    return *value >= lower && *value <= upper;
}

void AudioEditorModel::openGainDialog()
{
    if (!activeRange())
        return;
    dialogText.set(dbText(gainDb.get()));
    dialogTypedAhead.set(false);
    dialog.set(Dialog::gain);
}

void AudioEditorModel::openNormalizeDialog()
{
    if (!activeRange())
        return;
    dialogText.set(dbText(normalizeDb.get()));
    dialogTypedAhead.set(false);
    dialog.set(Dialog::normalize);
}

void AudioEditorModel::openMonoDialog()
{
    if (canConvertToMono())
        dialog.set(Dialog::mono);
}

void AudioEditorModel::openStretchDialog()
{
    if (!activeRange())
        return;
    stretchTimePercent.set(100);
    stretchSemitones.set(0);
    stretchCents.set(0);
    dialog.set(Dialog::timeStretch);
}

void AudioEditorModel::typeAhead(std::string_view typed, bool deleteLast)
{
    const auto open = dialog.get();
    if (open != Dialog::gain && open != Dialog::normalize)
        return;
    const DbLimits limits = open == Dialog::gain ? gainLimits : normalizeLimits;
    // The first key after opening replaces the preset value.
    std::string candidate = dialogTypedAhead.get() ? dialogText.get() : std::string();
    if (deleteLast)
        candidate = droppingLastCharacter(std::move(candidate));
    else
        candidate.append(typed);
    if (!isValidDbText(candidate, limits.lower, limits.upper)) {
        platform::beep();
        return;
    }
    dialogText.set(std::move(candidate));
    dialogTypedAhead.set(true);
}

void AudioEditorModel::nudgeDialog(int64_t step)
{
    const auto open = dialog.get();
    if (!open)
        return;
    switch (*open) {
    case Dialog::gain:
    case Dialog::normalize: {
        const bool gain = *open == Dialog::gain;
        const DbLimits limits = gain ? gainLimits : normalizeLimits;
        const double current = readDbText(dialogText.get()).value_or(gain ? gainDb.get() : normalizeDb.get());
        const double stepped = std::clamp(current + static_cast<double>(step), limits.lower, limits.upper);
        dialogText.set(dbText(stepped));
        break;
    }
    case Dialog::mono: {
        const auto order = AudioEditorMonoSource::allCases();
        const auto at = std::find(order.begin(), order.end(), monoSource.get()) - order.begin();
        const auto moved = std::clamp<std::ptrdiff_t>(at + (step > 0) - (step < 0), 0,
                                                      static_cast<std::ptrdiff_t>(order.size()) - 1);
        monoSource.set(order[static_cast<std::size_t>(moved)]);
        break;
    }
    case Dialog::timeStretch: {
        // The step is held to the range's width first so the sum cannot overflow.
        const int64_t span = maxStretchPercent - minStretchPercent;
        const int64_t moved = stretchTimePercent.get() + std::clamp(step, -span, span);
        stretchTimePercent.set(std::clamp(moved, minStretchPercent, maxStretchPercent));
        break;
    }
    }
}

void AudioEditorModel::confirmDialog()
{
    const auto open = dialog.get();
    if (!open)
        return;
    const auto range = activeRange();
    if (!range) {
        dialog.set(std::nullopt);
        return;
    }
    const AudioEditorBuffer& audio = buffer.get();
    switch (*open) {
    case Dialog::gain:
    case Dialog::normalize: {
        const bool gain = *open == Dialog::gain;
        const DbLimits limits = gain ? gainLimits : normalizeLimits;
        const auto value = readDbText(dialogText.get());
        if (!value || *value < limits.lower || *value > limits.upper) {
            platform::beep();
            return;
        }
        double factor = dbToGain(*value);
        if (gain) {
            gainDb.set(*value);
            storeGainDb();
        } else {
            normalizeDb.set(*value);
            storeNormalizeDb();
        }
        AudioEditorBuffer result = platform::longWork([audio, range = *range, factor, gain]() mutable {
            if (!gain) {
                const float peak = AudioEditorOps::peak(audio, range);
                // A silent range stays as it is, and is still committed.
                factor = peak > 0.0f ? factor / static_cast<double>(peak) : 1.0;
            }
            // A factor of exactly 1 returns the audio itself: unchanged, still one edit.
            return AudioEditorOps::scaled(audio, range, factor);
        });
        commit(std::move(result), cursorFrame.get(), selection.get(), AudioEditorLengthChange::none());
        break;
    }
    case Dialog::mono:
        storeMonoSource();
        commit(platform::longWork([audio, source = monoSource.get()] { return AudioEditorOps::mono(audio, source); }),
               cursorFrame.get(), selection.get(), AudioEditorLengthChange::none());
        break;
    case Dialog::timeStretch: {
        const AudioEditorBuffer stretched = platform::longWork(
            [audio, range = *range, s950 = stretchMode.get() == StretchMode::s950, percent = stretchTimePercent.get(),
             cycle = stretchCycle.get(), semitones = stretchSemitones.get(), cents = stretchCents.get()] {
                return s950 ? AudioEditorOps::timeStretched(audio, range, percent, cycle, semitones, cents)
                            : AudioEditorOps::cleanStretched(audio, range, percent, semitones, cents);
            });
        const int64_t newLength = stretched.frameCount() - (audio.frameCount() - range->count());
        const int64_t end = range->lower + newLength;
        const auto newSelection = selection.get() ? std::optional(FrameRange{range->lower, end}) : std::nullopt;
        commit(stretched, end, newSelection, AudioEditorLengthChange::stretched(*range, newLength));
        break;
    }
    }
    dialog.set(std::nullopt);
}

void AudioEditorModel::autoStretchCycle()
{
    if (const auto range = activeRange())
        stretchCycle.set(AudioEditorOps::autoCycle(buffer.get(), *range));
}

} // namespace zorv
