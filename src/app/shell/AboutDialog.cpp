/*
 * Builds one column of centred labels in the constructor, and decides only when presented whether
 * the panel blocks its caller in a modal run or is just shown.
 */
#include "app/shell/AboutDialog.h"

#include "app/startup/ApplicationIdentity.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace zorv {

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Zorv Audio Editor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 20);
    layout->setSpacing(8);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    // The size is in logical pixels: at a device ratio of 2 the pixmap may hold 128 × 128 real
    // ones, which keeps the icon sharp.
    icon->setPixmap(ApplicationIdentity::icon().pixmap(QSize(64, 64), devicePixelRatioF()));

    auto* name = new QLabel(QStringLiteral("Zorv Audio Editor"), this);
    QFont nameFont = name->font();
    nameFont.setPixelSize(16);
    nameFont.setBold(true);
    name->setFont(nameFont);

    auto* version = new QLabel(QStringLiteral("Version ") + ApplicationIdentity::versionText(), this);
    version->setObjectName(QStringLiteral("version"));

    auto* credits = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                   .arg(QString::fromLatin1(makerURL), QString::fromLatin1(makerDomain)),
                               this);
    credits->setObjectName(QStringLiteral("credits"));
    // Without this a click would only emit linkActivated, which nothing here is connected to.
    credits->setOpenExternalLinks(true);
    QFont small = credits->font();
    small.setPixelSize(11);
    credits->setFont(small);

    for (QLabel* label : {icon, name, version, credits}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
}

void AboutDialog::present()
{
    // exec() would nest another event loop in the running one and hold the caller until this panel
    // closes; show() returns at once.
    if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != this) {
        show();
        raise();
        return;
    }
    exec();
}

} // namespace zorv
