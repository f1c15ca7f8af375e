#pragma once

// Answers the document's alerts without a person: records what each one
// said and clicks the button with the given text.

#include "app/document/DialogRunner.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace zorv::test {

struct AskedAlert {
    QString text;
    QString detail;
    std::vector<QString> buttons;
};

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
        AskedAlert alert{box->text(), box->informativeText(), {}};
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* candidate : box->buttons()) {
            alert.buttons.push_back(candidate->text());
            if (candidate->text() == button)
                chosen = candidate;
        }
        asked.push_back(alert);
        if (chosen)
            chosen->click();
        return 0;
    };
}

} // namespace zorv::test
