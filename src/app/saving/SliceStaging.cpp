#include "app/saving/SliceStaging.h"

#include "app/saving/Trash.h"
#include "platform/files/AtomicFile.h"

#include <stdexcept>
#include <system_error>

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
    added_.emplace_back(fileName, waiting);
}

EarlierFile EarlierFile::at(const fs::path& path)
{
    return {path, platform::FileStamp::of(path)};
}

// Moves each earlier file to the Trash, noting where it went; one that is no
// longer the file the export checked stays, and the move stops there.
void SliceStaging::trash(const std::vector<EarlierFile>& earlier,
    std::vector<std::pair<fs::path, fs::path>>& trashed) const
{
    for (const EarlierFile& file : earlier) {
        const std::optional<platform::FileStamp> now = platform::FileStamp::of(file.path);
        // A file gone is the Trash's to report.
        if (now && now != file.stamp)
            throw SliceNameTakenError("“" + file.path.filename().string()
                + "” changed while the slices were being written, so it was not moved to the Trash and nothing "
                  "there was changed. No slice was saved.");
        trashed.emplace_back(file.path, Trash::move(file.path));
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
    std::vector<std::pair<fs::path, fs::path>> trashed; // where each was, where it is now
    size_t placed = 0;
    try {
        trash(earlier, trashed);
        for (; placed < added_.size(); ++placed) {
            const auto& [name, waiting] = added_[placed];
            const std::error_code error = platform::renameWithoutReplacing(waiting, folder_ / name);
            if (error == std::errc::file_exists)
                break;
            if (error)
                throw std::runtime_error("“" + name + "” could not be written: " + error.message() + ".");
        }
    } catch (...) {
        // Back out in reverse: the new slices leave the names the earlier
        // files come back to.
        std::error_code ignored;
        while (placed > 0) {
            --placed;
            fs::rename(folder_ / added_[placed].first, added_[placed].second, ignored);
        }
        for (auto it = trashed.rbegin(); it != trashed.rend(); ++it)
            Trash::restore(it->second, it->first);
        throw;
    }
    if (placed < added_.size())
        throw takenName(added_[placed].first, placed, !trashed.empty());
}

} // namespace zorv
