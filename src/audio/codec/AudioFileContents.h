#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/codec/AudioFileChunk.h"
#include "audio/codec/AudioFileFormat.h"
#include "audio/codec/AudioFileLoop.h"
#include "audio/codec/AudioFileSettings.h"
#include "audio/codec/ByteString.h"
#include "audio/codec/FlacIntegers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorv {

// A decoded file, held from reading to saving. Frame positions (markers, cue
// points, loop points, label ends) live once in `positions`; the chunk fields
// and the loop hold indices into it, so moving a position is one change here
// and the writers put the new value into every field that refers to it.
struct AudioFileContents {
    AudioFileFormat format;
    AudioEditorBuffer buffer;
    // Every chunk of a WAV or AIFF/AIFC file in file order; the audio chunk
    // ("data" or "SSND") is a placeholder with an empty payload that marks
    // where the writer puts the audio. Empty for coreAudio files.
    std::vector<AudioFileChunk> chunks;
    // Frame positions, each clamped into 0 ... frame count when read.
    std::vector<int64_t> positions;
    std::optional<AudioFileLoop> loop;
    // The platform reader's settings of a coreAudio file; nothing otherwise.
    std::optional<AudioFileSettings> coreAudioSettings;
    // FLAC metadata blocks kept from a FLAC file (type byte, then payload).
    std::vector<ByteString> flacMetadata;
    // The ID3 tags around a FLAC file's stream, kept as they were: the ID3v2
    // tags in front of it, and those after its audio.
    ByteString flacLeadingTags;
    ByteString flacTrailingTags;
    // The integer samples of a FLAC stream deeper than 24 bits, as decoded;
    // nothing for every other file.
    FlacIntegers flacIntegers;
    // What the reader tells the person of a file it read but not all of as
    // audio or tags (bytes after a FLAC stream's last frame); empty for a
    // file read whole.
    std::string readNotice;

    // False only for a platform-read MPEG layer 1, 2 or 3 file, which cannot
    // be written back in its own format.
    bool canSaveInPlace() const;

    bool operator==(const AudioFileContents&) const = default;
};

} // namespace zorv
