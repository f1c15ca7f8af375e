#include "app/saving/SaveAsPanel.h"

#include "app/document/DocumentPath.h"
#include "app/saving/DocumentSaver.h"
#include "app/saving/SaveAsAccessory.h"
#include "app/saving/SaveAsFormat.h"
#include "app/saving/SavePanelFields.h"
#include "platform/UserDefaults.h"
#include "settings/Preferences.h"

#include <QFileDialog>

namespace zorv {

namespace {

// The Save As panel. Accepting first gives the typed name the chosen
// format's extension, so that the panel's question about replacing an
// existing file is asked about the file that will really be written, and
// a file that may not be chosen is refused before that question.
class SaveAsDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    const SaveAsAccessory* accessory = nullptr;
    std::function<bool(QWidget&, const std::filesystem::path&)> refuse;

    void accept() override
    {
        if (accessory) {
            const std::string typed = SavePanelFields::name(*this).toStdString();
            SavePanelFields::setName(*this,
                QString::fromStdString(SaveAsFormat::nameWithExtension(typed, accessory->format())));
        }
        if (refuse && refuse(*this, target()))
            return;
        QFileDialog::accept();
    }

private:
    // The typed name in the panel's folder (or as typed, when absolute).
    std::filesystem::path target() const
    {
        const std::filesystem::path typed = SavePanelFields::name(*this).toStdString();
        return DocumentPath::absolute(std::filesystem::path(directory().absolutePath().toStdString()) / typed);
    }
};

} // namespace

std::optional<SaveAsChoice> runSaveAsPanel(const SaveAsPanelRequest& request)
{
    if (!request.window)
        return std::nullopt;
    platform::UserDefaults& defaults = request.defaults ? *request.defaults : Preferences::defaults();

    SaveAsDialog panel(request.window, QStringLiteral("Save As"));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    if (!request.canSaveInPlace)
        SavePanelFields::setMessage(panel, QString::fromStdString(DocumentSaver::saveAsMessage(request.fileFormat)));
    if (request.file)
        panel.setDirectory(QString::fromStdString(request.file->parent_path().string()));
    panel.selectFile(QString::fromStdString(request.fileStem));

    const SaveAsAccessory accessory(&panel, SaveAsFormat::preselected(request.fileFormat, defaults));
    panel.accessory = &accessory;
    panel.refuse = request.refuse;
    if (request.run(panel) != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = panel.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    SaveAsFormat::remember(accessory.format(), defaults);
    // The file always ends in the chosen format's extension, however the
    // panel was answered.
    const std::string file = SaveAsFormat::nameWithExtension(files.first().toStdString(), accessory.format());
    return SaveAsChoice{DocumentPath::absolute(file), accessory.format()};
}

} // namespace zorv
