#pragma once

#include <string>
#include <string_view>

namespace zorv::ReadableAudioExtensions {

// Whether a file name extension (compared lower-cased, without the dot) is one
// of the audio files the editor opens: wav, wave, bwf, aif, aiff, aifc, caf,
// flac, mp3. Dropped files are accepted by it, and the slice export uses it
// to recognise earlier audio files in a slices folder.
bool contains(std::string_view extension);

// The extension lower-cased in ASCII only, as extensions are compared: the
// locale's case rules (a Turkish dotless i) must not apply.
std::string lowercased(std::string_view extension);

} // namespace zorv::ReadableAudioExtensions
