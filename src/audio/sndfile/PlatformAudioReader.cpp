// readCoreAudio: files of every format libsndfile reads.
#include "audio/sndfile/PlatformAudioFile.h"

#include "audio/codec/AudioFileError.h"
#include "audio/codec/AudioFileSettings.h"
#include "audio/codec/ByteOrder.h"
#include "audio/codec/MappedFile.h"
#include "audio/codec/NativeReader.h"
#include "audio/codec/NativeWriter.h"
#include "audio/flac/FlacDecoder.h"
#include "audio/flac/FlacStream.h"
#include "audio/sndfile/SndFile.h"
#include "platform/text/NumberFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace zorv::AudioFileCodec {

namespace {

std::string caseMapped(std::string text, int (*map)(int))
{
    std::transform(text.begin(), text.end(), text.begin(), [map](unsigned char c) { return char(map(c)); });
    return text;
}

bool isALAC(int subtype)
{
    return subtype >= SF_FORMAT_ALAC_16 && subtype <= SF_FORMAT_ALAC_32;
}

// The four-character identifier of the file's audio format.
uint32_t formatID(int format)
{
    const int major = format & SF_FORMAT_TYPEMASK;
    const int subtype = format & SF_FORMAT_SUBMASK;
    if (major == SF_FORMAT_FLAC)
        return AudioFormatID::flac;
    if (isALAC(subtype))
        return AudioFormatID::appleLossless;
    switch (subtype) {
    case SF_FORMAT_MPEG_LAYER_I:
        return AudioFormatID::mpegLayer1;
    case SF_FORMAT_MPEG_LAYER_II:
        return AudioFormatID::mpegLayer2;
    case SF_FORMAT_MPEG_LAYER_III:
        return AudioFormatID::mpegLayer3;
    case SF_FORMAT_VORBIS:
        return fourCharCode("vorb");
    case SF_FORMAT_OPUS:
        return fourCharCode("opus");
    case SF_FORMAT_ULAW:
        return fourCharCode("ulaw");
    case SF_FORMAT_ALAW:
        return fourCharCode("alaw");
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return AudioFormatID::linearPCM;
    default:
        return detail::integerBits(subtype) ? AudioFormatID::linearPCM : fourCharCode("othr");
    }
}

// "16-bit", "24-bit float": the bit depth of lossless and PCM files; empty
// for lossy and other codings.
std::string bitsDescription(int format)
{
    const int subtype = format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_FLOAT)
        return "32-bit float";
    if (subtype == SF_FORMAT_DOUBLE)
        return "64-bit float";
    const int bits = detail::integerBits(subtype);
    return bits ? std::to_string(bits) + "-bit" : std::string();
}

AudioFileSettings settingsOf(const detail::SndFile& file)
{
    const SF_INFO& info = file.info();
    AudioFileSettings settings{
        {AudioSettingsKey::formatID, formatID(info.format)},
        {AudioSettingsKey::numberOfChannels, int64_t(info.channels)},
        {AudioSettingsKey::sampleRate, double(info.samplerate)},
        {sndfileFormatKey, int64_t(info.format)},
    };
    std::vector<int> map(size_t(std::max(1, info.channels)));
    if (sf_command(file.get(), SFC_GET_CHANNEL_MAP_INFO, map.data(), int(map.size() * sizeof(int))) == SF_TRUE) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(map.data());
        settings[AudioSettingsKey::channelLayout] = ByteString(bytes, bytes + map.size() * sizeof(int));
    }
    return settings;
}

