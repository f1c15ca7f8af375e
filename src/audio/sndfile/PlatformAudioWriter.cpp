// writeCoreAudio: files of every format libsndfile writes, replaced only
// after the new file is complete and reads back right.
#include "audio/sndfile/PlatformAudioFile.h"

#include "audio/codec/AudioFileError.h"
#include "audio/codec/AudioFileSettings.h"
#include "audio/flac/FlacDecoder.h"
#include "audio/flac/FlacEncoder.h"
#include "audio/flac/FlacStream.h"
#include "audio/codec/MappedFile.h"
#include "audio/codec/SampleQuantize.h"
#include "audio/sndfile/SndFile.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileFailure.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/LockedTemporary.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace zorv::AudioFileCodec {

namespace {

namespace fs = std::filesystem;

template <typename T>
std::optional<T> setting(const AudioFileSettings& settings, const char* key)
{
    const auto found = settings.find(key);
    if (found == settings.end() || !std::holds_alternative<T>(found->second))
        return std::nullopt;
    return std::get<T>(found->second);
}

// The number formed by the text's leading decimal digits.
std::optional<int64_t> leadingBits(const std::string& text)
{
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data() || value <= 0)
        return std::nullopt;
    return value;
}

struct Target {
    int format = 0; // libsndfile's major type and sample coding
    bool flac = false;
    std::optional<int64_t> bits;
    // A FLAC file of a depth libsndfile does not write (it writes 8, 16 and
    // 24 bits) is written by libFLAC's encoder at this depth, so that it keeps
    // its own depth and no bit is lost; 0 otherwise.
    int64_t encoderBits = 0;
    AudioFileSettings settings;
};

int flacSubtype(std::optional<int64_t> bits)
{
    if (bits == 8)
        return SF_FORMAT_PCM_S8;
    return bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24;
}

Target targetOf(const AudioFileContents& contents)
{
    Target t;
    t.settings = contents.coreAudioSettings.value_or(AudioFileSettings{});
    const auto stored = setting<int64_t>(t.settings, AudioSettingsKey::numberOfChannels);
    t.settings[AudioSettingsKey::numberOfChannels] = contents.buffer.channels;
    t.settings[AudioSettingsKey::sampleRate] = double(contents.buffer.sampleRate);
    if (stored != contents.buffer.channels)
        t.settings.erase(AudioSettingsKey::channelLayout);

    const auto id = setting<uint32_t>(t.settings, AudioSettingsKey::formatID);
    t.flac = id == AudioFormatID::flac;
    if (id == AudioFormatID::flac || id == AudioFormatID::appleLossless) {
        t.bits = leadingBits(contents.format.bitsDescription);
        if (t.bits)
            t.settings[AudioSettingsKey::encoderBitDepthHint] = *t.bits;
    }
    if (t.flac) {
        t.format = SF_FORMAT_FLAC | flacSubtype(t.bits);
        if (t.bits && *t.bits != 8 && *t.bits != 16 && *t.bits != 24)
            t.encoderBits = std::clamp<int64_t>(*t.bits, 4, 32);
    } else if (const auto format = setting<int64_t>(t.settings, sndfileFormatKey)) {
        t.format = int(*format);
    } else {
        throw AudioFileError::unsupported("no writable format for \"" + contents.format.fileExtension + "\"");
    }
    return t;
}

// How a coding takes its samples: integer PCM quantised by us at its own
// depth; float as they are (a float file holds any value); every other coding
// (u-law, A-law, ADPCM, GSM, lossy) as floats clipped to full scale, because
// the library's converters for those wrap a sample beyond full scale around
// (a sign-flipped click) or index past their tables.
struct Coding {
    enum Kind { integer, float_, clipped } kind = float_;
    int depth = 0; // integer only
};

Coding codingOf(int format)
{
    if (const int depth = detail::integerBits(format))
        return {Coding::integer, depth};
    const int subtype = format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE)
        return {Coding::float_, 0};
    return {Coding::clipped, 0};
}

