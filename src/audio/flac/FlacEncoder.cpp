// encodeFLACFile: libFLAC's stream encoder writing straight into the file, so
// it can go back and complete STREAMINFO (length, frame sizes, MD5) at the end.
#include "audio/flac/FlacEncoder.h"

#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorv::AudioFileCodec {

namespace {

struct EncoderDeleter {
    void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};
using Encoder = std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter>;

std::runtime_error encoderFailure(const FLAC__StreamEncoder* encoder)
{
    return std::runtime_error(std::string("the FLAC encoder failed: ")
        + FLAC__stream_encoder_get_resolved_state_string(encoder));
}

// Every setting is given, none left to the library's defaults, so that a
// file is encoded the same way wherever it is saved from.
void configure(FLAC__StreamEncoder* encoder, const FlacShape& shape)
{
    FLAC__stream_encoder_set_channels(encoder, unsigned(std::clamp<int64_t>(shape.channels, 0, 1 << 16)));
    FLAC__stream_encoder_set_bits_per_sample(encoder, unsigned(shape.bits));
    FLAC__stream_encoder_set_sample_rate(encoder, unsigned(std::clamp<int64_t>(shape.sampleRate, 0, INT32_MAX)));
    FLAC__stream_encoder_set_compression_level(encoder, 5);
    // Depths other than 8, 12, 16, 20 and 24 bits lie outside FLAC's
    // streamable subset.
    FLAC__stream_encoder_set_streamable_subset(encoder, false);
    FLAC__stream_encoder_set_verify(encoder, false);
    FLAC__stream_encoder_set_total_samples_estimate(encoder, FLAC__uint64(std::max<int64_t>(0, shape.frames)));
}

} // namespace

void encodeFLACFile(const std::filesystem::path& file, const FlacShape& shape, const FlacSampleSource& source)
{
    const Encoder encoder(FLAC__stream_encoder_new());
    if (!encoder)
        throw std::runtime_error("the FLAC encoder could not be made");
    configure(encoder.get(), shape);
    const FLAC__StreamEncoderInitStatus init
        = FLAC__stream_encoder_init_file(encoder.get(), file.c_str(), nullptr, nullptr);
    if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        if (init == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR)
            throw encoderFailure(encoder.get());
        throw std::runtime_error(std::string("the FLAC encoder refused the audio: ")
            + FLAC__StreamEncoderInitStatusString[init]);
    }
    constexpr int64_t run = 65536;
    const int64_t channels = shape.channels;
    std::vector<int32_t> samples(size_t(std::min(run, shape.frames) * channels));
    for (int64_t first = 0; first < shape.frames; first += run) {
        const int64_t n = std::min(run, shape.frames - first);
        source(first * channels, n * channels, samples.data());
        if (!FLAC__stream_encoder_process_interleaved(encoder.get(), samples.data(), unsigned(n))) {
            const std::runtime_error failure = encoderFailure(encoder.get());
            FLAC__stream_encoder_finish(encoder.get());
            throw failure;
        }
    }
    if (!FLAC__stream_encoder_finish(encoder.get()))
        throw encoderFailure(encoder.get());
}

} // namespace zorv::AudioFileCodec
