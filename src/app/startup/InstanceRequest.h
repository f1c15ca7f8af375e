#pragma once

#include <QByteArray>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorv::InstanceRequest {

// A later start's request is one frame: a 4-byte big-endian length, then that
// many bytes of UTF-8 JSON, {"path_bytes": [...]}, each absolute path's bytes
// in base64, so any name the file system allows arrives as it was given. An
// empty list is the reopen event.
//
// The bytes of the answer and of the start's confirmation (when each is
// sent and when a request is taken: see docs/ARCHITECTURE.md, "One editor
// per session").
constexpr std::int64_t headerBytes = 4;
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
