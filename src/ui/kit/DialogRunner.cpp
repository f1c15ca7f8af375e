#include "ui/kit/DialogRunner.h"

#include "platform/threads/Dispatch.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace zorv {

namespace {

// The dialogs shown over windows, oldest first (main thread only).
std::vector<QPointer<QDialog>>& dialogsUp()
{
    static std::vector<QPointer<QDialog>> dialogs;
    return dialogs;
}

// The newest dialog still up takes the keyboard: the window a dialog that
// ended was over took it meanwhile.
void newestDialogForward()
{
    auto& dialogs = dialogsUp();
    std::erase_if(dialogs, [](const QPointer<QDialog>& dialog) { return !dialog || !dialog->isVisible(); });
    if (!dialogs.empty())
        bringForward(*dialogs.back());
}

// Counts the dialog among those up until it ends; the one left in front then
// takes the keyboard.
void noteShown(QDialog& dialog)
{
    dialog.setWindowModality(dialog.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    dialogsUp().emplace_back(&dialog);
    QObject::connect(&dialog, &QDialog::finished, &dialog, [] { platform::onMain(newestDialogForward); });
}

} // namespace

int runDialogModally(QDialog& dialog)
{
    noteShown(dialog);
    QTimer::singleShot(0, &dialog, [&dialog] { bringForward(dialog); });
    return dialog.exec();
}

void showAsSheet(QDialog& dialog)
{
    noteShown(dialog);
    dialog.open();
    bringForward(dialog);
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
