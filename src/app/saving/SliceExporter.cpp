#include "app/saving/SliceExporter.h"

#include "app/saving/ClipWriter.h"
#include "app/saving/FolderAccess.h"
#include "app/document/ReadableAudioExtensions.h"
#include "app/saving/SaveAlerts.h"
#include "dsp/ops/AudioEditorOps.h"
#include "platform/NumberFormat.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace zorv::SliceExporter {

namespace fs = std::filesystem;

namespace {

// The last path component as it is written, for the user's eyes.
std::string lastComponent(const fs::path& path)
{
    const fs::path normal = path.lexically_normal();
    const fs::path name = normal.has_filename() ? normal.filename() : normal.parent_path().filename();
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

// The home Trash's folders, made when missing (as the desktop's Trash
// convention asks, private to the user). Without them Qt 6.4 reports
// success while it moves the file into "files" and "info" folders under the
// current directory.
void ensureHomeTrash()
{
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    for (const QString& part : {trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        if (!QDir().mkpath(part))
            return; // the move below then fails and says so
    }
    QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void moveToTrash(const fs::path& file)
{
    ensureHomeTrash();
    QString inTrash;
    if (!QFile::moveToTrash(QString::fromStdString(file.string()), &inTrash) || QDir::isRelativePath(inTrash))
        throw std::runtime_error("“" + file.filename().string() + "” could not be moved to the Trash.");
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

std::vector<fs::path> earlierAudioFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (ReadableAudioExtensions::contains(extensionOf(it->path())))
            files.push_back(it->path());
    }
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

AudioEditorNotice write(const AudioFileContents& contents, const std::optional<fs::path>& file,
    const std::vector<FrameRange>& slices, const std::string& name, const SliceAudio& audio, const fs::path& folder,
    const std::vector<fs::path>& replacing)
{
    const std::string extension = ClipWriter::clipExtension(contents, file);
    createFolder(folder);
    for (const fs::path& earlier : replacing)
        moveToTrash(earlier);
    const int64_t count = int64_t(slices.size());
    for (int64_t i = 0; i < count; ++i) {
        const fs::path destination = folder / (sliceFileStem(name, i, count) + "." + extension);
        const AudioEditorBuffer clip = AudioEditorOps::sliceFaded(
            AudioEditorOps::slice(audio.buffer, slices[size_t(i)]), audio.fadeInSamples, audio.fadeOutSamples);
        ClipWriter::write(contents, clip, destination);
    }
    return AudioEditorNotice::make(noticeText(count, folder), folder);
}

std::optional<AudioEditorNotice> run(const Export& request)
{
    if (!request.file || !request.window || !request.audio)
        return std::nullopt;
    if (request.confirmEq && !request.confirmEq())
        return std::nullopt;
    if (!request.contents)
        return std::nullopt;
    const AudioFileContents& contents = *request.contents;
    const fs::path folder = sliceFolder(*request.file, request.fileStem);
    std::error_code error;
    const fs::path target = fs::exists(folder, error) ? folder : request.file->parent_path();

    std::optional<AudioEditorNotice> notice;
    FolderAccess access{target, request.window, permissionMessage(folder), request.defaults, request.run};
    if (request.isWritable)
        access.isWritable = request.isWritable;
    access.withAccess([&] {
        const std::vector<fs::path> earlier = earlierAudioFiles(folder);
        if (!earlier.empty()) {
            const bool replace = request.confirmReplace
                ? request.confirmReplace(folder, earlier)
                : askToReplace(request.window, folder, int64_t(earlier.size()), request.run);
            if (!replace)
                return;
        }
        SaveAlerts::writeReportingErrors(request.window, [&] {
            notice = write(contents, request.file, request.slices, request.name, request.audio(), folder, earlier);
        }, request.run);
    });
    return notice;
}

} // namespace zorv::SliceExporter