// Samples at `depth` bits, left-justified in 32 bits as the library takes
// integers.
void quantise(const float* from, int64_t count, int depth, int* to)
{
    const double scale = std::ldexp(1.0, depth - 1);
    for (int64_t i = 0; i < count; ++i)
        to[i] = int(uint32_t(quantizedSample(from[i], scale)) << (32 - depth));
}

// Full scale at most; a non-finite sample is 0, as the PCM coder stores it.
void clip(const float* from, int64_t count, float* to)
{
    constexpr float largest = std::numeric_limits<float>::max();
    for (int64_t i = 0; i < count; ++i) {
        const float x = from[i];
        to[i] = std::fabs(x) <= largest ? std::min(std::max(x, -1.0f), 1.0f) : 0.0f;
    }
}

// The audio in runs of up to 65,536 frames; integer and clipped codings are
// converted run by run into one reused buffer, in the pass that copies them.
void writeRuns(const detail::SndFile& file, const AudioEditorBuffer& buffer, Coding coding)
{
    constexpr int64_t run = 65536;
    const int64_t channels = buffer.channels;
    const int64_t frames = buffer.frameCount();
    const float* samples = buffer.samples().data();
    const size_t room = size_t(std::min(run, frames) * channels);
    std::vector<int> ints(coding.kind == Coding::integer ? room : 0);
    std::vector<float> clipped(coding.kind == Coding::clipped ? room : 0);
    for (int64_t first = 0; first < frames; first += run) {
        const int64_t n = std::min(run, frames - first);
        const float* from = samples + first * channels;
        sf_count_t written = 0;
        switch (coding.kind) {
        case Coding::integer:
            quantise(from, n * channels, coding.depth, ints.data());
            written = sf_writef_int(file.get(), ints.data(), n);
            break;
        case Coding::clipped:
            clip(from, n * channels, clipped.data());
            written = sf_writef_float(file.get(), clipped.data(), n);
            break;
        case Coding::float_:
            written = sf_writef_float(file.get(), from, n);
            break;
        }
        if (written != n)
            throw std::runtime_error(sf_strerror(file.get()));
    }
}

void platformWrite(const fs::path& temp, const AudioFileContents& contents, const Target& target)
{
    const AudioEditorBuffer& buffer = contents.buffer;
    SF_INFO info{};
    info.samplerate = int(std::min<int64_t>(buffer.sampleRate, INT32_MAX));
    info.channels = int(std::min<int64_t>(buffer.channels, INT32_MAX));
    info.format = target.format;
    if (!sf_format_check(&info))
        throw AudioFileError::unsupported(std::to_string(buffer.channels) + " channels");
    detail::SndFile file(temp, SFM_WRITE, info);
    if (!file)
        throw std::runtime_error(sf_strerror(nullptr));
    if (const auto layout = setting<ByteString>(target.settings, AudioSettingsKey::channelLayout);
        layout && layout->size() == size_t(buffer.channels) * sizeof(int))
        sf_command(file.get(), SFC_SET_CHANNEL_MAP_INFO, const_cast<uint8_t*>(layout->data()), int(layout->size()));
    writeRuns(file, buffer, codingOf(target.format));
    if (!file.close())
        throw std::runtime_error("the audio file could not be closed");
}

// A FLAC file at a depth libsndfile does not write, through libFLAC's
// encoder. Every sample is quantised to the depth: up to 24 bits the float
// the reader made holds the stream's integer exactly, so an unedited sample
// comes back as it was; deeper, each sample the editor left as the reader
// made it is written as the stream's own integer (the float holds only its
// upper 24 bits).
void encoderWrite(const fs::path& temp, const AudioFileContents& contents, int64_t depth)
{
    const AudioEditorBuffer& buffer = contents.buffer;
    const std::span<const float> samples = buffer.samples();
    const FlacIntegers* kept = contents.flacIntegers.bits == depth ? &contents.flacIntegers : nullptr;
    const double scale = std::ldexp(1.0, int(depth) - 1);
    const FlacShape shape{buffer.channels, buffer.sampleRate, depth, buffer.frameCount()};
    encodeFLACFile(temp, shape, [&](int64_t first, int64_t count, int32_t* out) {
        for (int64_t i = 0; i < count; ++i)
            out[i] = quantizedSample(samples[size_t(first + i)], scale);
        if (kept)
            kept->restoreUnchanged(samples, first, {out, size_t(count)});
    });
}