// Every sample, interleaved. The header's frame count only sizes the first
// reservation, and no more than the file could plausibly decode to: a lying
// header cannot make the reader allocate more than the audio that is there.
SampleVector readSamples(const detail::SndFile& file, int64_t fileBytes)
{
    const int64_t channels = std::max(1, file.info().channels);
    const int64_t declared = std::max<int64_t>(0, file.info().frames);
    const int64_t plausible = fileBytes * 64 + (int64_t(1) << 20);
    SampleVector samples;
    samples.reserve(size_t(std::min(declared, plausible / channels) * channels));
    constexpr int64_t run = 65536;
    while (true) {
        const size_t at = samples.size();
        samples.resize(at + size_t(run * channels));
        const sf_count_t got = sf_readf_float(file.get(), samples.data() + at, run);
        samples.resize(at + size_t(std::max<sf_count_t>(0, got) * channels));
        if (got < run)
            break;
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        throw AudioFileError::unreadable(sf_strerror(file.get()));
    return samples;
}

// The walk over a FLAC file's metadata. A file whose metadata cannot be
// walked is not read at all: a save could not keep what it holds.
FlacBlocks walkedFLAC(std::span<const uint8_t> bytes)
{
    std::string why;
    std::optional<FlacBlocks> walked = flacBlocks(bytes, &why);
    if (!walked)
        throw AudioFileError::unreadable(why);
    return std::move(*walked);
}

// What a save carries over: the blocks but those it writes afresh, and the
// tags before and after the stream (with any bytes between its last frame
// and those after it, kept as they were).
void keepFLACMetadata(AudioFileContents& contents, std::span<const uint8_t> bytes, FlacBlocks walked)
{
    contents.flacLeadingTags.assign(bytes.begin(), bytes.begin() + walked.streamStart);
    contents.flacTrailingTags.assign(bytes.begin() + walked.audioEnd, bytes.end());
    contents.flacMetadata = carriedFLACBlocks(std::move(walked));
}

// A stream whose frames stop short of the count its STREAMINFO declares is
// cut short (a download or copy that did not finish): refused with the
// counts, never opened as less than it is without a word.
void refuseCutShort(const FlacBlocks& walked, int64_t frames)
{
    const int64_t declared = walked.streamInfo.frames;
    if (frames < declared)
        throw AudioFileError::unreadable("the FLAC file is cut short: its audio ends after "
            + platform::groupedDigits(frames) + " of the " + platform::groupedDigits(declared)
            + " frames its header declares");
}

// What a person is told of bytes between a FLAC stream's last frame and the
// tags after it (or the end); nothing when there are none.
std::string strayBytesNotice(int64_t count)
{
    if (count <= 0)
        return {};
    return (count == 1 ? std::string("The byte") : "The " + platform::groupedDigits(count) + " bytes")
        + " after the last FLAC frame " + (count == 1 ? "is" : "are")
        + " neither audio nor a tag. Saving keeps them as they are, after the audio.";
}

// libsndfile reading the file's bytes from memory.
struct MemorySource {
    std::span<const uint8_t> bytes;
    sf_count_t at = 0;
};

MemorySource& sourceOf(void* user)
{
    return *static_cast<MemorySource*>(user);
}

SF_VIRTUAL_IO memoryIO()
{
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* user) { return sf_count_t(sourceOf(user).bytes.size()); };
    io.seek = [](sf_count_t offset, int whence, void* user) {
        MemorySource& s = sourceOf(user);
        const sf_count_t base = whence == SEEK_CUR ? s.at : whence == SEEK_END ? sf_count_t(s.bytes.size()) : 0;
        const sf_count_t to = base + offset;
        if (to < 0)
            return sf_count_t(-1);
        return s.at = to;
    };
    io.read = [](void* into, sf_count_t count, void* user) {
        MemorySource& s = sourceOf(user);
        const sf_count_t size = sf_count_t(s.bytes.size());
        const sf_count_t n = std::clamp<sf_count_t>(std::min(count, size - s.at), 0, size);
        if (n > 0)
            std::memcpy(into, s.bytes.data() + s.at, size_t(n));
        s.at += n;
        return n;
    };
    io.write = [](const void*, sf_count_t, void*) { return sf_count_t(0); };
    io.tell = [](void* user) { return sourceOf(user).at; };
    return io;
}

// libsndfile 1.2 can loop for ever over a damaged metadata chunk of a WAV or
// AIFF file (a LIST/adtl sub-chunk whose size wraps around). The platform
// reader keeps no chunks, so libsndfile is handed such a file with only the
// chunks that describe and hold the audio. Nothing for other formats, and for
// a file too large to rebuild.
std::optional<ByteString> audioChunksOnly(std::span<const uint8_t> data)
{
    const Bytes bytes(data);
    if (bytes.size() < 12)
        return std::nullopt;
    const std::string id = bytes.fourCC(0);
    const std::string form = bytes.fourCC(8);
    const bool wav = id == "RIFF" && form == "WAVE";
    if (!wav && !(id == "FORM" && (form == "AIFF" || form == "AIFC")))
        return std::nullopt;
    const std::array<std::string_view, 3> kept = wav ? std::array<std::string_view, 3>{"fmt ", "fact", "data"}
                                                     : std::array<std::string_view, 3>{"COMM", "FVER", "SSND"};
    ByteString out(data.begin(), data.begin() + 12);
    try {
        for (const RawChunk& chunk : scanChunks(bytes, !wav, wav ? "data" : "SSND")) {
            if (std::find(kept.begin(), kept.end(), chunk.id) != kept.end())
                appendChunk(out, chunk.id, data.subspan(size_t(chunk.start), size_t(chunk.size)), !wav);
        }
    } catch (const AudioFileError&) {
        return std::nullopt; // past 4 GB
    }
    if (out.size() - 8 > 0xFFFFFFFFu)
        return std::nullopt;
    storeU32(out.data() + 4, uint32_t(out.size() - 8), !wav);
    return out;
}

