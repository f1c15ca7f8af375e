#pragma once

#include "app/document/DocumentTestSupport.h"
#include "support/NamesOfOneFile.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace zorv::test {

// A test folder whose files are 16-bit WAV ramps a document opens, one frame
// per frame asked for.
struct WavTestFolder : TestFolder {
    std::filesystem::path writeFrames(const std::string& name, int64_t frames) const
    {
        return writeWav(name, rampBuffer(frames, 1, 44100));
    }
};

// One audio file under every kind of name (support/NamesOfOneFile.h).
using NamesOfOneFile = NamesOfOneFileIn<WavTestFolder>;

} // namespace zorv::test
