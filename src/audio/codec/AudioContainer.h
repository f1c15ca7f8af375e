#pragma once

namespace zorv {

// How a file is read and written: the own WAV writer (wav), the own AIFF writer
// (aiff, aifc), or the platform reader and writer for everything else.
enum class AudioContainer { wav, aiff, aifc, coreAudio };

} // namespace zorv