// The length, rate and channels of a FLAC file as its STREAMINFO declares
// them. A count of 0 says the length is not known; a stream without a
// single byte of audio (tags after it or not) has none, whatever its
// STREAMINFO says.
std::optional<FlacStreamInfo> flacShape(const fs::path& file)
{
    try {
        const MappedFile mapped(file);
        if (!isNativeFLAC(mapped.bytes()))
            return std::nullopt;
        const std::optional<FlacBlocks> walked = flacBlocks(mapped.bytes());
        if (!walked || walked->streamInfo.channels == 0)
            return std::nullopt;
        if (walked->streamInfo.frames == 0 && walked->audioEnd != walked->audioStart)
            return std::nullopt;
        return walked->streamInfo;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether the file reads back with the buffer's length, rate and channels:
// through libsndfile, or, for the FLAC streams it does not open (depths other
// than 8, 16 and 24 bits) or whose length it does not know (an empty one),
// through the STREAMINFO the walk reads.
bool isWritten(const fs::path& file, const AudioEditorBuffer& buffer)
{
    const detail::SndFile sf(file, SFM_READ);
    if (sf && sf.info().frames != SF_COUNT_MAX)
        return sf.info().frames == buffer.frameCount() && sf.info().samplerate == buffer.sampleRate
            && sf.info().channels == buffer.channels;
    const std::optional<FlacStreamInfo> info = flacShape(file);
    return info && info->frames == buffer.frameCount() && info->sampleRate == buffer.sampleRate
        && info->channels == buffer.channels;
}

// Replaces the bytes of the temporary file: it lies in our own folder, where
// nobody reads it half-written. A new file, not the old one cut short: FAT
// through FUSE refuses to write a file again once it was truncated. A
// failure is reported against the destination.
void writeBytes(const fs::path& temp, std::span<const uint8_t> bytes, const fs::path& destination)
{
    ::unlink(temp.c_str());
    platform::FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.isOpen())
        throw platform::fileFailure("cannot write " + destination.string(), errno);
    if (!platform::writeAll(fd.get(), {reinterpret_cast<const char*>(bytes.data()), bytes.size()}))
        throw platform::fileFailure("cannot write " + destination.string(), errno);
    if (fd.close() != 0)
        throw platform::fileFailure("cannot write " + destination.string(), errno);
}

// A FLAC save keeps every block it carries or none is made: a block that
// cannot be written into a stream is named before anything is written.
void refuseUnplaceableBlocks(const AudioFileContents& contents)
{
    for (const ByteString& block : contents.flacMetadata) {
        if (const std::optional<std::string> why = unplaceableFLACBlock(block))
            throw AudioFileError::metadataNotKept(*why);
    }
}

bool carriesFLACMetadata(const Target& target, const AudioFileContents& contents)
{
    return target.flac
        && (!contents.flacMetadata.empty() || !contents.flacLeadingTags.empty() || !contents.flacTrailingTags.empty());
}

void spliceFLACMetadata(const fs::path& temp, const AudioFileContents& contents, const fs::path& destination)
{
    std::optional<ByteString> spliced;
    {
        const MappedFile written(temp);
        spliced = splicedFLAC(written.bytes(), contents.flacMetadata, contents.flacLeadingTags, contents.flacTrailingTags);
    }
    if (!spliced)
        throw AudioFileError::metadataNotKept("the written FLAC stream could not be read");
    writeBytes(temp, *spliced, destination);
}

bool endsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> end)
{
    return bytes.size() >= end.size() && std::equal(end.begin(), end.end(), bytes.end() - std::ptrdiff_t(end.size()));
}

