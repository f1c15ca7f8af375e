/*
 * Changes the length and pitch of a whole audio file in two stages. The words are first checked
 * and bound into an edit, so a wrong word ends the run with status 2 before IN is read. The edit
 * then replaces the buffer in the loaded contents and moves the stored positions to fit, and the
 * result is written to OUT.
 */
#include "StretchCommand.h"

#include "ApplyCommand.h"
#include "ContentsFiles.h"
#include "audio/file/ContentsWriter.h"
#include "dsp/stretch/AudioEditorOpsStretch.h"
#include "platform/text/NumberFormat.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace zorv::tool {

namespace {

struct StretchUsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Parses text and accepts both bounds: for 25 to 400, "400" passes while "401" throws, as does
// text that is no number.
int64_t wholeNumber(std::string_view text, const char* what, int64_t lowest, int64_t highest)
{
    const std::optional<int64_t> value = platform::parseInt64(text);
    if (!value || *value < lowest || *value > highest)
        throw StretchUsageError(platform::formatC("%s from %lld to %lld was expected, not \"%.*s\"", what,
                                                  static_cast<long long>(lowest), static_cast<long long>(highest),
                                                  static_cast<int>(text.size()), text.data()));
    return *value;
}

// Needs at least four words, which runStretch ensures by counting first.
ContentsEdit stretchEdit(std::span<const std::string_view> words)
{
    const int64_t time = wholeNumber(words[0], "a time percent", 25, 400);
    const int64_t semitones = wholeNumber(words[1], "semitones", -12, 12);
    const int64_t cents = wholeNumber(words[2], "cents", -100, 100);
    const std::string_view mode = words[3];
    if (mode != "clean" && mode != "s950")
        throw StretchUsageError("the mode is clean or s950");
    const bool clean = mode == "clean";
    // Captures by value because the edit runs after these locals are gone.
    return [=](AudioFileContents& c) {
        const FrameRange whole{0, c.buffer.frameCount()};
        const int64_t oldFrames = whole.upper;
        if (clean) {
            c.buffer = AudioEditorOps::cleanStretched(c.buffer, whole, time, semitones, cents);
        } else {
            const int64_t cycle = AudioEditorOps::autoCycle(c.buffer, whole);
            c.buffer = AudioEditorOps::timeStretched(c.buffer, whole, time, cycle, semitones, cents);
        }
        // Must follow the stretch: it needs the old length alongside the new buffer.
        rescalePositions(c, oldFrames);
    };
}

} // namespace

std::string stretchUsage()
{
    return "       zorv-codec stretch TIME SEMITONES CENTS clean|s950 IN OUT\n";
}

int runStretch(std::span<const std::string_view> words)
{
    ContentsEdit edit;
    try {
        if (words.size() != 6)
            throw StretchUsageError("TIME, SEMITONES, CENTS, MODE, IN and OUT were expected");
        edit = stretchEdit(words.first(4));
    } catch (const StretchUsageError& error) {
        // Other exceptions pass through to main, which reports them with status 1.
        std::fprintf(stderr, "zorv-codec stretch: %s\n%s", error.what(), stretchUsage().c_str());
        return 2;
    }
    AudioFileContents contents = readContentsFile(words[4]);
    edit(contents);
    ContentsWriter::write(contents, words[5]);
    return 0;
}

} // namespace zorv::tool
