#include "app/saving/SavePanel.h"

#include "app/document/DocumentPath.h"
#include "app/saving/SaveAlerts.h"
#include "app/saving/SavePanelFields.h"
#include "platform/FileReplacement.h"

#include <exception>

namespace zorv {

SavePanel::SavePanel(QWidget* parent, const QString& title, DialogRunner run)
    : QFileDialog(parent, title), run_(std::move(run))
{
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
}

void SavePanel::accept()
{
    if (finalName)
        SavePanelFields::setName(*this, finalName(SavePanelFields::name(*this)));
    const std::filesystem::path file = target();
    if (refuse && refuse(*this, file))
        return;
    try {
        platform::replacementTarget(file, {});
    } catch (const platform::WriteProtectedError& error) {
        SaveAlerts::presentWriteProtected(this, error, run_);
        return;
    } catch (const std::exception&) {
        // Any other reason the file cannot be written is the writer's to
        // report, once the panel has answered.
    }
    QFileDialog::accept();
}

std::filesystem::path SavePanel::target() const
{
    // As the panel itself answers: the typed name in the panel's folder (or
    // as typed, when absolute), with its default extension.
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && !files.first().isEmpty())
        return DocumentPath::absolute(files.first().toStdString());
    const std::filesystem::path typed = SavePanelFields::name(*this).toStdString();
    return DocumentPath::absolute(std::filesystem::path(directory().absolutePath().toStdString()) / typed);
}

} // namespace zorv
