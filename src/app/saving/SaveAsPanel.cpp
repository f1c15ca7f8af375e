#include "app/saving/SaveAsPanel.h"

#include "app/saving/DocumentSaver.h"
#include "app/saving/SaveAsAccessory.h"
#include "app/saving/SaveAsFormat.h"
#include "app/saving/SavePanelFields.h"
#include "platform/UserDefaults.h"
#include "settings/Preferences.h"

#include <QFileDialog>

namespace zorv {

std::optional<SaveAsChoice> runSaveAsPanel(const SaveAsPanelRequest& request)
{
    if (!request.window)
        return std::nullopt;
    platform::UserDefaults& defaults = request.defaults ? *request.defaults : Preferences::defaults();

    QFileDialog panel(request.window, QStringLiteral("Save As"));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    if (!request.canSaveInPlace)
        SavePanelFields::setMessage(panel, QString::fromStdString(DocumentSaver::saveAsMessage(request.fileFormat)));
    if (request.file)
        panel.setDirectory(QString::fromStdString(request.file->parent_path().string()));
    panel.selectFile(QString::fromStdString(request.fileStem));

    const SaveAsAccessory accessory(&panel, SaveAsFormat::preselected(request.fileFormat, defaults));
    if (request.run(panel) != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = panel.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    SaveAsFormat::remember(accessory.format(), defaults);
    return SaveAsChoice{std::filesystem::path(files.first().toStdString()), accessory.format()};
}

} // namespace zorv
