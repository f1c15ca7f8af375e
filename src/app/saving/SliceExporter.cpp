#include "app/saving/SliceExporter.h"

#include "app/saving/ClipWriter.h"
#include "app/saving/FolderAccess.h"
#include "platform/files/DocumentPath.h"
#include "audio/file/ReadableAudioExtensions.h"
#include "app/saving/SaveAlerts.h"
#include "app/saving/SliceStaging.h"
#include "app/saving/Trash.h"
#include "dsp/ops/AudioEditorOps.h"
#include "platform/files/EachAnswered.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/FileSystemDeadline.h"
#include "platform/files/KeptRights.h"
#include "platform/files/LockedTemporary.h"
#include "platform/files/LookWithin.h"
#include "platform/files/SameFileIndex.h"
#include "platform/text/NumberFormat.h"
#include "platform/text/WordList.h"
#include "platform/threads/LongWork.h"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace zorv::SliceExporter {

namespace fs = std::filesystem;

namespace {

// The name of the folder or file a path leads to, for the user's eyes.
std::string lastComponent(const fs::path& path)
{
    const fs::path made = DocumentPath::absolute(path);
    const fs::path name = made.has_filename() ? made.filename() : made.parent_path().filename();
    return name.string();
}

std::string extensionOf(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension.empty() ? extension : extension.substr(1);
}

void createFolder(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw std::runtime_error("The folder “" + lastComponent(folder) + "” could not be created: " + error.message() + ".");
}

// A file the export would write over or move to the Trash that is open in a
// window: the document's own, or another window's.
struct OpenFile {
    fs::path file;
    bool own = false;
};

// The first of the earlier files, then of the slices' names, that is one of
// `open`: the document's own file, then the other windows'.
std::optional<OpenFile> firstOpen(const platform::SameFileIndex& open,
    const std::vector<EarlierFile>& earlier, const fs::path& folder, const std::vector<std::string>& names)
{
    const auto found = [&](const fs::path& file, const std::optional<platform::FileStamp>& stamp) {
        const auto at = open.find(file, platform::TimelyStamp{true, stamp});
        return at ? std::optional<OpenFile>(OpenFile{file, *at == 0}) : std::nullopt;
    };
    for (const EarlierFile& file : earlier)
        if (auto openFile = found(file.path, file.stamp))
            return openFile;
    for (const std::string& name : platform::eachAnswered(names))
        if (auto openFile = found(folder / name, platform::FileStamp::of(folder / name)))
            return openFile;
    return std::nullopt;
}

// Who the file system shows as the owner of what this person makes in
// folder: this user, or where every file shows as its mount's owner's (a
// stick shared through FUSE) that owner. Seen on a staging folder made
// there for the moment; this user where none can be made.
uid_t ownerOfNewFiles(const fs::path& folder)
{
    std::error_code error;
    const auto probe = platform::LockedTemporary::folderIn(folder, platform::LockedTemporary::Kind::sliceFolder, error);
    struct stat made {};
    return probe && ::fstat(probe->fd(), &made) == 0 ? made.st_uid : ::geteuid();
}

// "“Kick-01.wav” and 2 more files cannot be moved to the Trash: they belong
// to alice, who could not get them back from yours."
std::string othersFilesMessage(const std::vector<fs::path>& theirs, const std::vector<uid_t>& owners)
{
    std::vector<std::string> names;
    for (const uid_t owner : owners)
        names.push_back(platform::userName(owner));
    const size_t more = theirs.size() - 1;
    const bool one = more == 0;
    return "“" + theirs.front().filename().string() + "”"
        + (one ? "" : " and " + std::to_string(more) + (more == 1 ? " more file" : " more files"))
        + " cannot be moved to the Trash: " + (one ? "it belongs" : "they belong") + " to " + platform::listed(names)
        + ", who could not get " + (one ? "it" : "them") + " back from yours.";
}

// Why the earlier files must not go to this person's Trash, which nobody
// else may enter: some are another person's. Nothing when every one is
// owned as what the exporter makes in the folder is, so that where the file
// system shows one owner for everything, nobody's files are refused (that
// is looked at only where a file shows somebody else as its owner).
std::optional<std::string> othersFilesProblem(const fs::path& folder, const std::vector<fs::path>& earlier)
{
    std::vector<std::pair<fs::path, uid_t>> shownAsOthers;
    for (const fs::path& file : platform::eachAnswered(earlier)) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) == 0 && info.st_uid != ::geteuid())
            shownAsOthers.emplace_back(file, info.st_uid);
    }
    if (shownAsOthers.empty())
        return std::nullopt;
    const uid_t own = ownerOfNewFiles(folder);
    std::vector<fs::path> theirs;
    std::vector<uid_t> owners;
    for (const auto& [file, owner] : shownAsOthers) {
        if (owner == own)
            continue;
        theirs.push_back(file);
        if (std::find(owners.begin(), owners.end(), owner) == owners.end())
            owners.push_back(owner);
    }
    if (theirs.empty())
        return std::nullopt;
    return othersFilesMessage(theirs, owners);
}

