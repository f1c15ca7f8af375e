// FLAC decoding through libFLAC's stream decoder, fed from memory.
#include "audio/flac/FlacDecoder.h"

#include "audio/codec/AudioFileError.h"
#include "audio/flac/FlacFrames.h"
#include "audio/flac/StreamTags.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace zorv::AudioFileCodec {

namespace {

constexpr std::string_view streamMarker = "fLaC";
constexpr const char* frameDamaged = "a FLAC frame is damaged";

struct Decoding {
    std::span<const uint8_t> data;
    size_t at = 0;
    // From STREAMINFO.
    int64_t channels = 0;
    int64_t sampleRate = 0;
    int64_t bits = 0;
    int64_t declaredFrames = 0; // 0: not known
    SampleVector samples;
    // Beside the floats, for streams deeper than a float's 24 bits.
    bool keepIntegers = false;
    FlacIntegers::Samples integers;
    // Where the last frame decoded ends. Bytes that hold no frame are no
    // damage at the end, after the frames: the failure is fatal when a frame
    // follows it, or the frames themselves are wrong.
    FLAC__uint64 framesEnd = 0;
    bool fatal = false;
    std::string failure;
    // Whether the decoder has asked past the end of the data, and whether it
    // had before the first failure: then the data ends inside a frame.
    bool ranOut = false;
    bool cutOff = false;

