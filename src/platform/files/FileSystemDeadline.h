#pragma once

#include "platform/files/FileStamp.h"
#include "platform/threads/Patience.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Calls on a disk that may not answer, made with a deadline: a stick or a
// network mount that stopped answering holds such a call in the kernel for
// as long as it likes, and no window (nor the end of a run) may wait that
// long. The call runs on a thread of its own; past the deadline the caller
// goes on without its answer while the call finishes by itself, whenever
// the file system lets it. The deadline is for the file system's silence,
// not for the work: a call made of many (a look through a folder of a
// thousand files on a slow network share) tells each answer it had
// (fileSystemAnswered, or a loop over eachAnswered), and is given up only
// where one of them is not had within the patience.
//
// Nothing here waits for a call its caller gave up on, nor destroys what
// such a call shares with its caller: a call must own (share) everything it
// uses, as it may outlive its caller, and the process ends without it.
namespace zorv::platform {

// A wait with no limit: for tests and tools that must know a call landed,
// never for a window.
inline constexpr std::chrono::milliseconds kUntilItAnswers = std::chrono::milliseconds::max();

// Runs call, file-system calls about `file`, on a thread of its own and
// waits for it as long as its file system answers: true once it finished
// (what it threw thrown here), false once `patience` went by without it
// finishing or telling of an answer (fileSystemAnswered) since it started
// or last told, and longer by what it asked for (waitLonger). Calls about
// one file run one at a time: an earlier one whose caller still waits for
// it is waited for first, as its caller does (by its silence) within this
// patience. A disk (the file system the file is on, a path through links
// followed to it) that held a call its caller gave up on does not answer:
// until that call finished, this one is not started on it and answers
// false at once (one with no limit, kUntilItAnswers, waits for it), so a
// loop over many files on a stopped disk waits one patience in all, and
// calls stuck on one disk never pile up. Calls on other disks go on as
// ever. Any thread.
bool finishedWithin(const std::filesystem::path& file, std::function<void()> call,
    std::chrono::milliseconds patience = kFileSystemPatience);

// finishedWithin for a call about no one file, made once (the end of a run,
// keeping what it leaves on whichever disks): never refused nor waited for
// by another; the calls about a file inside it run as ever.
bool finishedWithin(std::function<void()> call, std::chrono::milliseconds patience);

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

// Waits at most `patience` until no call about `file` is under way, one its
// caller gave up on included (the disk may answer now); true once none is.
// Any thread.
bool idleWithin(const std::filesystem::path& file, std::chrono::milliseconds patience = kFileSystemPatience);

// Tests only: called as a wait for a call under way starts, idleWithin's for
// one about `file`, or that of a call about `file` with no limit for one
// given up on its disk, on the waiting thread with the calls' lock held, so
// that the call waited for cannot finish before the wait is under way: a
// test lets that call answer there, knowing it is waited for. It may not
// call into this runner. One hook at a time; nullptr removes it.
void setWaitTestHook(std::function<void(const std::filesystem::path& file)> hook);

// Tells the wait for the call this thread runs for finishedWithin that its
// file system just answered: the patience starts again. A call made of many
// tells after each (each file of a folder it looks through), so that only a
// file system silent for the patience gives it up, however long it all
// takes. Nothing on a thread that runs no such call. Cheap.
void fileSystemAnswered();

// Tells the wait for the call this thread runs that it may take `more`
// longer: a wait for another program (a lock it holds) is no silence of the
// disk. Nothing on a thread that runs no such call.
void waitLonger(std::chrono::milliseconds more);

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

// The stamps of many files (the open documents'), in their order, each as
// stampWithin answers it (so a stopped disk costs one patience for all its
// files: finishedWithin).
std::vector<TimelyStamp> stampsWithin(const std::vector<std::filesystem::path>& files,
    std::chrono::milliseconds patience = kFileSystemPatience);

} // namespace zorv::platform
