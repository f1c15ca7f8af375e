#pragma once

#include "audio/codec/ByteOrder.h"
#include "audio/buffer/SampleVector.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zorv {

// An owned run of bytes: chunk payloads, whole encoded files, FLAC blocks.
// Like SampleVector, resize(n) leaves new bytes uninitialised, so a writer can
// size a file once and fill it without zeroing it first; use resize(n, 0) or
// assign() where zeros are meant.
using ByteString = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;

inline void appendBytes(ByteString& out, std::string_view text)
{
    out.insert(out.end(), text.begin(), text.end());
}

inline void appendU16(ByteString& out, uint16_t v, bool bigEndian)
{
    const size_t at = out.size();
    out.resize(at + 2);
    storeU16(out.data() + at, v, bigEndian);
}

inline void appendU32(ByteString& out, uint32_t v, bool bigEndian)
{
    const size_t at = out.size();
    out.resize(at + 4);
    storeU32(out.data() + at, v, bigEndian);
}

} // namespace zorv
