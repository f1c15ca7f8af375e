#include "app/saving/SliceStaging.h"

#include "app/saving/LeftInTrashError.h"
#include "app/saving/Trash.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileDescriptor.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

namespace zorv {

namespace fs = std::filesystem;

namespace {

// The part of a file name from its last dot on ("" without one).
std::string dottedExtension(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : fileName.substr(dot);
}

// The text with every mention of `from` turned into `to`.
std::string replacedPath(std::string text, const fs::path& from, const fs::path& to)
{
    const std::string a = from.string(), b = to.string();
    for (size_t at = text.find(a); at != std::string::npos; at = text.find(a, at + b.size()))
        text.replace(at, a.size(), b);
    return text;
}

} // namespace

SliceStaging::SliceStaging(fs::path folder)
    : folder_(std::move(folder))
{
    std::error_code error;
    staging_ = platform::LockedTemporary::folderIn(folder_, platform::LockedTemporary::Kind::sliceFolder, error);
    if (!staging_)
        throw unwritableFolder(error);
}

std::runtime_error SliceStaging::unwritableFolder(const std::error_code& error) const
{
    return std::runtime_error("The folder “" + folder_.filename().string() + "” could not be written: "
        + error.message() + ".");
}

void SliceStaging::add(const std::string& fileName, const std::function<void(const fs::path&)>& write)
{
    std::error_code error;
    const std::optional<fs::path> staged
        = staging_->stage(std::to_string(added_.size() + 1) + dottedExtension(fileName), error);
    if (!staged)
        throw unwritableFolder(error);
    const fs::path& waiting = *staged;
    try {
        write(waiting);
    } catch (const std::exception& error) {
        // The writer names the file it was given, which waits under our own
        // name; the person knows it by the name it was to have.
        throw std::runtime_error("“" + fileName + "” could not be written: "
            + replacedPath(error.what(), waiting, folder_ / fileName));
    }
    added_.push_back({fileName, waiting, std::nullopt});
}

EarlierFile EarlierFile::at(const fs::path& path)
{
    return {path, platform::FileStamp::of(path)};
}

// Moves each earlier file to the Trash, noting where it went; one that is no
// longer the file the export checked stays, and the move stops there.
void SliceStaging::trash(const std::vector<EarlierFile>& earlier,
    std::vector<std::pair<fs::path, Trash::Moved>>& trashed) const
{
    for (const EarlierFile& file : earlier) {
        // Gone already: there is nothing left to keep of it.
        struct stat entry {};
        if (::lstat(file.path.c_str(), &entry) != 0 && errno == ENOENT)
            continue;
        const std::optional<platform::FileStamp> now = platform::FileStamp::of(file.path);
        if (now && now != file.stamp)
            throw SliceNameTakenError("“" + file.path.filename().string()
                + "” changed while the slices were being written, so it was not moved to the Trash and nothing "
                  "there was changed. No slice was saved.");
        trashed.emplace_back(file.path, Trash::move(file.path));
    }
}

// Gives the slice its name where no file has it, noting its stamp there.
std::error_code SliceStaging::place(Added& slice) const
{
    const platform::FileDescriptor held(::open(slice.waiting.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const std::error_code error = platform::renameWithoutReplacing(slice.waiting, folder_ / slice.name);
    // The rename moved its change time: the stamp is taken after it.
    if (!error && held.isOpen())
        slice.placed = platform::FileStamp::ofOpen(held.get());
    return error;
}

// Moves the first `placed` slices back into the hidden folder, last first,
// so that the names are free for the earlier files to come back to. A name
// that no longer leads to the slice placed there holds another program's
// file, which stays.
void SliceStaging::unplace(size_t placed) const
{
    std::error_code ignored;
    while (placed > 0) {
        const Added& slice = added_[--placed];
        const fs::path at = folder_ / slice.name;
        if (slice.placed && platform::FileStamp::of(at) == slice.placed)
            fs::rename(at, slice.waiting, ignored);
    }
}

SliceNameTakenError SliceStaging::takenName(const std::string& name, size_t placed, bool trashedAny) const
{
    const std::string saved = placed == 0 ? std::string("no slice was saved")
        : std::to_string(placed) + " of " + std::to_string(added_.size())
            + (placed == 1 ? " slices was" : " slices were") + " saved in “" + folder_.filename().string() + "”";
    return SliceNameTakenError("Another file took the name “" + name
        + "” while the slices were being written; nothing there was changed. The export stopped there: " + saved
        + "." + (trashedAny ? " The earlier audio files are in the Trash." : ""));
}

void SliceStaging::replace(const std::vector<EarlierFile>& earlier)
{
    std::vector<std::pair<fs::path, Trash::Moved>> trashed; // where each was, where it is now
    size_t placed = 0;
    try {
        trash(earlier, trashed);
        for (; placed < added_.size(); ++placed) {
            Added& slice = added_[placed];
            const std::error_code error = place(slice);
            if (error == std::errc::file_exists)
                break;
            if (error)
                throw std::runtime_error("“" + slice.name + "” could not be written: " + error.message() + ".");
            if (afterPlacing)
                afterPlacing(slice.name);
        }
    } catch (...) {
        // Back out in reverse: the new slices leave the names the earlier
        // files come back to.
        unplace(placed);
        std::vector<LeftInTrashError::Left> left;
        for (auto it = trashed.rbegin(); it != trashed.rend(); ++it) {
            if (const std::error_code why = Trash::restore(it->second, it->first))
                left.insert(left.begin(), LeftInTrashError::Left{it->first, it->second.path(), why});
        }
        // The failure is told as it is, with what stays in the Trash. The
        // Trash's failures come before any slice takes its name.
        try {
            throw;
        } catch (const Trash::NotMovedError& failure) {
            const std::string told = std::string(failure.what()) + " No slice was saved"
                + (left.empty() ? " and nothing was changed." : ".");
            if (left.empty())
                throw std::runtime_error(told);
            throw LeftInTrashError(told, std::move(left));
        } catch (const std::exception& failure) {
            if (left.empty())
                throw;
            throw LeftInTrashError(failure.what(), std::move(left));
        }
    }
    if (placed < added_.size())
        throw takenName(added_[placed].name, placed, !trashed.empty());
}

} // namespace zorv