// What the export finds in the folder before it asks to replace anything,
// and the first reason it finds not to go on.
struct Findings {
    std::vector<EarlierFile> earlier;
    std::optional<std::string> problem;
    std::optional<OpenFile> open;
};

// Looks at the folder as the export must before asking: each earlier file
// once, and a slice's name where the folder holds it. A write-protected file
// is thrown (refuseWriteProtected). Any thread; it may wait on the disk, and
// tells after each file that it answered (platform::eachAnswered).
Findings findBeforeAsking(const fs::path& folder, const std::vector<std::string>& names,
    const platform::SameFileIndex& open)
{
    Findings found;
    const std::vector<fs::path> files = earlierAudioFiles(folder);
    // What the export checks and asks about is what it may trash.
    for (const fs::path& file : platform::eachAnswered(files))
        found.earlier.push_back(EarlierFile::at(file));
    found.problem = othersFilesProblem(folder, files);
    if (!found.problem)
        found.problem = Trash::problem(files);
    if (found.problem)
        return found;
    found.open = firstOpen(open, found.earlier, folder, names);
    if (!found.open)
        refuseWriteProtected(folder, names, files);
    return found;
}

// Where the export goes, looked at before anything is asked.
struct Place {
    std::optional<std::string> nameProblem;
    bool folderExists = false;
};

// Whether the file system takes the slices' names in the folder (looked at
// only for slices of a known extension), and whether the folder is there.
// Any thread; it may wait on the disk.
Place placeOf(const fs::path& folder, const std::string& name, int64_t count,
    const std::optional<std::string>& extension)
{
    Place place;
    if (extension && count > 0)
        place.nameProblem = nameProblem(name, count, *extension, folder);
    platform::fileSystemAnswered();
    std::error_code error;
    place.folderExists = fs::exists(folder, error);
    return place;
}

} // namespace

fs::path sliceFolder(const fs::path& file, const std::string& fileStem)
{
    return file.parent_path() / (fileStem + ".slices");
}

std::string sliceFileStem(const std::string& name, int64_t index, int64_t count)
{
    std::string safe = name;
    std::replace(safe.begin(), safe.end(), '/', '-');
    std::replace(safe.begin(), safe.end(), ':', '-');
    const int width = std::max<int>(2, int(std::to_string(count).size()));
    return safe + platform::formatC("-%0*lld", width, static_cast<long long>(index + 1));
}

std::string permissionMessage(const fs::path& sliceFolder)
{
    return "Saving slices writes the folder “" + lastComponent(sliceFolder) + "” in “"
        + lastComponent(sliceFolder.parent_path()) + "”. Click Allow to let Zorv Audio Editor write in this folder.";
}

std::optional<std::string> nameProblem(const std::string& name, int64_t count, const std::string& extension,
    const fs::path& folder)
{
    if (name.find('\0') != std::string::npos)
        return std::string("The slices name cannot contain a NUL character.");
    // The last slice's name is the longest: its number has the most digits.
    const std::string suffix = sliceFileStem("", count - 1, count) + "." + extension;
    const std::size_t length = sliceFileStem(name, count - 1, count).size() + 1 + extension.size();
    const std::size_t longest = Trash::longestName(folder);
    if (length > longest)
        return "The slices name is too long: with “" + suffix + "” added it makes a file name of "
            + std::to_string(length) + " bytes, and slice files here can have at most " + std::to_string(longest)
            + " (the rest is kept for the Trash). Choose a shorter name.";
    return std::nullopt;
}

std::vector<fs::path> earlierAudioFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : platform::FolderListing(folder))
        if (ReadableAudioExtensions::contains(extensionOf(entry.path())))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool askToReplace(QWidget* window, const fs::path& folder, int64_t fileCount, const DialogRunner& run)
{
    QMessageBox box(window);
    box.setIcon(QMessageBox::Warning);
    box.setText(QString::fromStdString("Replace the slices in “" + lastComponent(folder) + "”?"));
    const std::string count = fileCount == 1 ? "1 audio file" : std::to_string(fileCount) + " audio files";
    box.setInformativeText(QString::fromStdString("The folder already holds " + count + ". They will be moved to the Trash."));
    QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(replace);
    box.setEscapeButton(cancel);
    run(box);
    return box.clickedButton() == replace;
}

std::string noticeText(int64_t sliceCount, const fs::path& folder)
{
    const std::string count = sliceCount == 1 ? "1 slice" : std::to_string(sliceCount) + " slices";
    return "Saved " + count + " to “" + lastComponent(folder) + "”";
}

