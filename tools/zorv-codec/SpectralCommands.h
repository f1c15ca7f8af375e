#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zorv::tool {

// `zorv-codec spectrogram IN OUT.png`: the editor's spectrogram of IN, one
// pixel per column and band (band 255 at the top), coloured through the
// spectral palette, written as PNG. Throws AudioFileError for an unreadable
// IN, std::runtime_error when OUT cannot be written (OUT is left untouched).
void writeSpectrogram(const std::filesystem::path& in, const std::filesystem::path& out);

// `zorv-codec paint MASK-JSON IN OUT`: paints a gain mask on IN's spectrum
// and renders it into the audio, written to OUT in IN's container.
// MASK-JSON is the JSON text itself (starting with "{") or the path of a file
// holding it; its form is in spectralPaintUsage(). Throws
// std::invalid_argument for a mask that cannot be read.
void paintSpectrum(std::string_view maskJson, const std::filesystem::path& in, const std::filesystem::path& out);

// The usage lines of both commands and of MASK-JSON.
std::string spectralUsage();

} // namespace zorv::tool
