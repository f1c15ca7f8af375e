#include "app/saving/Trash.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/EachAnswered.h"

#include <QByteArray>
#include <QDir>
#include <QStorageInfo>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <ctime>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::Trash {

namespace fs = std::filesystem;

namespace {

// Names in the Trash past the file's own: "<stem>-2.<extension>" up to
// "-9999", within the room longestName() keeps for them.
constexpr int lastNumber = 9999;

// The folder itself when it exists, else the nearest one above it.
fs::path nearestExisting(fs::path folder)
{
    std::error_code error;
    while (!folder.empty() && !fs::is_directory(folder, error) && folder != folder.parent_path())
        folder = folder.parent_path();
    return folder;
}

std::size_t longestNameFor(long nameMax)
{
    constexpr std::size_t recordRoom = std::string_view("-0001.trashinfo").size();
    const std::size_t limit = nameMax > 0 ? std::size_t(nameMax) : std::size_t(NAME_MAX);
    return limit > recordRoom ? limit - recordRoom : 0;
}

// The Trash that takes the file, as the desktop's Trash rules choose it:
// the home Trash for a file on the home folder's volume, else the volume's
// own; where that volume has none the person may use, the home Trash (a
// move there works only where it is on the same file system), with the
// volume's top and why it has none.
struct Chosen {
    TrashFolder trash;
    std::optional<fs::path> volumeTop;
    std::vector<std::string> whyNone;
};

Chosen chosenTrash(const fs::path& file, TrashFolder::Missing missing)
{
    const QStorageInfo volume(QString::fromStdString(fs::absolute(file).string()));
    if (!volume.isValid() || volume == QStorageInfo(QDir::home()))
        return {TrashFolder::home(), std::nullopt, {}};
    const fs::path top = volume.rootPath().toStdString();
    TrashOnVolume own = TrashFolder::onVolume(top, missing);
    if (own.trash)
        return {std::move(*own.trash), std::nullopt, {}};
    return {TrashFolder::home(), top, std::move(own.whyNone)};
}

// Whether the file is on another volume than its Trash (a move is a
// rename, which never crosses volumes).
bool onAnotherVolume(const fs::path& file, const Chosen& chosen)
{
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0 && chosen.trash.device() != info.st_dev;
}

// Why the volume the file is on has no Trash the person may use, to follow
// "has no Trash you may use".
std::string whyNoneOnVolume(const Chosen& chosen)
{
    const std::string cannotMake = "none can be made in “" + chosen.volumeTop->string() + "”";
    if (chosen.whyNone.size() == 1 && chosen.whyNone.front() == cannotMake)
        return " and " + cannotMake;
    std::string why;
    for (const std::string& clause : chosen.whyNone)
        why += (why.empty() ? ": " : "; ") + clause;
    return why;
}

// Why a file on another volume than its Trash's cannot go there; nothing
// when it can.
std::optional<std::string> otherVolumeProblem(const fs::path& file, const Chosen& chosen)
{
    if (!onAnotherVolume(file, chosen))
        return std::nullopt;
    const std::string folder = fs::absolute(file).parent_path().filename().string();
    if (!chosen.volumeTop)
        return "The files in “" + folder + "” cannot be moved to the Trash: the Trash is on another volume.";
    return "The files in “" + folder + "” cannot be moved to the Trash: the volume they are on has no Trash you "
        "may use" + whyNoneOnVolume(chosen) + ", and your own Trash is on another volume. Nothing was changed; move "
        "or delete them yourself first.";
}

// The name of the file in the Trash when it holds `name` already: number
// 2 and on before its extension.
std::string numbered(const std::string& name, int number)
{
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    return stem + "-" + std::to_string(number) + extension;
}

// The Trash's record of a file: where it was (percent-encoded) and when it
// was trashed, in local time.
std::string record(const TrashFolder& trash, const fs::path& file)
{
    const QByteArray where = QUrl::toPercentEncoding(QByteArray::fromStdString(trash.recordedPath(file).string()), "/");
    char when[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + where.toStdString() + "\nDeletionDate=" + when + "\n";
}

// Writes the record "<name>.trashinfo" where no record of that name is;
// false with errno set when it cannot (EEXIST: the name is taken).
bool writeRecord(int info, const std::string& name, const std::string& text)
{
    const std::string recordName = name + ".trashinfo";
    platform::FileDescriptor fd(
        ::openat(info, recordName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isOpen())
        return false;
    if (platform::writeAll(fd.get(), text) && fd.close() == 0)
        return true;
    const int error = errno;
    ::unlinkat(info, recordName.c_str(), 0);
    errno = error;
    return false;
}

NotMovedError notMoved(const fs::path& file, const std::string& why)
{
    return NotMovedError("“" + file.filename().string() + "” could not be moved to the Trash: " + why + ".");
}

// Why a step of the move failed with `error`: the Trash's folders are no
// longer where it is (removed or replaced since it was chosen), or the
// system's reason.
std::string whyFailed(const TrashFolder& trash, int error)
{
    if (trash.movedAway())
        return "the Trash “" + trash.path().string() + "” changed meanwhile";
    return std::generic_category().message(error);
}

} // namespace

std::size_t longestName(const fs::path& folder)
{
    const fs::path existing = nearestExisting(folder);
    return longestNameFor(::pathconf(existing.empty() ? "." : existing.c_str(), _PC_NAME_MAX));
}

std::optional<std::string> problem(const std::vector<fs::path>& files)
{
    if (files.empty())
        return std::nullopt;
    const Chosen chosen = chosenTrash(files.front(), TrashFolder::Missing::lookOnly);
    std::optional<std::string> unwritable;
    for (const int folder : {chosen.trash.info(), chosen.trash.files()}) {
        // A folder not made yet stands as the one it would be made in.
        if (!unwritable && ::faccessat(folder, ".", W_OK, AT_EACCESS) != 0)
            unwritable = "The Trash cannot be written: " + std::generic_category().message(errno) + ".";
    }
    const std::size_t longest = longestNameFor(::fpathconf(chosen.trash.info(), _PC_NAME_MAX));
    for (const fs::path& file : platform::eachAnswered(files)) {
        if (auto problem = otherVolumeProblem(file, chosen))
            return problem;
        if (unwritable)
            return unwritable;
        if (file.filename().string().size() > longest)
            return "“" + file.filename().string() + "” cannot be moved to the Trash: its name is too long.";
    }
    return std::nullopt;
}

Moved move(const fs::path& file)
{
    Chosen chosen = chosenTrash(file, TrashFolder::Missing::make);
    if (onAnotherVolume(file, chosen))
        throw notMoved(file, chosen.volumeTop
                ? "the volume it is on has no Trash you may use" + whyNoneOnVolume(chosen)
                : std::string("the Trash is on another volume"));
    const auto trash = std::make_shared<const TrashFolder>(std::move(chosen.trash));
    if (afterChoosing)
        afterChoosing(*trash);
    const std::string name = file.filename().string();
    const std::string text = record(*trash, file);
    for (int number = 1; number <= lastNumber; ++number) {
        const std::string inTrash = number == 1 ? name : numbered(name, number);
        // The record first, made only where none is: it holds the name.
        if (!writeRecord(trash->info(), inTrash, text)) {
            if (errno == EEXIST)
                continue;
            throw notMoved(file, whyFailed(*trash, errno));
        }
        const std::error_code error = platform::renameWithoutReplacing(AT_FDCWD, file, trash->files(), inTrash);
        if (!error)
            return {trash, inTrash};
        ::unlinkat(trash->info(), (inTrash + ".trashinfo").c_str(), 0);
        if (error != std::errc::file_exists)
            throw notMoved(file, whyFailed(*trash, error.value()));
    }
    throw notMoved(file, "the Trash holds too many files of that name");
}

std::error_code restore(const Moved& moved, const fs::path& original)
{
    if (const std::error_code error
        = platform::renameWithoutReplacing(moved.trash->files(), moved.name, AT_FDCWD, original))
        return error;
    ::unlinkat(moved.trash->info(), (moved.name + ".trashinfo").c_str(), 0);
    return {};
}

} // namespace zorv::Trash
