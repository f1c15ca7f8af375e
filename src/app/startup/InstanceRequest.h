#pragma once

#include <QByteArray>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorv::InstanceRequest {

// The instance channel's wire protocol, between a later start and the
// session's editor, on one connection:
//
// 1. The start sends its request as one frame: a 4-byte big-endian length,
//    then that many bytes (at most maxRequestBytes) of UTF-8 JSON,
//    {"path_bytes": [...]}, each absolute path's bytes in base64, so any name
//    the file system allows arrives as it was given. An empty list is the
//    reopen event.
// 2. The editor answers refusedAnswer to a frame that is not a list of
//    absolute paths, and confirmAnswer to any other.
// 3. The start confirms confirmAnswer by sending confirmByte. The editor
//    takes the request only once it read that byte, and decides once: it
//    shuts its reading side before it reads the byte, so a confirmation sent
//    later fails at the start, which then knows its request was not taken.
//
// A start answered any other byte has not met an editor of this kind. The
// channel this runs on: docs/ARCHITECTURE.md, "One editor per session".
constexpr std::int64_t headerBytes = 4;
// Far above what a command line can carry.
constexpr std::uint32_t maxRequestBytes = 16u << 20;
constexpr char refusedAnswer = 'n';
constexpr char confirmAnswer = 'c';
constexpr char confirmByte = 'k';

// The frame for absolute paths.
QByteArray frame(const std::vector<std::filesystem::path>& files);

// The length the header announces (the header must be whole).
std::uint32_t announcedLength(const QByteArray& header);

// The files of a frame's body, or nothing when it is not a list of absolute
// paths.
std::optional<std::vector<std::filesystem::path>> read(const QByteArray& body);

// The paths a later start can hand over: its files made absolute against its
// current folder, in order, with empty names left out, and those that cannot
// be made absolute (the current folder is gone) set apart.
struct Paths {
    std::vector<std::filesystem::path> absolute;
    std::vector<std::filesystem::path> leftOut;
};
Paths handedOver(const std::vector<std::filesystem::path>& files);

} // namespace zorv::InstanceRequest
