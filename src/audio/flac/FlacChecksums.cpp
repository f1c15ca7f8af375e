#include "audio/flac/FlacChecksums.h"

#include <array>

namespace zorv::AudioFileCodec::detail {

namespace {

constexpr std::array<uint8_t, 256> crc8Table = [] {
    std::array<uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 0x80) ? ((c << 1) ^ 0x07) : (c << 1);
        table[i] = uint8_t(c);
    }
    return table;
}();

// Slicing-by-8 tables: tables[k][b] is the CRC of byte b followed by k zero
// bytes, so eight input bytes fold into the register in one step. The frame
// CRC runs over every byte of a verbatim stream, which makes it the encoder's
// largest cost after the samples themselves.
using Crc16Tables = std::array<std::array<uint16_t, 256>, 8>;

constexpr Crc16Tables crc16Tables = [] {
    Crc16Tables tables{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i << 8;
        for (int k = 0; k < 8; ++k)
            c = (c & 0x8000) ? ((c << 1) ^ 0x8005) : (c << 1);
        tables[0][i] = uint16_t(c);
    }
    for (size_t k = 1; k < 8; ++k) {
        for (unsigned i = 0; i < 256; ++i) {
            const uint16_t prev = tables[k - 1][i];
            tables[k][i] = uint16_t((prev << 8) ^ tables[0][prev >> 8]);
        }
    }
    return tables;
}();

// The low byte of T[h] names h.
constexpr std::array<uint8_t, 256> crc16Backwards = [] {
    std::array<uint8_t, 256> back{};
    std::array<bool, 256> seen{};
    for (unsigned h = 0; h < 256; ++h) {
        const uint8_t low = uint8_t(crc16Tables[0][h]);
        if (seen[low])
            throw "the CRC-16 step cannot be run backwards";
        seen[low] = true;
        back[low] = uint8_t(h);
    }
    return back;
}();

} // namespace

// The step folds byte b into register s as (s << 8) ^ T[h] with
// h = (s >> 8) ^ b: the register after gives h (by T[h]'s low byte) and s's
// low byte, and s's high byte is h ^ b. Two lookups in tables of 256, not one
// in a table of every register: a compiler may refuse to work out 65,536
// entries while it compiles.
uint16_t crc16Before(uint16_t after, uint8_t byte)
{
    const unsigned h = crc16Backwards[after & 0xFF];
    return uint16_t((h ^ byte) << 8 | ((after >> 8) ^ (crc16Tables[0][h] >> 8)));
}

uint8_t crc8(std::span<const uint8_t> bytes)
{
    uint8_t crc = 0;
    for (uint8_t b : bytes)
        crc = crc8Table[crc ^ b];
    return crc;
}

uint16_t crc16(std::span<const uint8_t> bytes)
{
    const auto& t = crc16Tables;
    uint16_t crc = 0;
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    while (left >= 8) {
        // The register's two bytes fold into the first two input bytes.
        const unsigned b0 = p[0] ^ (crc >> 8);
        const unsigned b1 = p[1] ^ (crc & 0xFF);
        crc = uint16_t(t[7][b0] ^ t[6][b1] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]]
            ^ t[0][p[7]]);
        p += 8;
        left -= 8;
    }
    for (; left > 0; --left, ++p)
        crc = uint16_t((crc << 8) ^ t[0][(crc >> 8) ^ *p]);
    return crc;
}

} // namespace zorv::AudioFileCodec::detail
