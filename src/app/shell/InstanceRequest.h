#pragma once

#include <QByteArray>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorv::InstanceRequest {

// A later start's request is one frame: a 4-byte big-endian length, then that
// many bytes of UTF-8 JSON, {"paths": [...], "path_bytes": [...]}. "paths"
// holds each absolute path as text (a name that is not UTF-8 shows
// replacement characters there); "path_bytes" holds the same paths' bytes in
// base64, so any name the file system allows arrives as it was given. An
// editor reads "path_bytes" when it is there and "paths" otherwise, so a
// request of an older start, with "paths" only, is still taken. An empty list
// is the reopen event.
//
// A start that sends "confirms": true confirms the editor's answer: the
// editor answers confirmAnswer, and takes the request only once the start
// has sent confirmByte back. A request of an older start, without it, is
// taken as it is answered.
constexpr std::int64_t headerBytes = 4;
constexpr char takenAnswer = 'y';
constexpr char refusedAnswer = 'n';
constexpr char confirmAnswer = 'c';
constexpr char confirmByte = 'k';

// The frame for absolute paths.
QByteArray frame(const std::vector<std::filesystem::path>& files);

// The length the header announces (the header must be whole).
std::uint32_t announcedLength(const QByteArray& header);

// A request as the editor reads it.
struct Request {
    std::vector<std::filesystem::path> files;
    bool confirms = false;
};

// The request in a frame's body, or nothing when it is not a list of
// absolute paths.
std::optional<Request> read(const QByteArray& body);

// The paths a later start can hand over: its files made absolute against its
// current folder, in order, with empty names left out, and those that cannot
// be made absolute (the current folder is gone) set apart.
struct Paths {
    std::vector<std::filesystem::path> absolute;
    std::vector<std::filesystem::path> leftOut;
};
Paths handedOver(const std::vector<std::filesystem::path>& files);

} // namespace zorv::InstanceRequest
