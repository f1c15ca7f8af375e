#pragma once

#include <cstdint>
#include <span>

// The two checksums of a FLAC frame (MSB first, no reflection, no final XOR).
namespace zorv::AudioFileCodec::detail {

// Header CRC-8, polynomial 0x07, initial value 0.
uint8_t crc8(std::span<const uint8_t> bytes);

// Frame CRC-16, polynomial 0x8005, initial value 0.
uint16_t crc16(std::span<const uint8_t> bytes);

// The CRC-16 register as it was before `byte` was folded into it, given the
// register after: the step run backwards, which the polynomial allows. Run
// from 0 back over the end of the data, it reaches 0 exactly at the offsets
// from which the CRC-16 of the rest, stored CRC included, holds.
uint16_t crc16Before(uint16_t after, uint8_t byte);

} // namespace zorv::AudioFileCodec::detail