std::vector<std::string> sliceFileNames(const std::string& name, int64_t count, const std::string& extension)
{
    std::vector<std::string> names;
    for (int64_t i = 0; i < count; ++i)
        names.push_back(sliceFileStem(name, i, count) + "." + extension);
    return names;
}

void refuseWriteProtected(const fs::path& folder, const std::vector<std::string>& names,
    const std::vector<fs::path>& replacing)
{
    for (const fs::path& file : platform::eachAnswered(replacing))
        platform::refuseWriteProtected(file);
    // New files of the writer's own take the names: earlier ones there go
    // to the Trash.
    platform::ReplaceOptions options;
    options.keepsRights = false;
    for (const std::string& name : platform::eachAnswered(names))
        platform::replacementTarget(folder / name, options);
}

AudioEditorNotice write(const AudioFileContents& contents, const std::optional<fs::path>& file,
    const std::vector<FrameRange>& slices, const std::string& name, const SliceAudio& audio, const fs::path& folder,
    const std::vector<EarlierFile>& replacing)
{
    const int64_t count = int64_t(slices.size());
    const std::vector<std::string> names = sliceFileNames(name, count, ClipWriter::clipExtension(contents, file));
    createFolder(folder);
    SliceStaging staging(folder);
    for (int64_t i = 0; i < count; ++i) {
        const AudioEditorBuffer clip = AudioEditorOps::sliceFaded(
            AudioEditorOps::slice(audio.buffer, slices[size_t(i)]), audio.fadeInSamples, audio.fadeOutSamples);
        staging.add(names[size_t(i)], [&](const fs::path& at) { ClipWriter::write(contents, clip, at); });
    }
    staging.replace(replacing);
    return AudioEditorNotice::make(noticeText(count, folder), folder);
}

std::optional<AudioEditorNotice> run(const Export& request)
{
    if (!request.file || !request.window || !request.audio)
        return std::nullopt;
    const fs::path folder = sliceFolder(*request.file, request.fileStem);
    const auto refuseForDisk = [&] {
        SaveAlerts::presentRefusedForDiskNotAnswering(request.window, folder.parent_path(), request.run);
    };
    const std::optional<std::string> extension = request.contents
        ? std::optional(ClipWriter::clipExtension(*request.contents, request.file))
        : std::nullopt;
    const auto place = platform::lookWithin<Place>(folder,
        [folder, extension, name = request.name, count = int64_t(request.slices.size())] {
            return placeOf(folder, name, count, extension);
        });
    if (!place) {
        refuseForDisk();
        return std::nullopt;
    }
    if (place->nameProblem) {
        SaveAlerts::presentWriteError(request.window, *place->nameProblem, request.run);
        return std::nullopt;
    }
    if (request.confirmEq && !request.confirmEq())
        return std::nullopt;
    if (!request.contents)
        return std::nullopt;
    const AudioFileContents& contents = *request.contents;
    const fs::path target = place->folderExists ? folder : request.file->parent_path();
    const std::vector<std::string> names
        = sliceFileNames(request.name, int64_t(request.slices.size()), *extension);

    std::optional<AudioEditorNotice> notice;
    FolderAccess access{target, request.window, permissionMessage(folder), request.defaults, request.run};
    if (request.writeError)
        access.writeError = request.writeError;
    access.withAccess([&] {
        std::optional<Findings> found;
        if (!SaveAlerts::writeReportingErrors(request.window,
                [&] {
                    // The document's own file first: an earlier slice that is
                    // it is told apart.
                    std::vector<fs::path> open{*request.file};
                    open.insert(open.end(), request.openElsewhere.begin(), request.openElsewhere.end());
                    found = platform::lookWithin<Findings>(folder, open,
                        [folder, names](const platform::SameFileIndex& openFiles) {
                            return findBeforeAsking(folder, names, openFiles);
                        });
                }, request.run))
            return;
        if (!found) {
            refuseForDisk();
            return;
        }
        if (found->problem) {
            SaveAlerts::presentWriteError(request.window, *found->problem, request.run);
            return;
        }
        if (found->open) {
            if (request.tellOpen)
                request.tellOpen(found->open->file, found->open->own);
            return;
        }
        if (!found->earlier.empty()) {
            std::vector<fs::path> earlier;
            for (const EarlierFile& file : found->earlier)
                earlier.push_back(file.path);
            const bool replace = request.confirmReplace
                ? request.confirmReplace(folder, earlier)
                : askToReplace(request.window, folder, int64_t(earlier.size()), request.run);
            if (!replace)
                return;
        }
        SaveAlerts::writeReportingErrors(request.window, [&] {
            notice = platform::longWork([&, audio = request.audio()] {
                return write(contents, request.file, request.slices, request.name, audio, folder, found->earlier);
            });
        }, request.run);
    });
    return notice;
}

} // namespace zorv::SliceExporter
