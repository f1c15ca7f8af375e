#include "app/saving/PanelModelRelease.h"

#include "app/saving/PanelIcons.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QString>
#include <QTimer>

#include <unordered_set>

namespace zorv {

namespace {

// Answers at once on Linux, holds a handful of small files of the process's
// own, and never a mount point or a link to a file elsewhere: its listing
// waits on no disk.
const QString answeringFolder = QStringLiteral("/proc/self/fdinfo");

// The models waiting for their thread. Kept where the leak checker sees
// them: one whose disk never answers is held for the rest of the run, not
// lost.
std::unordered_set<QFileSystemModel*>& waiting()
{
    static auto* models = new std::unordered_set<QFileSystemModel*>;
    return *models;
}

} // namespace

bool PanelModelRelease::someStillListing()
{
    return !waiting().empty();
}

PanelModelRelease::~PanelModelRelease()
{
    auto* model = panel_.findChild<QFileSystemModel*>(QString(), Qt::FindDirectChildrenOnly);
    if (!model)
        return;
    // The panel and its views go now; nothing of theirs hears the model.
    model->setParent(nullptr);
    // A panel's own icon provider goes with the panel, and the model is
    // still told about each file its thread lists. A panel given the shared
    // one keeps it: a change of provider asks the new one about every entry
    // the model holds, by its path, on this thread.
    if (model->iconProvider() != &PanelIcons::shared())
        model->setIconProvider(&PanelIcons::shared());
    QObject::disconnect(model, nullptr, nullptr, nullptr);
    waiting().insert(model);
    // The thread lists in the order asked, so the answer for this folder
    // comes only after every listing the panel asked for.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, model, [model](const QString& folder) {
        if (folder != answeringFolder)
            return;
        waiting().erase(model);
        model->deleteLater();
    });
    QTimer::singleShot(0, model, [model] { model->setRootPath(answeringFolder); });
}

} // namespace zorv
