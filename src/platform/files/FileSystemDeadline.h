#pragma once

#include "platform/files/FileStamp.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

// Calls about a file that the main thread makes with a deadline: a stick or a
// network mount that stopped answering holds such a call in the kernel for
// as long as it likes, and no window may wait that long. The call runs on a
// thread of its own; past the deadline the caller goes on without its answer
// while the call finishes by itself, whenever the file system lets it. The
// deadline is for the file system's silence, not for the work: a call made
// of many (a look through a folder of a thousand files on a slow network
// share) tells each answer it had (fileSystemAnswered), and is given up only
// where one of them is not had within the patience.
namespace zorv::platform {

// How long the main thread waits for a file system before taking it as not
// answering: far above what any file system that answers takes.
inline constexpr std::chrono::milliseconds kFileSystemPatience{1000};

// Runs call, file-system calls about `file`, on a thread of its own and
// waits for it as long as its file system answers: true once it finished
// (what it threw thrown here), false once `patience` went by without it
// finishing or telling of an answer (fileSystemAnswered) since it started
// or last told. While an earlier call about the same file has not finished,
// this one is not started and answers false at once, so calls stuck on one
// file never pile up. Any thread.
bool finishedWithin(const std::filesystem::path& file, std::function<void()> call,
    std::chrono::milliseconds patience = kFileSystemPatience);

// finishedWithin for a call that answers a value: nothing when it did not
// answer in time.
template <class T>
std::optional<T> answerWithin(const std::filesystem::path& file, std::function<T()> call,
    std::chrono::milliseconds patience = kFileSystemPatience)
{
    // Shared with the call, which may outlive this wait.
    auto answer = std::make_shared<std::optional<T>>();
    if (!finishedWithin(file, [answer, call = std::move(call)] { answer->emplace(call()); }, patience))
        return std::nullopt;
    return std::move(*answer);
}

// Tells the wait for the call this thread runs for finishedWithin that its
// file system just answered: the patience starts again. A call made of many
// tells after each (each file of a folder it looks through), so that only a
// file system silent for the patience gives it up, however long it all
// takes. Nothing on a thread that runs no such call. Cheap.
void fileSystemAnswered();

// A file's stamp as its file system answered it within the patience.
struct TimelyStamp {
    // False when the file system did not answer in time: nothing is known.
    bool answered = false;
    // Once answered: the file's stamp, or nothing when there is no file.
    std::optional<FileStamp> stamp;
};

// FileStamp::of within the patience.
TimelyStamp stampWithin(const std::filesystem::path& file,
    std::chrono::milliseconds patience = kFileSystemPatience);

} // namespace zorv::platform
