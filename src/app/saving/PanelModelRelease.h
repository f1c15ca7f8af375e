#pragma once

class QFileDialog;

namespace zorv {

// Qt's file panels list folders on a thread of their model's, and a model
// waits for that thread as it is destroyed. A panel that listed a folder
// holding a disk that does not answer (the mount point of a stopped stick)
// would hold the main thread, every window with it, as it closed. Made
// right after the panel, this takes the model from the panel as the panel
// goes, and destroys it only once its thread has answered a listing of a
// folder that always answers; a model whose thread never does is kept for
// the rest of the run. Main thread.
class PanelModelRelease {
public:
    explicit PanelModelRelease(QFileDialog& panel) : panel_(panel) {}
    ~PanelModelRelease();
    PanelModelRelease(const PanelModelRelease&) = delete;
    PanelModelRelease& operator=(const PanelModelRelease&) = delete;

    // Whether a model taken from a panel still waits for its thread: that
    // thread may be held by a disk that does not answer, and an end of the
    // run that waits for every thread (a leak check at exit) would wait
    // for it too.
    static bool someStillListing();

private:
    QFileDialog& panel_;
};

} // namespace zorv
