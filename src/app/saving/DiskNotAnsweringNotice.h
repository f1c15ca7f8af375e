#pragma once

#include "platform/threads/LongWork.h"

#include <QPointer>

#include <filesystem>
#include <optional>
#include <utility>

class QMessageBox;
class QWidget;

namespace zorv {

// Tells, for as long as a command's long work on a file waits for a disk
// that does not answer (a stick or a network mount that stopped answering),
// that it does and that the editor goes on once it answers: "The disk of the
// folder “music” does not answer." / "The editor waits until it answers,
// then goes on." (SaveAlerts::diskNotAnsweringText, diskNotAnsweringDetail).
// Shown over the command's window, asking nothing: the command goes on by
// itself, so the alert has no button. It comes whenever the work has waited
// a file system's patience on the disk, at its start or midway, and goes
// once the disk answers, and always before the work's caller goes on (to a
// question or an error that follows). From the first time on, only the
// command's window waits: the other windows go on, Quit included
// (heldFile). Nothing is shown without a window. Main thread only.
class DiskNotAnsweringNotice final {
public:
    // Runs `work` as long work on `file` for `window`'s command, telling as
    // above. `answeredAtStart`: whether the disk answered the look the
    // command took at the file as it started; where it did not, the notice
    // comes at once.
    template <class Work>
    static auto waitFor(QWidget* window, const std::filesystem::path& file, Work&& work, bool answeredAtStart = true)
    {
        DiskNotAnsweringNotice notice(window, file, answeredAtStart);
        return platform::longWork(std::forward<Work>(work), &notice.disk_);
    }

    // The file whose disk holds a command of `window` in its wait, where
    // one does: from the first time it told so until the command's work is
    // done, the disk answering meanwhile or not.
    static std::optional<std::filesystem::path> heldFile(const QWidget& window);

    DiskNotAnsweringNotice(const DiskNotAnsweringNotice&) = delete;
    DiskNotAnsweringNotice& operator=(const DiskNotAnsweringNotice&) = delete;

private:
    DiskNotAnsweringNotice(QWidget* window, const std::filesystem::path& file, bool answeredAtStart);
    ~DiskNotAnsweringNotice();
    void tell(bool waiting);

    QPointer<QWidget> window_;
    std::filesystem::path file_;
    platform::DiskWork disk_;
    // Since the first time it told.
    bool held_ = false;
    // Gone with its window too.
    QPointer<QMessageBox> box_;
};

} // namespace zorv
