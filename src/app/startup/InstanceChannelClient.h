#pragma once

#include <QByteArray>

#include <chrono>
#include <filesystem>

// A later start's side of the instance channel: one exchange with the editor
// listening on the channel's socket (the protocol is in InstanceRequest.h).
namespace zorv::InstanceChannelClient {

// What the start was answered.
enum class Answer {
    taken,   // the editor took the request
    refused, // the editor refused it
    none,    // no editor answered by the deadline, or it let the request go
    foreign, // a byte no editor of this kind sends
};

// Sends a request's frame to the socket at `socketPath` and confirms the
// editor's answer, waiting until `deadline` at most.
Answer send(const std::filesystem::path& socketPath, const QByteArray& frame,
            std::chrono::steady_clock::time_point deadline);

} // namespace zorv::InstanceChannelClient
