#include "ui/kit/DialogRunner.h"

#include <QDialog>

namespace zorv {

int runDialogModally(QDialog& dialog)
{
    dialog.setWindowModality(dialog.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    return dialog.exec();
}

} // namespace zorv
