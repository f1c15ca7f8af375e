/*
 * Turns the words of an `apply` command into one edit and runs it on a file held in memory. Each
 * op has a maker that checks its argument at once and returns a lambda, which receives the
 * contents later. runApply therefore parses first, then reads, edits and writes, so a wrong word
 * is reported before a file is opened. The op table drives both the parser and the usage text. An
 * edit that changes the frame count must also move the positions, as the resample edit does.
 */
#include "ApplyCommand.h"

#include "EqSettingsJson.h"
#include "audio/codec/ByteOrder.h"
#include "audio/buffer/Decibel.h"
#include "audio/codec/Extended80.h"
#include "audio/file/ContentsReader.h"
#include "audio/file/ContentsWriter.h"
#include "dsp/ops/AudioEditorOps.h"
#include "dsp/eq/EqProcessor.h"
#include "platform/text/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace zorv::tool {

namespace {

using BufferOp = AudioEditorBuffer (*)(const AudioEditorBuffer&, FrameRange);

FrameRange wholeFile(const AudioEditorBuffer& buffer)
{
    return {0, buffer.frameCount()};
}

// A level in dB within the range the editor's dialog accepts.
double decibels(std::string_view text, double lowest, double highest)
{
    const std::optional<double> db = platform::parseDouble(text);
    // The range test is written as a negated "inside", so a NaN is rejected too, since its
    // comparisons are false.
    if (!db || !(*db >= lowest && *db <= highest))
        throw ApplyUsageError(platform::formatC("a level in dB from %g to %g was expected, not \"%.*s\"", lowest,
                                                highest, static_cast<int>(text.size()), text.data()));
    return *db;
}

ContentsEdit gainEdit(std::string_view argument)
{
    const double factor = dbToGain(decibels(argument, -24.0, 24.0));
    return [factor](AudioFileContents& c) {
        c.buffer = AudioEditorOps::scaled(c.buffer, wholeFile(c.buffer), factor);
    };
}

// The loudest sample is brought to the level; silence stays silent.
ContentsEdit normalizeEdit(std::string_view argument)
{
    const double gain = dbToGain(decibels(argument, -24.0, 0.0));
    return [gain](AudioFileContents& c) {
        const float peak = AudioEditorOps::peak(c.buffer, wholeFile(c.buffer));
        // Dividing by a zero peak would give no usable factor. Otherwise the target gain over the
        // peak is the factor: at 0 dB the gain is 1, so a peak of 0.5 scales by 2.
        if (peak > 0.0f)
            c.buffer = AudioEditorOps::scaled(c.buffer, wholeFile(c.buffer), gain / peak);
    };
}

// The op is a template argument, so each instance is a plain function that fits ApplyOp::make and
// its lambda needs no capture.
template <BufferOp op>
ContentsEdit wholeFileEdit(std::string_view)
{
    return [](AudioFileContents& c) { c.buffer = op(c.buffer, wholeFile(c.buffer)); };
}

ContentsEdit monoEdit(std::string_view argument)
{
    const std::optional<AudioEditorMonoSource> source = AudioEditorMonoSource::fromRaw(argument);
    if (!source)
        throw ApplyUsageError("the mono source is left, right or mix");
    return [source = *source](AudioFileContents& c) { c.buffer = AudioEditorOps::mono(c.buffer, source); };
}

ContentsEdit stereoEdit(std::string_view)
{
    return [](AudioFileContents& c) { c.buffer = AudioEditorOps::withChannels(c.buffer, 2); };
}

} // namespace

void rescalePositions(AudioFileContents& c, int64_t oldFrames)
{
    const int64_t frames = c.buffer.frameCount();
    // An empty source has no time scale, and dividing by its length must be avoided; the positions
    // stay as they are.
    if (oldFrames <= 0)
        return;
    // Call this after the buffer is replaced, as the new length comes from it. Going from 44100 to
    // 48000 frames, position 22050 becomes 24000, and one at the old end lands on the new end.
    const double scale = static_cast<double>(frames) / static_cast<double>(oldFrames);
    for (int64_t& p : c.positions)
        p = std::clamp<int64_t>(std::llround(static_cast<double>(p) * scale), 0, frames);
}

