#include "app/saving/SaveAlerts.h"

#include <QMessageBox>
#include <QPushButton>

#include <exception>

namespace zorv::SaveAlerts {

bool confirmEqBeforeSaving(const EqQuestion& question)
{
    if (!question.eqPending || !question.window)
        return true;
    QMessageBox box(question.window);
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("The EQ is not applied"));
    box.setInformativeText(question.hasSelection
            ? QStringLiteral("What you hear through the EQ is not in the audio yet. Apply it to the selection before saving?")
            : QStringLiteral("What you hear through the EQ is not in the audio yet. Apply it before saving?"));
    QPushButton* apply = box.addButton(question.hasSelection ? QStringLiteral("Apply EQ to Selection and Save")
                                                             : QStringLiteral("Apply EQ and Save"),
        QMessageBox::AcceptRole);
    QPushButton* without = box.addButton(QStringLiteral("Save Without EQ"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(apply);
    box.setEscapeButton(cancel);
    question.run(box);

    if (box.clickedButton() == apply) {
        if (question.applyEq)
            question.applyEq();
        return true;
    }
    return box.clickedButton() == without;
}

UnsavedChangesAnswer askAboutUnsavedChanges(QWidget* window, const QString& documentName, const DialogRunner& run)
{
    QMessageBox box(window);
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("Do you want to save the changes made to the document “%1”?").arg(documentName));
    box.setInformativeText(QStringLiteral("Your changes will be lost if you don't save them."));
    QPushButton* save = box.addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    run(box);

    if (box.clickedButton() == save)
        return UnsavedChangesAnswer::save;
    if (box.clickedButton() == discard)
        return UnsavedChangesAnswer::discard;
    return UnsavedChangesAnswer::cancel;
}

void presentWriteError(QWidget* window, const std::string& message, const DialogRunner& run)
{
    if (!window)
        return;
    QMessageBox box(window);
    box.setIcon(QMessageBox::Critical);
    box.setText(QString::fromStdString(message));
    box.addButton(QMessageBox::Ok);
    run(box);
}

bool writeReportingErrors(QWidget* window, const std::function<void()>& write, const DialogRunner& run)
{
    try {
        write();
        return true;
    } catch (const std::exception& error) {
        presentWriteError(window, error.what(), run);
        return false;
    }
}

} // namespace zorv::SaveAlerts
