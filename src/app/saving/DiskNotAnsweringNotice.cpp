#include "app/saving/DiskNotAnsweringNotice.h"

#include "app/saving/SaveAlerts.h"
#include "platform/files/FileSystemDeadline.h"

#include <QMessageBox>

namespace zorv {

DiskNotAnsweringNotice::DiskNotAnsweringNotice(QWidget* window, const std::filesystem::path& file)
{
    if (!window || platform::stampWithin(file).answered)
        return;
    box_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Zorv Audio Editor"),
        SaveAlerts::diskNotAnsweringText(file.parent_path()), QMessageBox::NoButton, window);
    // Set, not only left out: a box shown with no button set gets an OK.
    box_->setStandardButtons(QMessageBox::NoButton);
    box_->setInformativeText(SaveAlerts::diskNotAnsweringDetail());
    box_->setWindowModality(Qt::WindowModal);
    box_->show();
    box_->raise();
}

DiskNotAnsweringNotice::~DiskNotAnsweringNotice()
{
    end();
}

void DiskNotAnsweringNotice::end()
{
    delete box_.data();
}

} // namespace zorv
