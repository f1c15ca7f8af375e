#pragma once

#include "audio/codec/ByteString.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace zorv {

// The platform reader's description of a file it decoded, kept so the file can
// be written again in its own format: a dictionary from a key to a number, a
// text or a blob (a channel layout).
using AudioSettingValue = std::variant<int64_t, uint32_t, double, std::string, ByteString>;
using AudioFileSettings = std::map<std::string, AudioSettingValue>;

// The keys the codec reads and writes.
namespace AudioSettingsKey {
inline constexpr const char* formatID = "formatID"; // uint32_t, a four-character code
inline constexpr const char* numberOfChannels = "numberOfChannels"; // int64_t
inline constexpr const char* sampleRate = "sampleRate"; // double
inline constexpr const char* channelLayout = "channelLayout"; // ByteString
inline constexpr const char* encoderBitDepthHint = "encoderBitDepthHint"; // int64_t
} // namespace AudioSettingsKey

// A four-character code as a big-endian 32-bit number: 'flac' is 0x666C6163.
constexpr uint32_t fourCharCode(const char (&code)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24
        | static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16
        | static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8
        | static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

// Format identifiers stored under AudioSettingsKey::formatID.
namespace AudioFormatID {
inline constexpr uint32_t linearPCM = fourCharCode("lpcm");
inline constexpr uint32_t flac = fourCharCode("flac");
inline constexpr uint32_t appleLossless = fourCharCode("alac");
inline constexpr uint32_t mpegLayer1 = fourCharCode(".mp1");
inline constexpr uint32_t mpegLayer2 = fourCharCode(".mp2");
inline constexpr uint32_t mpegLayer3 = fourCharCode(".mp3");
} // namespace AudioFormatID

} // namespace zorv
