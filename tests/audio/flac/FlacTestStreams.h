#pragma once

// FLAC streams made and read back with libFLAC itself: the independent
// oracle the editor's readers and writers are checked against.

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace zorv::test {

struct FlacTestStream {
    unsigned bits = 32;
    unsigned channels = 1;
    unsigned rate = 44100;
    std::vector<FLAC__int32> samples; // interleaved
    // Types of the metadata blocks after STREAMINFO, in file order (read back only).
    std::vector<int> blockTypes;
    // The first comment of a VORBIS_COMMENT block (read back only).
    std::string firstComment;

    unsigned frames() const { return channels ? unsigned(samples.size() / channels) : 0; }
};

// Samples over the whole range of the depth that use every bit: a sine near
// full scale with a pseudo-random walk in its low bits, different in every
// channel, and both extremes of the range in the first frames.
inline std::vector<FLAC__int32> fullPrecisionSamples(unsigned bits, unsigned channels, unsigned frames)
{
    const int64_t top = (int64_t(1) << (bits - 1)) - 1;
    std::vector<FLAC__int32> out;
    uint32_t state = 2463534242u;
    for (unsigned f = 0; f < frames; ++f) {
        for (unsigned c = 0; c < channels; ++c) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const double wave = 0.9 * std::sin(0.01 * double(f) * (c + 1));
            const int64_t v = int64_t(wave * double(top)) + int64_t(state % 255) - 127;
            out.push_back(FLAC__int32(std::clamp<int64_t>(v, -top - 1, top)));
        }
    }
    for (unsigned c = 0; c < channels && frames >= 2; ++c) {
        out[c] = FLAC__int32(top);
        out[channels + c] = FLAC__int32(-top - 1);
    }
    return out;
}

// The blocks a tagging program leaves in a FLAC file, to carry into a save:
// a VORBIS_COMMENT with one title, an APPLICATION "Zrv1" block and PADDING.
struct FlacTestTags {
    FLAC__StreamMetadata* comment = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    FLAC__StreamMetadata* application = FLAC__metadata_object_new(FLAC__METADATA_TYPE_APPLICATION);
    FLAC__StreamMetadata* padding = FLAC__metadata_object_new(FLAC__METADATA_TYPE_PADDING);

    explicit FlacTestTags(const char* title = "depth")
    {
        FLAC__StreamMetadata_VorbisComment_Entry entry;
        EXPECT_TRUE(FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, "TITLE", title));
        EXPECT_TRUE(FLAC__metadata_object_vorbiscomment_append_comment(comment, entry, false));
        std::memcpy(application->data.application.id, "Zrv1", 4);
        FLAC__byte payload[] = {1, 2, 3};
        EXPECT_TRUE(FLAC__metadata_object_application_set_data(application, payload, sizeof payload, true));
        padding->length = 100;
    }
    ~FlacTestTags()
    {
        FLAC__metadata_object_delete(comment);
        FLAC__metadata_object_delete(application);
        FLAC__metadata_object_delete(padding);
    }
    FlacTestTags(const FlacTestTags&) = delete;
    FlacTestTags& operator=(const FlacTestTags&) = delete;
};

// Encodes the stream into a file with libFLAC, with the given blocks after
// STREAMINFO (none when `tags` is null).
inline void writeFlacStream(const std::filesystem::path& path, const FlacTestStream& s, FlacTestTags* tags = nullptr)
{
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, s.channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, s.bits);
    FLAC__stream_encoder_set_sample_rate(encoder, s.rate);
    FLAC__stream_encoder_set_streamable_subset(encoder, s.bits <= 24);
    FLAC__stream_encoder_set_total_samples_estimate(encoder, s.frames());
    FLAC__StreamMetadata* blocks[3] = {};
    if (tags) {
        blocks[0] = tags->comment;
        blocks[1] = tags->application;
        blocks[2] = tags->padding;
        FLAC__stream_encoder_set_metadata(encoder, blocks, 3);
    }
    ASSERT_EQ(FLAC__stream_encoder_init_file(encoder, path.c_str(), nullptr, nullptr), FLAC__STREAM_ENCODER_INIT_STATUS_OK);
    EXPECT_TRUE(FLAC__stream_encoder_process_interleaved(encoder, s.samples.data(), s.frames()));
    EXPECT_TRUE(FLAC__stream_encoder_finish(encoder));
    FLAC__stream_encoder_delete(encoder);
}

// Decodes a whole FLAC file with libFLAC: STREAMINFO's depth, channels and
// rate, every sample, and the metadata blocks that follow STREAMINFO. A
// stream libFLAC reports an error in fails the test.
inline FlacTestStream readFlacStream(const std::filesystem::path& path)
{
    struct Client {
        static FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
            const FLAC__int32* const buffer[], void* data)
        {
            auto& s = *static_cast<FlacTestStream*>(data);
            for (unsigned f = 0; f < frame->header.blocksize; ++f) {
                for (unsigned c = 0; c < frame->header.channels; ++c)
                    s.samples.push_back(buffer[c][f]);
            }
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        static void metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data)
        {
            auto& s = *static_cast<FlacTestStream*>(data);
            if (block->type == FLAC__METADATA_TYPE_STREAMINFO) {
                s.bits = block->data.stream_info.bits_per_sample;
                s.channels = block->data.stream_info.channels;
                s.rate = block->data.stream_info.sample_rate;
                return;
            }
            s.blockTypes.push_back(int(block->type));
            const auto& comments = block->data.vorbis_comment;
            if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT && comments.num_comments > 0)
                s.firstComment.assign(reinterpret_cast<const char*>(comments.comments[0].entry),
                    comments.comments[0].length);
        }
        static void error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void*)
        {
            ADD_FAILURE() << "libFLAC: " << FLAC__StreamDecoderErrorStatusString[status];
        }
    };
    FlacTestStream s;
    s.bits = s.channels = s.rate = 0;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    FLAC__stream_decoder_set_md5_checking(decoder, true);
    FLAC__stream_decoder_set_metadata_respond_all(decoder);
    EXPECT_EQ(FLAC__stream_decoder_init_file(decoder, path.c_str(), Client::write, Client::metadata, Client::error, &s),
        FLAC__STREAM_DECODER_INIT_STATUS_OK);
    EXPECT_TRUE(FLAC__stream_decoder_process_until_end_of_stream(decoder));
    EXPECT_TRUE(FLAC__stream_decoder_finish(decoder)) << "MD5 signature mismatch";
    FLAC__stream_decoder_delete(decoder);
    return s;
}

} // namespace zorv::test
