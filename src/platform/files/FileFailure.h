#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

namespace zorv::platform {

// What a writer says when a system call on a file fails: what it was doing,
// then the system's words for errno `error` ("cannot write /music/take.wav:
// No space left on device").
inline std::string fileFailureReason(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

// The same, as the writers throw it.
inline std::runtime_error fileFailure(const std::string& what, int error)
{
    return std::runtime_error(fileFailureReason(what, error));
}

} // namespace zorv::platform