// Whether the written file holds what the contents carry: the same ID3 tags
// before and after its stream, and the same blocks in the same order, but
// those the encoder writes afresh (and its own VORBIS_COMMENT where the
// contents carry none).
bool keepsFLACMetadata(const fs::path& file, const AudioFileContents& contents)
{
    const MappedFile mapped(file);
    const std::span<const uint8_t> bytes = mapped.bytes();
    std::optional<FlacBlocks> walked = flacBlocks(bytes);
    if (!walked)
        return false;
    const std::span<const uint8_t> leading = bytes.first(size_t(walked->streamStart));
    if (!std::equal(leading.begin(), leading.end(), contents.flacLeadingTags.begin(), contents.flacLeadingTags.end())
        || !endsWith(bytes.subspan(size_t(walked->audioStart)), contents.flacTrailingTags))
        return false;
    std::vector<ByteString> carried = carriedFLACBlocks(std::move(*walked));
    if (std::none_of(contents.flacMetadata.begin(), contents.flacMetadata.end(), isFLACVorbisComment))
        std::erase_if(carried, isFLACVorbisComment);
    return carried == contents.flacMetadata;
}

// A fresh folder beside the destination (so the final rename stays within one
// file system and is atomic), private to the user, locked while it exists
// and removed with everything in it when it goes.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const fs::path& destination)
        : destination_(destination)
    {
        std::error_code error;
        locked_ = platform::LockedTemporary::folderIn(destination.parent_path(),
            platform::LockedTemporary::Kind::saveFolder, error);
        if (!locked_)
            throw std::runtime_error(platform::temporaryFailure(destination, error));
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The path of the file to be written in it, named in its mark.
    fs::path stage(const std::string& name)
    {
        std::error_code error;
        const std::optional<fs::path> staged = locked_->stage(name, error);
        if (!staged)
            throw std::runtime_error(platform::temporaryFailure(destination_, error));
        return *staged;
    }

private:
    fs::path destination_;
    std::optional<platform::LockedTemporary> locked_;
};

// The shared final step on the finished file.
platform::FileStamp replace(const fs::path& temp, const fs::path& destination, const platform::ReplaceOptions& options)
{
    const platform::FileDescriptor fd(::open(temp.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.isOpen())
        throw platform::replaceFailure(destination, errno);
    return platform::replaceWith(fd.get(), temp, destination, options);
}

} // namespace

platform::FileStamp writeCoreAudio(const AudioFileContents& contents, const fs::path& file,
    const platform::ReplaceOptions& options, const PlatformWriteHooks& hooks)
{
    const Target target = targetOf(contents);
    if (target.flac)
        refuseUnplaceableBlocks(contents);
    const fs::path destination = platform::replacementTarget(file, options);
    TemporaryFolder folder(destination);
    const fs::path temp = folder.stage("audio." + contents.format.fileExtension);
    bool written = true;
    try {
        if (target.encoderBits)
            encoderWrite(temp, contents, target.encoderBits);
        else
            platformWrite(temp, contents, target);
    } catch (...) {
        // The FLAC writers refuse some shapes (more than 8 channels, a rate
        // FLAC cannot store): the own encoder still gets its turn.
        if (!target.flac)
            throw;
        written = false;
    }
    if (written && hooks.afterPlatformWrite)
        hooks.afterPlatformWrite(temp);
    if (!written || !isWritten(temp, contents.buffer)) {
        if (!target.flac)
            throw AudioFileError::writeCheckFailed();
        writeBytes(temp, verbatimFLAC(contents.buffer, target.bits.value_or(24)), destination);
        if (!isWritten(temp, contents.buffer))
            throw AudioFileError::writeCheckFailed();
    }
    if (carriesFLACMetadata(target, contents)) {
        spliceFLACMetadata(temp, contents, destination);
        if (hooks.afterSplice)
            hooks.afterSplice(temp);
        if (!isWritten(temp, contents.buffer) || !keepsFLACMetadata(temp, contents))
            throw AudioFileError::metadataNotKept("it did not read back as it was written");
    }
    return replace(temp, destination, options);
}

} // namespace zorv::AudioFileCodec
