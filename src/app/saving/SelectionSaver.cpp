/*
 * Takes the selected frames from the person's choice of a file to a finished write, giving up with
 * an empty answer wherever a question is declined. The order matters: the equaliser question comes
 * first, then the range is read, the panel answers a path, and only then are the file's version
 * and the audio taken. The panel's message, file type and suggested name follow from the
 * document's contents.
 */
#include "app/saving/SelectionSaver.h"

#include "app/saving/ClipWriter.h"
#include "app/saving/DiskNotAnsweringNotice.h"
#include "app/saving/SaveAlerts.h"
#include "app/saving/SavePanel.h"
#include "app/saving/SavePanelFields.h"
#include "audio/codec/AudioFileError.h"
#include "dsp/ops/AudioEditorOps.h"

namespace zorv::SelectionSaver {

std::string suggestedName(const std::string& fileStem, const std::string& extension)
{
    return fileStem + " selection." + extension;
}

std::optional<std::string> panelMessage(const AudioFileContents& contents)
{
    // The message promises WAV, so this test has to agree with the extension
    // ClipWriter::clipExtension picks.
    if (contents.canSaveInPlace())
        return std::nullopt;
    return contents.format.typeName + " files can't be written: the selection is saved as WAV.";
}

void write(const std::optional<AudioFileContents>& contents, const AudioEditorBuffer& buffer,
    std::optional<FrameRange> range, const std::filesystem::path& destination, const platform::ReplaceOptions& options)
{
    // run has checked both by the time it gets here, so this guards direct callers.
    if (!contents || !range)
        throw AudioFileError::unsupported("no selection");
    ClipWriter::write(*contents, AudioEditorOps::slice(buffer, *range), destination, options);
}

namespace {

std::optional<std::filesystem::path> chooseFile(const Command& command, const AudioFileContents& contents)
{
    // One extension feeds the file type, the default suffix and the suggested name, so the three
    // cannot disagree.
    const std::string extension = ClipWriter::clipExtension(contents, command.file);
    SavePanel panel(command.window, QStringLiteral("Save Selection As"), command.file, command.run);
    if (const auto message = panelMessage(contents))
        SavePanelFields::addMessage(panel, QString::fromStdString(*message));
    panel.setNameFilter(SavePanelFields::nameFilter(QString::fromStdString(extension)));
    panel.setDefaultSuffix(QString::fromStdString(extension));
    SavePanelFields::setName(panel, QString::fromStdString(suggestedName(command.fileStem, extension)));
    panel.refuse = command.refuse;
    if (command.run(panel) != QDialog::Accepted)
        return std::nullopt;
    const std::filesystem::path chosen = panel.target();
    // A path that ends in a slash, such as "/music/", names no file and counts as cancelled.
    if (!chosen.has_filename())
        return std::nullopt;
    return chosen;
}

} // namespace

std::optional<std::filesystem::path> run(const Command& command)
{
    // The function is tested before it is called, since calling an empty std::function throws.
    if (!command.window || !command.contents || !command.selection || !command.selection())
        return std::nullopt;
    // The contents as they are now; the range once the equaliser question
    // is answered, since applying it changes the audio but not the range.
    const AudioFileContents contents = *command.contents;
    if (command.confirmEq && !command.confirmEq())
        return std::nullopt;
    const std::optional<FrameRange> range = command.selection();
    if (!range)
        return std::nullopt;
    const auto destination = chooseFile(command, contents);
    // The panel was local to chooseFile and is gone, so this second asking goes over the window.
    if (!destination || (command.refuse && command.refuse(*command.window, *destination)))
        return std::nullopt;
    const bool written = SaveAlerts::writeAskingAboutChanges(command.window, *destination,
        platform::ExpectedVersion::ofWithin(*destination), [&](const platform::ExpectedVersion& expected) {
            platform::ReplaceOptions options;
            options.expected = expected;
            options.hooks = command.hooks;
            // The audio is read while the closure is built and travels inside it. The rest is held
            // by reference, so waitFor must not return before the work has ended.
            DiskNotAnsweringNotice::waitFor(command.window, *destination,
                [&contents, audio = command.buffer(), range, &destination, &options] {
                    write(contents, audio, range, *destination, options);
                });
        }, command.run);
    return written ? destination : std::nullopt;
}

} // namespace zorv::SelectionSaver
