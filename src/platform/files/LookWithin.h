#pragma once

#include "platform/files/FileSystemDeadline.h"
#include "platform/threads/LongWork.h"

#include <filesystem>
#include <functional>
#include <optional>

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

} // namespace zorv::platform
