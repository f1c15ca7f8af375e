#pragma once

#include <QFileIconProvider>

class QFileDialog;

namespace zorv {

// The icon provider of the file panels' models: it tells an entry's icon and
// type by its name and by the kind (file or folder) the model's own thread
// found as it listed the folder, and asks the disk nothing. Qt's own asks
// the MIME database about each file, which stats it (and reads it where the
// name tells nothing) on the main thread, for every entry each time the
// model's thread answers about a folder: thousands of calls in a folder of
// thousands of files, each waiting on a slow disk, and a wait without end on
// a disk that stopped answering. Anything but a file or a folder (a device,
// a link to nothing) is told as Qt tells it.
class PanelIcons final : public QFileIconProvider {
public:
    // The one provider, for the whole run: a panel's model outlives the
    // panel (PanelModelRelease) and is still told about entries meanwhile.
    static PanelIcons& shared();
    // Gives the panel's model the shared provider; a panel shown by the
    // desktop rather than by Qt has no model. After the panel's options.
    static void install(QFileDialog& panel);

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

} // namespace zorv
