#include "app/saving/SavePanel.h"

#include "platform/files/DocumentPath.h"
#include "app/saving/PanelIcons.h"
#include "app/saving/SaveAlerts.h"
#include "app/saving/SavePanelFields.h"
#include "platform/files/FileSystemDeadline.h"

#include <QFileInfo>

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
    const QString typed = SavePanelFields::name(*this);
    const QString name = finalName ? finalName(typed) : typed;
    // Qt's checks and completion (whether the name is a folder's, whether to
    // ask about replacing a file, which listed file the name matches) ask
    // the disk on this thread. One look at the typed file within the
    // patience decides, here and for target(): where it is not answered,
    // the name is taken as typed without them, and the write asks about a
    // file it finds there as another program's.
    const std::filesystem::path typedFile = typedTarget(name);
    const bool answers = platform::stampWithin(typedFile).answered;
    if (!answers) {
        SavePanelFields::setName(*this, name, SavePanelFields::Notify::no);
        chosen_ = typedFile;
        if (!(refuse && refuse(*this, typedFile)))
            QDialog::accept();
        return;
    }
    if (finalName)
        SavePanelFields::setName(*this, name);
    chosen_ = chosenFor(typedFile, answers);
    if (refuse && refuse(*this, *chosen_))
        return;
    if (SaveAlerts::refusedBeforeAsking(this, *chosen_, run_))
        return;
    QFileDialog::accept();
}

std::filesystem::path SavePanel::target() const
{
    if (chosen_)
        return *chosen_;
    const std::filesystem::path typed = typedTarget(SavePanelFields::name(*this));
    return chosenFor(typed, platform::stampWithin(typed).answered);
}

std::filesystem::path SavePanel::chosenFor(const std::filesystem::path& typed, bool answers) const
{
    if (!answers)
        return typed;
    // As the panel itself answers: also a file picked in its list.
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && !files.first().isEmpty())
        return DocumentPath::absolute(files.first().toStdString());
    return typed;
}

std::filesystem::path SavePanel::typedTarget(QString name) const
{
    if (!name.isEmpty() && !defaultSuffix().isEmpty() && !QFileInfo(name).fileName().contains(QLatin1Char('.')))
        name += QLatin1Char('.') + defaultSuffix();
    return DocumentPath::absolute(std::filesystem::path(directory().absolutePath().toStdString()) / name.toStdString());
}

} // namespace zorv
