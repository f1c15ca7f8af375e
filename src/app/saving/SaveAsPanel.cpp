#include "app/saving/SaveAsPanel.h"

#include "platform/files/DocumentPath.h"
#include "app/saving/DocumentSaver.h"
#include "app/saving/SaveAsAccessory.h"
#include "app/saving/SaveAsFormat.h"
#include "app/saving/SavePanel.h"
#include "app/saving/SavePanelFields.h"
#include "platform/defaults/UserDefaults.h"
#include "settings/Preferences.h"

namespace zorv {

std::optional<SaveAsChoice> runSaveAsPanel(const SaveAsPanelRequest& request)
{
    if (!request.window)
        return std::nullopt;
    platform::UserDefaults& defaults = request.defaults ? *request.defaults : Preferences::defaults();

    SavePanel panel(request.window, QStringLiteral("Save As"), request.file, request.run);
    if (!request.canSaveInPlace)
        SavePanelFields::addMessage(panel, QString::fromStdString(DocumentSaver::saveAsMessage(request.fileFormat)));
    panel.selectFile(QString::fromStdString(request.fileStem));

    const SaveAsAccessory accessory(&panel, SaveAsFormat::preselected(request.fileFormat, defaults));
    // The name takes the chosen format's extension before the panel checks
    // it, so that its question about replacing an existing file is asked
    // about the file that will really be written.
    panel.finalName = [&accessory](const QString& typed) {
        return QString::fromStdString(SaveAsFormat::nameWithExtension(typed.toStdString(), accessory.format()));
    };
    panel.refuse = request.refuse;
    if (request.run(panel) != QDialog::Accepted)
        return std::nullopt;
    const std::filesystem::path chosen = panel.target();
    if (!chosen.has_filename())
        return std::nullopt;
    SaveAsFormat::remember(accessory.format(), defaults);
    // The file always ends in the chosen format's extension, however the
    // panel was answered.
    const std::filesystem::path file =
        DocumentPath::absolute(SaveAsFormat::nameWithExtension(chosen.string(), accessory.format()));
    return SaveAsChoice{file, accessory.format(), platform::ExpectedVersion::ofWithin(file)};
}

} // namespace zorv
