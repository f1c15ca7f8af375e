#pragma once

#include "platform/files/FileSystemDeadline.h"
#include "platform/files/SameFileIndex.h"
#include "platform/threads/LongWork.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zorv::platform {

// Runs look, calls that may wait on the disk of `file`, on a thread of its
// own within the file system's patience (answerWithin), while the windows
// go on answering as they do for long work: nothing when the disk
// did not answer in time. A look of many calls tells after each that the
// disk answered (fileSystemAnswered, eachAnswered), so that a slow disk is
// waited for to the end and only a silent one gives it up. What look throws
// is thrown here. Look must own what it uses: where the disk does not answer
// it outlives this call.
template <class T>
std::optional<T> lookWithin(const std::filesystem::path& file, std::function<T()> look)
{
    return longWork([&] { return answerWithin<T>(file, std::move(look)); });
}

// lookWithin for a look that compares what it finds with other files
// (the open documents'), wherever they are: those are asked about first
// (SameFileIndex::within) and given to `look` as an index, the windows
// answering meanwhile.
template <class T>
std::optional<T> lookWithin(const std::filesystem::path& file, const std::vector<std::filesystem::path>& beside,
    std::function<T(const SameFileIndex& beside)> look)
{
    return longWork([&]() -> std::optional<T> {
        auto index = std::make_shared<const SameFileIndex>(SameFileIndex::within(beside));
        return answerWithin<T>(file, [index, look = std::move(look)] { return look(*index); });
    });
}

} // namespace zorv::platform