// The message of a file libsndfile did not open, wrapped in a sentence that
// ends with its own period.
std::string openFailure()
{
    std::string reason = sf_strerror(nullptr);
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

void describeFile(AudioFileContents& contents, const std::filesystem::path& file, double sampleRate)
{
    const std::string extension = file.extension().string();
    contents.format.container = AudioContainer::coreAudio;
    contents.format.sampleRate = sampleRate;
    contents.format.typeName = extension.size() > 1 ? caseMapped(extension.substr(1), ::toupper) : "Audio";
    contents.format.fileExtension = extension.size() > 1 ? caseMapped(extension.substr(1), ::tolower) : "caf";
}

// A FLAC stream libsndfile does not open (12-, 20-, 32-bit ...), decoded by
// libFLAC, with the same settings libsndfile's FLAC files get.
AudioFileContents readWithLibFLAC(std::span<const uint8_t> bytes, FlacBlocks walked, const std::filesystem::path& file)
{
    DecodedFLAC decoded = decodeFLAC(bytes.first(size_t(walked.audioEnd)));
    refuseCutShort(walked, decoded.buffer.frameCount());
    // Data that ends inside its first frame, of a length not known to be
    // more, has no audio to open.
    if (decoded.cutOff && decoded.framesEnd == 0)
        throw AudioFileError::unreadable("the FLAC stream is damaged");
    // The decoder found where the frames end, which the walk could not
    // tell: the bytes after them are kept, tags or not, and those before
    // the tags are told.
    const std::string notice
        = walked.endsAFrame ? std::string() : strayBytesNotice(endFramesAt(walked, bytes, decoded.framesEnd));
    AudioFileContents contents;
    describeFile(contents, file, double(decoded.buffer.sampleRate));
    contents.format.bitsDescription = std::to_string(decoded.bitsPerSample) + "-bit";
    const int subtype = decoded.bitsPerSample <= 8 ? SF_FORMAT_PCM_S8
        : decoded.bitsPerSample <= 16              ? SF_FORMAT_PCM_16
                                                   : SF_FORMAT_PCM_24;
    contents.coreAudioSettings = AudioFileSettings{
        {AudioSettingsKey::formatID, AudioFormatID::flac},
        {AudioSettingsKey::numberOfChannels, decoded.buffer.channels},
        {AudioSettingsKey::sampleRate, double(decoded.buffer.sampleRate)},
        {sndfileFormatKey, int64_t(SF_FORMAT_FLAC | subtype)},
    };
    contents.buffer = std::move(decoded.buffer);
    contents.flacIntegers = std::move(decoded.integers);
    contents.readNotice = std::move(notice);
    keepFLACMetadata(contents, bytes, std::move(walked));
    return contents;
}

} // namespace

AudioFileContents readCoreAudio(std::span<const uint8_t> bytes, const std::filesystem::path& file)
{
    // An empty file holds no audio of any format: contents without samples,
    // which the document refuses as having no audio.
    if (bytes.empty()) {
        AudioFileContents contents;
        describeFile(contents, file, double(contents.buffer.sampleRate));
        return contents;
    }
    // A FLAC stream is walked first, and its decoders are handed it without
    // the ID3 tags after its audio, which they take for damage.
    std::optional<FlacBlocks> flac;
    if (isNativeFLAC(bytes))
        flac = walkedFLAC(bytes);
    // Bytes after the last frame that are not all tags: libsndfile takes
    // them for damage, libFLAC's decoder finds where the frames end.
    if (flac && !flac->endsAFrame)
        return readWithLibFLAC(bytes, std::move(*flac), file);
    const std::span<const uint8_t> stream = flac ? bytes.first(size_t(flac->audioEnd)) : bytes;
    const std::optional<ByteString> audioOnly = audioChunksOnly(stream);
    MemorySource source{audioOnly ? std::span<const uint8_t>(*audioOnly) : stream};
    SF_VIRTUAL_IO io = memoryIO();
    const detail::SndFile sf(io, &source);
    if (!sf) {
        if (flac)
            return readWithLibFLAC(bytes, std::move(*flac), file);
        throw AudioFileError::unreadable(openFailure());
    }
    AudioFileContents contents;
    const SF_INFO& info = sf.info();
    describeFile(contents, file, double(info.samplerate));
    contents.format.bitsDescription = bitsDescription(info.format);
    const int64_t channels = std::max(1, info.channels);
    SampleVector samples;
    try {
        samples = readSamples(sf, int64_t(stream.size()));
    } catch (const AudioFileError&) {
        // libsndfile's reason is its own raw text; libFLAC's decoder says
        // what is wrong with the stream in the editor's words.
        if (flac)
            return readWithLibFLAC(bytes, std::move(*flac), file);
        throw;
    }
    contents.buffer = AudioEditorBuffer(std::move(samples), channels, std::max(1, info.samplerate));
    contents.coreAudioSettings = settingsOf(sf);
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
        FlacBlocks walked = flac ? std::move(*flac) : walkedFLAC(bytes);
        refuseCutShort(walked, contents.buffer.frameCount());
        keepFLACMetadata(contents, bytes, std::move(walked));
    }
    return contents;
}

AudioFileContents readCoreAudio(const std::filesystem::path& file)
{
    return parseMappedFile(file, [&](std::span<const uint8_t> bytes) { return readCoreAudio(bytes, file); });
}

} // namespace zorv::AudioFileCodec
