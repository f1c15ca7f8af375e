/*
 * Draws each notice's identity from a generator kept per thread, so threads can make notices at
 * once without sharing random state or taking a lock.
 */
#include "editor/AudioEditorNotice.h"

#include <random>

namespace zorv {

AudioEditorNotice AudioEditorNotice::make(std::string text, std::optional<std::filesystem::path> folder)
{
    return {std::move(text), std::move(folder), newID()};
}

AudioEditorNotice::ID AudioEditorNotice::newID()
{
    // One generator per thread, seeded from the system's entropy source.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    ID id{};
    for (std::size_t i = 0; i < id.size(); i += 8) {
        const std::uint64_t word = generator();
        for (std::size_t b = 0; b < 8; ++b)
            id[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    // Keeps the low four bits and fixes the high four: 0xAB becomes 0x4B.
    id[6] = static_cast<std::uint8_t>((id[6] & 0x0F) | 0x40); // version 4
    id[8] = static_cast<std::uint8_t>((id[8] & 0x3F) | 0x80); // RFC 4122 variant
    return id;
}

} // namespace zorv