    // The data is refused, whatever follows: a frame is wrong, or the
    // failure came before any frame (and a frame after it is fatal).
    bool refusalCertain() const { return fatal || (!failure.empty() && framesEnd == 0); }
};

Decoding& of(void* client)
{
    return *static_cast<Decoding*>(client);
}

// Reading stops once the data is refused whatever follows: libFLAC goes
// back into a frame it could not decode to look for the next one there, so
// bytes that look like frame headers would each cost a frame's decoding (a
// header and a constant per channel, some 16 bytes, make 65,535 samples).
// It decodes all it holds before it reads again: it is handed at most
// `readRun` bytes at a time, which bounds that work.
FLAC__StreamDecoderReadStatus readBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
{
    constexpr size_t readRun = 1024;
    Decoding& d = of(client);
    if (d.refusalCertain()) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    const size_t n = std::min({*bytes, readRun, d.data.size() - d.at});
    if (n == 0) {
        d.ranOut = true;
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    std::memcpy(buffer, d.data.data() + d.at, n);
    d.at += n;
    *bytes = n;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus seekTo(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
{
    Decoding& d = of(client);
    if (offset > d.data.size())
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    d.at = size_t(offset);
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus tellAt(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
{
    *offset = of(client).at;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus lengthOf(const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
{
    *length = of(client).data.size();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool atEnd(const FLAC__StreamDecoder*, void* client)
{
    Decoding& d = of(client);
    const bool end = d.at >= d.data.size();
    d.ranOut = d.ranOut || end;
    return end;
}

void takeMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* client)
{
    Decoding& d = of(client);
    if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    const FLAC__StreamMetadata_StreamInfo& info = block->data.stream_info;
    d.channels = info.channels;
    d.sampleRate = info.sample_rate;
    d.bits = info.bits_per_sample;
    d.declaredFrames = int64_t(info.total_samples);
    d.keepIntegers = d.bits > 24;
    // The declared length sizes the first reservation, but no more than the
    // data could plausibly hold, so a lying header allocates nothing big.
    const int64_t plausible = int64_t(d.data.size()) * 64 + (int64_t(1) << 20);
    const size_t reserved = size_t(std::min(d.declaredFrames * d.channels, plausible));
    d.samples.reserve(reserved);
    if (d.keepIntegers)
        d.integers.reserve(reserved);
}

FLAC__StreamDecoderWriteStatus takeFrame(const FLAC__StreamDecoder* decoder, const FLAC__Frame* frame,
    const FLAC__int32* const buffer[], void* client)
{
    Decoding& d = of(client);
    // Here the decoder has read the frame to its end.
    if (!d.failure.empty() || !FLAC__stream_decoder_get_decode_position(decoder, &d.framesEnd)) {
        if (d.failure.empty())
            d.failure = "the FLAC stream is damaged";
        d.fatal = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    const int64_t channels = frame->header.channels;
    const int64_t bits = frame->header.bits_per_sample;
    if (d.channels == 0 || channels != d.channels || bits != d.bits) {
        d.failure = "a FLAC frame does not match its stream";
        d.fatal = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    int64_t frames = frame->header.blocksize;
    if (d.declaredFrames > 0) // never past the length the stream declares
        frames = std::min(frames, d.declaredFrames - int64_t(d.samples.size()) / channels);
    if (frames <= 0)
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    const float scale = flacSampleScale(bits);
    const size_t at = d.samples.size();
    d.samples.resize(at + size_t(frames * channels));
    float* out = d.samples.data() + at;
    for (int64_t c = 0; c < channels; ++c) {
        const FLAC__int32* plane = buffer[c];
        for (int64_t f = 0; f < frames; ++f)
            out[f * channels + c] = float(plane[f]) * scale;
    }
    if (d.keepIntegers) {
        d.integers.resize(at + size_t(frames * channels));
        int32_t* kept = d.integers.data() + at;
        for (int64_t c = 0; c < channels; ++c) {
            const FLAC__int32* plane = buffer[c];
            for (int64_t f = 0; f < frames; ++f)
                kept[f * channels + c] = plane[f];
        }
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// A failure where a frame starts is a damaged frame: one whose CRC-16 does
// not hold (libFLAC read it to its end), or one that does not decode after
// the frames before it without the data running out.
void noteError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
{
    Decoding& d = of(client);
    const bool crcFails = status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH;
    if (d.failure.empty()) {
        d.cutOff = d.ranOut && !crcFails;
        const bool atAFrame = d.framesEnd > 0 && !d.cutOff
            && detail::frameHeaderLength(d.data.subspan(size_t(d.framesEnd)));
        d.failure = crcFails || atAFrame ? frameDamaged : "the FLAC stream is damaged";
        d.fatal = d.fatal || atAFrame;
    }
    d.fatal = d.fatal || crcFails;
}

struct DecoderDeleter {
    void operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }
};
using Decoder = std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter>;

// A decoder reading `d.data`, ready to process; throws the reading error
// when it cannot be made or started.
Decoder startedDecoder(Decoding& d)
{
    Decoder decoder(FLAC__stream_decoder_new());
    if (!decoder)
        throw AudioFileError::unreadable("out of memory");
    if (FLAC__stream_decoder_init_stream(decoder.get(), readBytes, seekTo, tellAt, lengthOf, atEnd, takeFrame,
            takeMetadata, noteError, &d)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        throw AudioFileError::unreadable("the FLAC decoder could not start");
    return decoder;
}

} // namespace

bool isNativeFLAC(std::span<const uint8_t> data)
{
    const std::optional<size_t> at = detail::leadingID3Length(data);
    return at && data.size() - *at >= 4 && std::memcmp(data.data() + *at, streamMarker.data(), 4) == 0;
}

DecodedFLAC decodeFLAC(std::span<const uint8_t> data)
{
    Decoding d;
    d.data = data;
    const Decoder decoder = startedDecoder(d);
    const bool decoded = FLAC__stream_decoder_process_until_end_of_stream(decoder.get());
    FLAC__stream_decoder_finish(decoder.get());
    if (!decoded && d.failure.empty())
        d.cutOff = d.ranOut;
    if (d.fatal)
        throw AudioFileError::unreadable(d.failure);
    // A failure where the data ends inside a frame is the frames' end, for
    // the reader to judge.
    if (!d.cutOff) {
        // An error no frame follows is the end of the frames.
        if (!d.failure.empty() && d.framesEnd == 0)
            throw AudioFileError::unreadable(d.failure);
        if (!decoded && d.failure.empty())
            throw AudioFileError::unreadable("the FLAC stream is damaged");
    }
    if (d.channels == 0)
        throw AudioFileError::unreadable("the FLAC stream is damaged");
    DecodedFLAC out{AudioEditorBuffer(std::move(d.samples), d.channels, std::max<int64_t>(1, d.sampleRate)), d.bits,
        {}, int64_t(d.framesEnd), d.cutOff};
    if (d.keepIntegers)
        out.integers = {std::make_shared<const FlacIntegers::Samples>(std::move(d.integers)), d.bits};
    return out;
}

} // namespace zorv::AudioFileCodec
