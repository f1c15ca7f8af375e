#pragma once

// Answers alerts without a person: records what each one said and clicks
// the button with the given text.

#include "ui/kit/DialogRunner.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace zorv::test {

struct AskedAlert {
    QString text;
    QString detail;
    std::vector<QString> buttons;
};

// What the alert says, and its buttons.
inline AskedAlert readAlert(const QMessageBox& box)
{
    AskedAlert alert{box.text(), box.informativeText(), {}};
    for (const QAbstractButton* button : box.buttons())
        alert.buttons.push_back(button->text());
    return alert;
}

// Reads the alert, then clicks its button with the text `button` (none when
// it has no such button), as a person answers it.
inline AskedAlert answerAlert(QMessageBox& box, const QString& button)
{
    const AskedAlert alert = readAlert(box);
    for (QAbstractButton* candidate : box.buttons())
        if (candidate->text() == button) {
            candidate->click();
            break;
        }
    return alert;
}

// Clicks `button` in every alert (none when it has no such button) and
// records the alert in `asked`. A file panel is a failure: none is expected.
inline DialogRunner answeringAlerts(const QString& button, std::vector<AskedAlert>& asked)
{
    return [button, &asked](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (!box) {
            ADD_FAILURE() << "a panel was shown: " << dialog.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        asked.push_back(answerAlert(*box, button));
        return 0;
    };
}

// Clicks the n-th of `buttons` in the n-th alert (the last one in every
// alert after those) and records each alert in `asked`; before answering,
// runs `whileAsked` with the alert's index (what another program does while
// the person reads it).
inline DialogRunner answeringAlertsInTurn(std::vector<QString> buttons, std::vector<AskedAlert>& asked,
    std::function<void(size_t)> whileAsked = {})
{
    return [buttons = std::move(buttons), &asked, whileAsked = std::move(whileAsked)](QDialog& dialog) {
        const size_t index = asked.size();
        const QString& button = buttons.at(std::min(index, buttons.size() - 1));
        if (whileAsked && qobject_cast<QMessageBox*>(&dialog))
            whileAsked(index);
        return answeringAlerts(button, asked)(dialog);
    };
}

} // namespace zorv::test
