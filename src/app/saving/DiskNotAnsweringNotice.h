#pragma once

#include <QPointer>

#include <filesystem>

class QMessageBox;
class QWidget;

namespace zorv {

// Tells, for as long as a command waits for the disk of a file that does not
// answer (a stick or a network mount that stopped answering), that it does
// and that the editor goes on once it answers: "The disk of the folder
// “music” does not answer." / "The editor waits until it answers, then goes
// on." (SaveAlerts::diskNotAnsweringText, diskNotAnsweringDetail). Shown over
// the window as it is made, asking nothing: the command goes on by itself, so
// the alert has no button, and it goes as the notice does, once the command's
// wait is over, however it ended. Shown only where the disk does not answer
// a look at the file within its patience, made as the notice is (at once
// where that disk already holds a call given up on); nothing is shown
// without a window. Main thread only.
class DiskNotAnsweringNotice final {
public:
    DiskNotAnsweringNotice(QWidget* window, const std::filesystem::path& file);
    ~DiskNotAnsweringNotice();
    // Gone now, the wait over: before a question or error that follows it.
    void end();
    DiskNotAnsweringNotice(const DiskNotAnsweringNotice&) = delete;
    DiskNotAnsweringNotice& operator=(const DiskNotAnsweringNotice&) = delete;

private:
    // Gone with its window too.
    QPointer<QMessageBox> box_;
};

} // namespace zorv
