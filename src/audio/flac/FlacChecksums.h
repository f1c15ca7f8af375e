#pragma once

#include <cstdint>
#include <span>

// The two checksums of a FLAC frame (MSB first, no reflection, no final XOR).
namespace zorv::AudioFileCodec::detail {

// Header CRC-8, polynomial 0x07, initial value 0.
uint8_t crc8(std::span<const uint8_t> bytes);

// Frame CRC-16, polynomial 0x8005, initial value 0.
uint16_t crc16(std::span<const uint8_t> bytes);

} // namespace zorv::AudioFileCodec::detail
