#pragma once

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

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

// What a writer says when it cannot replace file, and why: "cannot replace
// /music/take.wav: " and why (a reason in words, the system's words for an
// errno, or a std::system_error's code).
inline std::string cannotReplace(const std::filesystem::path& file)
{
    return "cannot replace " + file.string();
}

inline std::string replaceFailureReason(const std::filesystem::path& file, const std::string& why)
{
    return cannotReplace(file) + ": " + why;
}

inline std::runtime_error replaceFailure(const std::filesystem::path& file, const std::string& why)
{
    return std::runtime_error(replaceFailureReason(file, why));
}

inline std::runtime_error replaceFailure(const std::filesystem::path& file, int error)
{
    return replaceFailure(file, std::strerror(error));
}

inline std::system_error replaceFailure(const std::filesystem::path& file, std::error_code error)
{
    // what() is "cannot replace FILE: " and the code's message.
    return std::system_error(error, cannotReplace(file));
}

// What a writer says when the folder of the file it writes was moved or
// removed while it wrote: "cannot replace /music/take.wav: its folder /music
// was moved or removed while it was being written".
inline std::runtime_error folderGoneFailure(const std::filesystem::path& file)
{
    return replaceFailure(file, "its folder " + file.parent_path().string()
            + " was moved or removed while it was being written");
}

// Whether the folder of file is no longer there: a call on the file that
// failed then tells nothing but that.
inline bool folderIsGone(const std::filesystem::path& file)
{
    std::error_code error;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    return !std::filesystem::is_directory(folder, error)
        && (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory || !error);
}

} // namespace zorv::platform
