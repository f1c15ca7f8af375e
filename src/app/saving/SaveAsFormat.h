#pragma once

#include "audio/codec/AudioFileFormat.h"
#include "audio/codec/AudioSaveFormat.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

namespace platform {
class UserDefaults;
} // namespace platform

// The seven formats Save As offers, and the one it remembers.
namespace SaveAsFormat {

// The user default holding the identifier of the last format confirmed in a
// Save As panel ("wav24", "aiff16", ...).
inline constexpr std::string_view defaultsKey = "save_as_format";

// WAV 16-bit, WAV 24-bit, WAV 32-bit float, AIFF 16-bit, AIFF 24-bit,
// FLAC 16-bit, FLAC 24-bit, in the order the format chooser lists them.
const std::array<AudioSaveFormat, 7>& all();

// The chooser's title: "WAV 16-bit", "WAV 32-bit float", "AIFF 24-bit".
std::string title(const AudioSaveFormat& format);
// The file type: "com.microsoft.waveform-audio", "public.aiff-audio",
// "org.xiph.flac".
std::string_view typeIdentifier(const AudioSaveFormat& format);
// The file name extension: "wav", "aif" (not "aiff"), "flac".
std::string_view fileExtension(const AudioSaveFormat& format);
// A name (or path) typed in the Save As panel made to end in the format's
// extension: kept when it already ends in an extension of the format's file
// type (either case; "aiff" for AIFF, "wave" for WAV); another audio
// extension is replaced ("take.wav" gives "take.flac" for FLAC); any other
// name gets the extension added ("take" and "take.v2" give "take.flac" and
// "take.v2.flac").
std::string nameWithExtension(const std::string& name, const AudioSaveFormat& format);

// The file types a Save As can write, each once, in the chooser's order.
std::vector<std::string_view> writableTypes();

// The entry of all() with this identifier, if any.
std::optional<AudioSaveFormat> withID(std::string_view id);

// The format a Save As panel starts with: the first of all() the file
// already is in; else the remembered one; else WAV 24-bit.
AudioSaveFormat preselected(const std::optional<AudioFileFormat>& fileFormat, const platform::UserDefaults& defaults);

// Stores the format's identifier as the one to offer next time.
void remember(const AudioSaveFormat& format, platform::UserDefaults& defaults);

} // namespace SaveAsFormat
} // namespace zorv
