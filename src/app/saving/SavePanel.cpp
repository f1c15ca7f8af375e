#include "app/saving/SavePanel.h"

#include "platform/files/DocumentPath.h"
#include "app/saving/PanelIcons.h"
#include "app/saving/SaveAlerts.h"
#include "app/saving/SavePanelFields.h"

#include <utility>

namespace zorv {

SavePanel::SavePanel(QWidget* parent, const QString& title, const std::optional<std::filesystem::path>& documentFile,
    DialogRunner run)
    : SavePanel(parent, title,
          PanelStart::in(documentFile ? std::optional(documentFile->parent_path()) : std::nullopt), std::move(run))
{
}

SavePanel::SavePanel(QWidget* parent, const QString& title, const PanelStart& start, DialogRunner run)
    : QFileDialog(parent, title, start.folder), run_(std::move(run))
{
    setOption(QFileDialog::DontUseNativeDialog);
    PanelIcons::install(*this);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setDirectory(start.folder);
    if (!start.message.isEmpty())
        SavePanelFields::addMessage(*this, start.message);
}

void SavePanel::accept()
{
    if (finalName)
        SavePanelFields::setName(*this, finalName(SavePanelFields::name(*this)));
    const std::filesystem::path file = target();
    if (refuse && refuse(*this, file))
        return;
    if (SaveAlerts::refusedBeforeAsking(this, file, run_))
        return;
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
