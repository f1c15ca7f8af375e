#include "app/document/AudioDocument.h"

#include "platform/files/DocumentPath.h"
#include "app/saving/DiskNotAnsweringNotice.h"
#include "app/saving/DocumentSaver.h"
#include "app/saving/SaveAlerts.h"
#include "app/saving/SaveAsPanel.h"
#include "app/saving/SelectionSaver.h"
#include "app/saving/SliceExporter.h"

#include <exception>
#include <optional>

namespace zorv {

// Every command here may run a modal panel or alert, whose event loop can
// close the document meanwhile: each holds the document until it is done.

QWidget* AudioDocument::windowWidget() const
{
    return window_ ? window_->widget() : nullptr;
}

bool AudioDocument::confirmEqBeforeSaving()
{
    const auto self = shared_from_this();
    return SaveAlerts::confirmEqBeforeSaving(
        {eqPending(), windowWidget(), model_->selection.peek().has_value(), [this] { applyEq(); }, runDialog});
}

namespace {

QString fileNameText(const std::string& name)
{
    return QString::fromStdString(name);
}

SaveSource saveSource(const AudioEditorModel& model)
{
    return {model.buffer.peek(), model.markerFrames.peek().inFileOrder(), model.loopPoints.peek()};
}

// DocumentSaver::save as long work, on what the caller holds: nothing of
// the window's changes it until the work is done, and the document takes
// what was written afterwards. Where the disk holds the
// work, it says so over the window (DiskNotAnsweringNotice), whose input
// alone waits, at once where the disk did not answer the look the save
// took as it started.
DocumentSaver::Saved savedLong(QWidget* window, const std::optional<AudioFileContents>& contents,
    const SaveSource& source, const std::filesystem::path& destination, const std::optional<AudioSaveFormat>& format,
    const platform::ReplaceOptions& options, bool answeredAtStart = true)
{
    return DiskNotAnsweringNotice::waitFor(window, destination,
        [&contents, &source, &destination, &format, &options] {
            return DocumentSaver::save(contents, source, destination, format, options);
        }, answeredAtStart);
}

} // namespace

void AudioDocument::saveDocument()
{
    const auto self = shared_from_this();
    if (!confirmEqBeforeSaving())
        return;
    // A file the system cannot write back, or none yet, needs a new one.
    if ((contents_ && DocumentSaver::needsSaveAs(*contents_)) || !fileURL_) {
        showSaveAsPanel();
        return;
    }
    // Another program's version of the file is not written over unasked:
    // neither one there now nor one that arrives while the file is written.
    // The writer replaces only the version the person knows of: the one the
    // document read or wrote, or the one there when they chose to save over
    // it.
    const std::filesystem::path destination = *fileURL_;
    // Asked within the file system's patience, the one look that tells
    // whether the disk answers as the save starts: one that does not
    // counts as no change known; the write then waits for it as long work,
    // telling so meanwhile (savedLong), and still checks the version before
    // it replaces the file.
    const platform::TimelyStamp now = platform::stampWithin(destination);
    if (now.answered && SaveAlerts::refusedBeforeAsking(windowWidget(), destination, runDialog)) {
        // Marking the file read-only changed it too; whichever way it
        // changed, a file that cannot be written is not asked about.
        return;
    }
    // Without a version of its own (none known: no file), anything found
    // there is another program's.
    platform::ExpectedVersion expected = fileStamp_ ? platform::ExpectedVersion::version(*fileStamp_)
        : now.stamp                                 ? platform::ExpectedVersion::version(*now.stamp)
                                                    : platform::ExpectedVersion::absent();
    if (changedOnDisk(now)) {
        if (!confirmSavingOverChangedFile())
            return;
        expected = platform::ExpectedVersion::ofWithin(destination);
    }
    SaveAlerts::writeAskingAboutChanges(windowWidget(), destination, expected,
        [&](const platform::ExpectedVersion& version) {
            const auto saved = savedLong(windowWidget(), contents_, saveSource(*model_), destination,
                std::nullopt, options(version), now.answered);
            didWrite(saved.contents, destination, saved.stamp);
        }, runDialog);
}

platform::ReplaceOptions AudioDocument::options(const platform::ExpectedVersion& expected) const
{
    platform::ReplaceOptions options;
    options.expected = expected;
    options.hooks = saveHooks;
    return options;
}

bool AudioDocument::confirmSavingOverChangedFile()
{
    return SaveAlerts::confirmSavingOverChangedFile(windowWidget(), fileNameText(displayName()), runDialog);
}

void AudioDocument::runSaveAsPanel()
{
    const auto self = shared_from_this();
    if (confirmEqBeforeSaving())
        showSaveAsPanel();
}

void AudioDocument::showSaveAsPanel()
{
    QWidget* window = windowWidget();
    if (!window || !contents_)
        return;
    // The file of another window stays that window's: refused in the panel,
    // before it asks about replacing, and again for whatever it answered.
    const auto refuse = [this](QWidget& over, const std::filesystem::path& file) {
        return refuseFileOpenInAWindow(over, file, false);
    };
    const auto choice = zorv::runSaveAsPanel({window, contents_->format, contents_->canSaveInPlace(), fileURL_,
                                              fileStem(), &defaults_, runDialog, refuse});
    if (!choice || refuse(*window, choice->file))
        return;
    const bool written = SaveAlerts::writeAskingAboutChanges(window, choice->file, choice->expected,
        [&](const platform::ExpectedVersion& version) {
            const auto saved = savedLong(
                window, contents_, saveSource(*model_), choice->file, choice->format, options(version));
            didWrite(saved.contents, choice->file, saved.stamp);
        }, runDialog);
    if (written && onSavedAs)
        onSavedAs(choice->file);
}

bool AudioDocument::refuseFileOpenInAWindow(QWidget& over, const std::filesystem::path& file, bool ownFileToo)
{
    const QString name = fileNameText(file.filename().string());
    if (ownFileToo && fileURL_ && DocumentPath::sameFile(*fileURL_, file))
        SaveAlerts::presentFileOpenHere(&over, name, runDialog);
    else if (isFileOpenElsewhere && isFileOpenElsewhere(file))
        SaveAlerts::presentFileOpenElsewhere(&over, name, runDialog);
    else
        return false;
    return true;
}

void AudioDocument::revertDocumentToSaved()
{
    const auto self = shared_from_this();
    if (!fileURL_ || !SaveAlerts::confirmRevert(windowWidget(), fileNameText(displayName()), runDialog))
        return;
    try {
        revertToSaved();
    } catch (const std::exception& error) {
        presentError(error.what());
    }
}

void AudioDocument::runSaveSelectionPanel()
{
    const auto self = shared_from_this();
    SelectionSaver::Command command{
        windowWidget(),
        contents_,
        fileURL_,
        fileStem(),
        [this] { return model_->selection.peek(); },
        [this] { return model_->buffer.peek(); },
        [this] { return confirmEqBeforeSaving(); },
        runDialog,
        saveHooks,
    };
    // Not over a file open in a window: its window would show what the file
    // no longer holds, and a Save would write that back.
    command.refuse = [this](QWidget& over, const std::filesystem::path& file) {
        return refuseFileOpenInAWindow(over, file, true);
    };
    SelectionSaver::run(command);
}

void AudioDocument::saveSlices(const std::vector<FrameRange>& slices, const std::string& name)
{
    const auto self = shared_from_this();
    SliceExporter::Export request;
    request.window = windowWidget();
    request.file = fileURL_;
    request.fileStem = fileStem();
    request.contents = contents_;
    request.slices = slices;
    request.name = name;
    request.audio = [this] {
        return SliceExporter::SliceAudio{
            model_->buffer.peek(), model_->sliceFadeInSamples.peek(), model_->sliceFadeOutSamples.peek()};
    };
    request.confirmEq = [this] { return confirmEqBeforeSaving(); };
    request.defaults = &defaults_;
    request.run = runDialog;
    if (filesOpenElsewhere)
        request.openElsewhere = filesOpenElsewhere();
    request.tellOpen = [this](const std::filesystem::path& file, bool own) {
        const QString name = fileNameText(file.filename().string());
        if (own)
            SaveAlerts::presentFileOpenHere(windowWidget(), name, runDialog);
        else
            SaveAlerts::presentFileOpenElsewhere(windowWidget(), name, runDialog);
    };
    if (auto notice = SliceExporter::run(request))
        model_->slicerNotice.set(*notice);
}

} // namespace zorv