namespace {

// The writers keep the rate stored in the format chunk (the editor never
// changes a file's rate), so a resampled file gets its new rate here:
// bytes 4 ... 7 of "fmt ", the extended float at byte 8 of "COMM".
void storeRate(AudioFileContents& c, int64_t rate)
{
    for (AudioFileChunk& chunk : c.chunks) {
        // A chunk too short to hold the rate field is left alone, so the store never runs past its
        // payload.
        if (chunk.id == "fmt " && chunk.data.size() >= 8)
            storeU32(chunk.data.data() + 4, static_cast<uint32_t>(rate), false);
        else if (chunk.id == "COMM" && chunk.data.size() >= 8 + Extended80::byteCount)
            Extended80::fromInteger(static_cast<uint64_t>(rate)).store(chunk.data.data() + 8);
    }
    c.format.sampleRate = static_cast<double>(rate);
}

// Up to a megahertz: beyond any PCM rate in use, and a bound on the memory a
// typing error can ask for.
constexpr int64_t kHighestRate = 1'000'000;

ContentsEdit resampleEdit(std::string_view argument)
{
    const std::optional<int64_t> rate = platform::parseInt64(argument);
    if (!rate || *rate < 1 || *rate > kHighestRate)
        throw ApplyUsageError(platform::formatC("a sample rate from 1 to %lld Hz was expected",
                                                static_cast<long long>(kHighestRate)));
    // The order matters: the old length is taken before the buffer is replaced, and the positions
    // are rescaled once the new length is known. The stored rate is the one the new buffer
    // reports.
    return [rate = *rate](AudioFileContents& c) {
        const int64_t oldFrames = c.buffer.frameCount();
        c.buffer = AudioEditorOps::withSampleRate(c.buffer, rate);
        storeRate(c, c.buffer.sampleRate);
        rescalePositions(c, oldFrames);
    };
}

// The equaliser as the editor applies it, over the whole file; the settings
// are the JSON object described by eqSettingsJsonUsage().
ContentsEdit eqEdit(std::string_view argument)
{
    EqSettings settings;
    try {
        settings = eqSettingsFromJson(argument);
    } catch (const std::invalid_argument& error) {
        // Rethrown as a usage error, so bad settings are reported like any other wrong word.
        throw ApplyUsageError(error.what());
    }
    return [settings](AudioFileContents& c) {
        // Taken before the call, because the buffer is moved from there and arguments have no
        // fixed order of evaluation.
        const FrameRange range = wholeFile(c.buffer);
        c.buffer = EqProcessor::applied(std::move(c.buffer), range, settings);
    };
}

// An empty second column means the op takes no argument; parseApplyOp derives the expected word
// count from it.
const ApplyOp kOps[] = {
    {"gain", "DB", gainEdit},
    {"normalize", "DB", normalizeEdit},
    {"fade-in", "", wholeFileEdit<AudioEditorOps::fadeIn>},
    {"fade-out", "", wholeFileEdit<AudioEditorOps::fadeOut>},
    {"silence", "", wholeFileEdit<AudioEditorOps::silenced>},
    {"reverse", "", wholeFileEdit<AudioEditorOps::reversed>},
    {"mono", "left|right|mix", monoEdit},
    {"stereo", "", stereoEdit},
    {"resample", "RATE", resampleEdit},
    {"eq", "SETTINGS-JSON", eqEdit},
    // Further ops join this table, each with its maker in its own small function.
};

} // namespace

std::span<const ApplyOp> applyOps()
{
    return kOps;
}

std::string applyUsage()
{
    std::string usage;
    for (const ApplyOp& op : applyOps()) {
        usage += "       zorv-codec apply " + std::string(op.name);
        if (!op.argument.empty())
            usage += " " + std::string(op.argument);
        usage += " IN OUT\n";
    }
    return usage + eqSettingsJsonUsage();
}

ContentsEdit parseApplyOp(std::span<const std::string_view> words)
{
    if (words.empty())
        throw ApplyUsageError("an op was expected");
    for (const ApplyOp& op : applyOps()) {
        if (op.name != words[0])
            continue;
        // The op's own name counts as a word, so "reverse" needs 1 and "gain -3" needs 2.
        const std::size_t expected = op.argument.empty() ? 1 : 2;
        if (words.size() != expected)
            throw ApplyUsageError("wrong number of arguments for " + std::string(op.name));
        return op.make(expected == 2 ? words[1] : std::string_view());
    }
    throw ApplyUsageError("unknown op \"" + std::string(words[0]) + "\"");
}

void runApply(std::span<const std::string_view> words)
{
    if (words.size() < 3)
        throw ApplyUsageError("an op, IN and OUT were expected");
    // The last two words are IN and OUT, and all before them belong to the op. "gain a.wav b.wav"
    // passes the count above but leaves only "gain" here, which parseApplyOp rejects for its
    // missing argument.
    const ContentsEdit edit = parseApplyOp(words.first(words.size() - 2));
    AudioFileContents contents = ContentsReader::read(std::filesystem::path(words[words.size() - 2]));
    edit(contents);
    ContentsWriter::write(contents, std::filesystem::path(words.back()));
}

} // namespace zorv::tool
