/*
 * Checks the words of a slice command completely before opening the audio file, then prints the
 * slices as a JSON array on standard output. Parsing yields a function that has captured its
 * checked parameters, and calling it with the file's buffer produces the slices. Faults in the
 * words travel as an exception that runSlice turns into a message and exit code 2, while a failure
 * to read the file passes on to the caller.
 */
#include "SliceCommand.h"

#include "ContentsFiles.h"
#include "audio/buffer/AudioEditorPeaks.h"
#include "dsp/slicer/AudioEditorSlicer.h"
#include "platform/text/NumberFormat.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>

namespace zorv::tool {

namespace {

// A type of its own lets runSlice catch just the faults in the words and no other
// std::invalid_argument.
struct SliceUsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

using Slicing = std::function<std::vector<FrameRange>(const AudioEditorBuffer&)>;

// Both bounds are inclusive. The message passes lengths with "%.*s" because a string_view need not
// end in a null character.
int64_t wholeNumber(std::string_view name, std::string_view text, int64_t lowest, int64_t highest)
{
    const std::optional<int64_t> value = platform::parseInt64(text);
    if (!value || *value < lowest || *value > highest)
        throw SliceUsageError(platform::formatC("%.*s: a whole number from %lld to %lld was expected, not \"%.*s\"",
                                                static_cast<int>(name.size()), name.data(),
                                                static_cast<long long>(lowest), static_cast<long long>(highest),
                                                static_cast<int>(text.size()), text.data()));
    return *value;
}

double number(std::string_view name, std::string_view text, double lowest, double highest)
{
    const std::optional<double> value = platform::parseDouble(text);
    // Written as a negated "inside the range" test because comparisons with NaN are false: a NaN
    // is refused here, whereas "below lowest or above highest" would let it through.
    if (!value || !(*value >= lowest && *value <= highest))
        throw SliceUsageError(platform::formatC("%.*s: a number from %g to %g was expected, not \"%.*s\"",
                                                static_cast<int>(name.size()), name.data(), lowest, highest,
                                                static_cast<int>(text.size()), text.data()));
    return *value;
}

// `count` leaves IN out, since runSlice has already taken it off. The callers index their
// parameters only after this check has passed.
void expectCount(std::span<const std::string_view> params, std::size_t count, const char* names)
{
    if (params.size() != count)
        throw SliceUsageError(platform::formatC("%s and IN were expected", names));
}

Slicing transientsSlicing(std::span<const std::string_view> p)
{
    expectCount(p, 4, "SENSITIVITY, PRE-ROLL-MS, TAIL-DB, LENGTH-PERCENT");
    const int64_t sensitivity = wholeNumber("SENSITIVITY", p[0], 0, 100);
    const int64_t preRoll = wholeNumber("PRE-ROLL-MS", p[1], 0, 1000);
    const int64_t tail = wholeNumber("TAIL-DB", p[2], -96, 0);
    const int64_t percent = wholeNumber("LENGTH-PERCENT", p[3], 0, 100);
    // Captures by value, because the span and these locals are gone by the time runSlice calls the
    // function. The energy is computed inside, as no buffer exists while the words are parsed.
    return [=](const AudioEditorBuffer& b) {
        return AudioEditorSlicer::transients(b, AudioEditorSlicer::Energy(b), sensitivity, preRoll, tail, percent);
    };
}

Slicing stripSilenceSlicing(std::span<const std::string_view> p)
{
    expectCount(p, 2, "THRESHOLD-DB, MIN-SILENCE-MS");
    // The threshold may be a fraction such as -48.5, while the silence length below has to be
    // whole milliseconds.
    const double threshold = number("THRESHOLD-DB", p[0], -120.0, 0.0);
    const int64_t minSilence = wholeNumber("MIN-SILENCE-MS", p[1], 0, 60000);
    return [=](const AudioEditorBuffer& b) {
        return AudioEditorSlicer::detect(b, AudioEditorPeaks(b), threshold, minSilence);
    };
}

Slicing gridSlicing(std::span<const std::string_view> p)
{
    expectCount(p, 3, "PARTS, OFFSET-FRAMES, LENGTH-PERCENT");
    // Far beyond the editor's 64, and a bound on what a typing error can ask for.
    const int64_t parts = wholeNumber("PARTS", p[0], 1, 1'000'000);
    // The limits span the whole int64_t range, so only text that does not parse is refused, and
    // negative offsets are allowed.
    const int64_t offset =
        wholeNumber("OFFSET-FRAMES", p[1], std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    const int64_t percent = wholeNumber("LENGTH-PERCENT", p[2], 0, 100);
    return [=](const AudioEditorBuffer& b) { return AudioEditorSlicer::grid(b.frameCount(), parts, offset, percent); };
}

// The slicing the words before IN name.
Slicing parseSlicing(std::span<const std::string_view> words)
{
    if (words.empty())
        throw SliceUsageError("MODE was expected");
    const std::optional<AudioEditorSlicer::Mode> mode = AudioEditorSlicer::Mode::fromRaw(words[0]);
    if (!mode)
        throw SliceUsageError("the mode is transients, stripSilence or grid");
    const std::span<const std::string_view> params = words.subspan(1);
    switch (*mode) {
    case AudioEditorSlicer::Mode::transients:
        return transientsSlicing(params);
    case AudioEditorSlicer::Mode::stripSilence:
        return stripSilenceSlicing(params);
    case AudioEditorSlicer::Mode::grid:
        return gridSlicing(params);
    }
    // Each case above returns, so this is reached only by a mode that has no case. It keeps
    // control from running off the end without a value.
    throw SliceUsageError("the mode is transients, stripSilence or grid");
}

} // namespace

std::string sliceUsage()
{
    return "       zorv-codec slice transients SENSITIVITY(0-100) PRE-ROLL-MS(0-1000) TAIL-DB(-96-0) "
           "LENGTH-PERCENT(0-100) IN\n"
           "       zorv-codec slice stripSilence THRESHOLD-DB(-120-0) MIN-SILENCE-MS(0-60000) IN\n"
           "       zorv-codec slice grid PARTS(1-1000000) OFFSET-FRAMES LENGTH-PERCENT(0-100) IN\n";
}

int runSlice(std::span<const std::string_view> words)
{
    Slicing slicing;
    try {
        // Two words are the least that leave a MODE and an IN, and words.back() further down
        // relies on this check.
        if (words.size() < 2)
            throw SliceUsageError("MODE, its parameters and IN were expected");
        // IN is cut off first: from "grid 8 0 100 a.wav", parseSlicing gets four words and
        // gridSlicing the three after the mode.
        slicing = parseSlicing(words.first(words.size() - 1));
    } catch (const SliceUsageError& error) {
        std::fprintf(stderr, "zorv-codec slice: %s\n%s", error.what(), sliceUsage().c_str());
        return 2;
    }
    // Stands outside the try block, so an unreadable file is not reported as a usage error.
    const AudioFileContents contents = readContentsFile(words.back());
    std::string json = "[";
    for (const FrameRange& slice : slicing(contents.buffer)) {
        // A length above 1 means a slice has been written after the "[", so no comma precedes the
        // first one.
        if (json.size() > 1)
            json += ",";
        json += "{\"start\":" + std::to_string(slice.lower) + ",\"end\":" + std::to_string(slice.upper) + "}";
    }
    std::printf("%s]\n", json.c_str());
    return 0;
}

} // namespace zorv::tool
