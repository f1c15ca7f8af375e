#pragma once

#include "audio/codec/AudioFileContents.h"

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zorv::tool {

// `zorv-codec apply OP [ARG] IN OUT`: reads IN, runs one edit over the whole
// file and writes the result to OUT in IN's container.

// One edit of the contents (samples, and the positions where the frame
// count changes).
using ContentsEdit = std::function<void(AudioFileContents&)>;

// An op: its name, the name of its one argument in the usage text ("" when it
// takes none) and the maker of its edit from that argument. A maker throws
// ApplyUsageError for an argument it cannot use.
struct ApplyOp {
    std::string_view name;
    std::string_view argument;
    ContentsEdit (*make)(std::string_view argument);
};

// Wrong words on the command line: the tool prints the message and its usage
// and exits with status 2.
struct ApplyUsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Moves the positions (markers, loop) with the audio after the frame count
// changed from `oldFrames`: a frame at time t stays at time t.
void rescalePositions(AudioFileContents& c, int64_t oldFrames);

// Every op, in the order the usage text lists them.
std::span<const ApplyOp> applyOps();

// The usage lines of `apply`, one per op.
std::string applyUsage();

// The edit the words name: OP, then its argument when it takes one. Throws
// ApplyUsageError.
ContentsEdit parseApplyOp(std::span<const std::string_view> words);

// Runs `apply` on the words after it (OP [ARG] IN OUT). Throws
// ApplyUsageError for wrong words; AudioFileError or std::runtime_error when a
// file cannot be read or written, leaving OUT untouched.
void runApply(std::span<const std::string_view> words);

} // namespace zorv::tool
