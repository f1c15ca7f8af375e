#include "ui/kit/DialogRunner.h"

#include "platform/threads/Dispatch.h"

#include <QDialog>
#include <QTimer>

#include <memory>
#include <utility>

namespace zorv {

int runDialogModally(QDialog& dialog)
{
    dialog.setWindowModality(dialog.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    QTimer::singleShot(0, &dialog, [&dialog] { bringForward(dialog); });
    return dialog.exec();
}

void bringForward(QDialog& dialog)
{
    if (!dialog.isVisible())
        return;
    if (QWidget* window = dialog.parentWidget())
        window->window()->raise();
    dialog.raise();
    dialog.activateWindow();
}

void whenDialogEnds(QDialog& dialog, std::function<void()> then)
{
    // A dialog hidden without an answer ends only as it goes.
    auto once = std::make_shared<std::function<void()>>(std::move(then));
    const auto ended = [once] {
        if (auto run = std::exchange(*once, {}))
            platform::onMain(std::move(run));
    };
    QObject::connect(&dialog, &QDialog::finished, &dialog, ended);
    QObject::connect(&dialog, &QObject::destroyed, ended);
}

} // namespace zorv
