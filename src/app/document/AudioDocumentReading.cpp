/*
 * Brings a file's contents into the document and tracks how the document and the file on disk
 * drift apart. A read yields contents and a stamp, adoptRead stores them, and loadModel moves the
 * samples into the editor model, leaving the rest of the contents behind. The edited mark compares
 * the model's content version with savedVersion_, and the disk check compares a new stamp with
 * fileStamp_. didWrite renews both after a save.
 */
#include "app/document/AudioDocument.h"

#include "platform/files/DocumentPath.h"
#include "platform/files/FileSystemDeadline.h"
#include "app/saving/DiskNotAnsweringNotice.h"

#include "audio/codec/AudioFileCodec.h"
#include "audio/codec/AudioFileLoopEditing.h"
#include "audio/file/ContentsReader.h"
#include "platform/text/NumberFormat.h"

#include <cmath>
#include <utility>

namespace zorv {

AudioFileContents AudioDocument::readContents(const std::filesystem::path& file)
{
    AudioFileContents contents = ContentsReader::read(file);
    // A file that decodes to no frames is refused here, so a document never adopts it through read
    // or revertToSaved.
    if (contents.buffer.frameCount() < 1)
        throw AudioFileError::unreadable(noAudioDetail);
    return contents;
}

void AudioDocument::adoptRead(const std::filesystem::path& file, AudioFileContents contents,
                              std::optional<platform::FileStamp> stamp)
{
    contents_ = std::move(contents);
    fileURL_ = DocumentPath::absolute(file);
    fileStamp_ = stamp;
    // On the first read the contents only wait here, and makeWindowControllers loads them.
    if (windowMade_)
        loadModel();
}

namespace {

// The file's contents with its stamp, taken before reading: a change while
// it is read counts as a change. Any thread.
std::pair<std::optional<platform::FileStamp>, AudioFileContents> stampedRead(const std::filesystem::path& file)
{
    std::optional<platform::FileStamp> stamp = platform::FileStamp::of(file);
    return {stamp, AudioDocument::readContents(file)};
}

} // namespace

void AudioDocument::read(const std::filesystem::path& file)
{
    auto [stamp, contents] = stampedRead(file);
    adoptRead(file, std::move(contents), stamp);
}

void AudioDocument::makeWindowControllers(const WindowFactory& factory)
{
    // The model is filled before the factory runs, so the window is built over loaded samples.
    loadModel();
    // Set even when the factory is empty, so a later revert reloads the model of a document
    // without a window.
    windowMade_ = true;
    if (factory)
        window_ = factory(*this);
}

void AudioDocument::revertToSaved()
{
    if (!fileURL_)
        return;
    // Read as long work: the file may be long, or on a disk that does not
    // answer, and the windows stay alive meanwhile, told so over this one.
    const std::filesystem::path file = *fileURL_;
    // A failed read throws from here, before adoptRead has replaced anything.
    auto [stamp, contents] =
        DiskNotAnsweringNotice::waitFor(windowWidget(), file, [&file] { return stampedRead(file); });
    adoptRead(file, std::move(contents), stamp);
    updateEditedState();
}

bool AudioDocument::fileChangedOnDisk() const
{
    // Without a stored stamp there is nothing to compare, and the file system isn't asked.
    return fileURL_ && fileStamp_ && changedOnDisk(platform::stampWithin(*fileURL_));
}

bool AudioDocument::changedOnDisk(const platform::TimelyStamp& now) const
{
    return fileStamp_ && now.stamp && *now.stamp != *fileStamp_;
}

void AudioDocument::loadModel()
{
    // The buffer is empty once its samples have moved to the model, so a repeated call can't load
    // an empty model over them.
    if (!contents_ || contents_->buffer.isEmpty())
        return;
    stopOwnPlayback();
    // Taken while the contents are still whole, before the samples are moved out below.
    AudioFileCodec::EditorPositions positions = AudioFileCodec::editorPositions(*contents_);
    model_->canStoreLoop.set(contents_->format.container != AudioContainer::coreAudio);
    info_.format.set(contents_->format);
    // The samples move into the model; the contents keep the file's skeleton.
    AudioEditorBuffer samples = std::exchange(contents_->buffer, AudioEditorBuffer());
    model_->load(std::move(samples), std::move(positions.markers), positions.loop, std::nullopt, 0);
    eq_->sampleRate.set(static_cast<double>(model_->buffer.peek().sampleRate));
    // Read after load, so the version the model has now is the one that counts as unedited.
    savedVersion_ = model_->contentVersion.peek();
    // A name already there survives a revert; only an empty one is filled from the file.
    if (model_->slicesName.peek().empty())
        model_->slicesName.set(fileStem());
}

std::string AudioDocument::displayName() const
{
    if (fileURL_)
        return fileURL_->filename().string();
    return displayName_;
}

std::string AudioDocument::fileStem() const
{
    if (fileURL_)
        return fileURL_->stem().string();
    return std::filesystem::path(displayName_).stem().string();
}

namespace {

std::string rateText(int64_t sampleRate)
{
    const double kHz = static_cast<double>(sampleRate) / 1000;
    // Whole rates print without decimals, others with those they need: 48000 gives "48 kHz", 44100
    // gives "44.1 kHz".
    if (kHz == std::trunc(kHz))
        return platform::formatC("%.0f kHz", kHz);
    return platform::formatC("%g kHz", kHz);
}

std::string channelText(int64_t channels)
{
    if (channels == 1)
        return "Mono";
    if (channels == 2)
        return "Stereo";
    return std::to_string(channels) + " ch";
}

} // namespace

std::string AudioDocument::statusText() const
{
    const auto& format = info_.format.get();
    if (!format)
        return {};
    const AudioEditorBuffer& buffer = model_->buffer.get();
    const std::string parts[] = {
        format->typeName,
        format->bitsDescription,
        rateText(buffer.sampleRate),
        channelText(buffer.channels),
        AudioEditorTimeUnit(AudioEditorTimeUnit::seconds)
            .format(static_cast<double>(buffer.frameCount()), buffer.sampleRate),
    };
    std::string text;
    for (const std::string& part : parts) {
        // Skipping an empty part also skips its separator, so two dots never stand side by side.
        if (part.empty())
            continue;
        if (!text.empty())
            text += " \u00B7 ";
        text += part;
    }
    return text;
}

void AudioDocument::updateEditedState()
{
    // Compared for inequality, so the mark clears again if the version returns to the saved one:
    // with 7 saved, 8 is edited and 7 is not.
    const bool edited = model_->contentVersion.peek() != savedVersion_;
    // The window is told only when the mark changes.
    if (edited == edited_)
        return;
    edited_ = edited;
    if (window_)
        window_->editedChanged(edited);
}

void AudioDocument::didWrite(AudioFileContents written, const std::filesystem::path& destination,
                             std::optional<platform::FileStamp> stamp)
{
    // The model keeps the samples, so the document doesn't hold a second copy.
    written.buffer = AudioEditorBuffer();
    model_->canStoreLoop.set(written.format.container != AudioContainer::coreAudio);
    info_.format.set(written.format);
    contents_ = std::move(written);
    const std::filesystem::path file = DocumentPath::absolute(destination);
    // Must be worked out before fileURL_ is replaced. A first save counts as moved, since an empty
    // optional differs from a path.
    const bool moved = fileURL_ != file;
    fileURL_ = file;
    // Not a stat of the path: another program may have put its own file
    // there since, and that one must count as a change.
    fileStamp_ = stamp;
    // Set before updateEditedState, which would otherwise compare with the version of the previous
    // save.
    savedVersion_ = model_->contentVersion.peek();
    updateEditedState();
    // Told separately from the edited mark, because a Save As of an unedited document changes only
    // the file.
    if (moved && window_)
        window_->fileChanged();
}

} // namespace zorv
