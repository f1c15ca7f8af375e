#include "app/saving/DiskNotAnsweringNotice.h"

#include "app/saving/SaveAlerts.h"

#include <QMessageBox>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace zorv {

namespace {

// The notices of the waits under way, newest last.
std::vector<const DiskNotAnsweringNotice*>& living()
{
    static std::vector<const DiskNotAnsweringNotice*> notices;
    return notices;
}

} // namespace

DiskNotAnsweringNotice::DiskNotAnsweringNotice(QWidget* window, const std::filesystem::path& file,
    bool answeredAtStart)
    : window_(window), file_(file)
{
    disk_.heldAtStart = !answeredAtStart;
    disk_.isOwn = [this](const QObject& receiver) {
        // The window's widgets, and the window system's window of it; not
        // a dialog over it (this notice, a question of Quit's).
        if (!window_)
            return false;
        if (const auto* widget = qobject_cast<const QWidget*>(&receiver))
            return widget->window() == window_.data();
        return &receiver == window_->windowHandle();
    };
    disk_.told = [this](bool waiting) { tell(waiting); };
    living().push_back(this);
}

DiskNotAnsweringNotice::~DiskNotAnsweringNotice()
{
    std::erase(living(), this);
    delete box_.data();
}

std::optional<std::filesystem::path> DiskNotAnsweringNotice::heldFile(const QWidget& window)
{
    for (const DiskNotAnsweringNotice* notice : living())
        if (notice->held_ && notice->window_ == &window)
            return notice->file_;
    return std::nullopt;
}

void DiskNotAnsweringNotice::tell(bool waiting)
{
    if (!window_)
        return;
    if (!waiting) {
        delete box_.data();
        return;
    }
    held_ = true;
    if (box_)
        return;
    box_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Zorv Audio Editor"),
        SaveAlerts::diskNotAnsweringText(file_.parent_path()), QMessageBox::NoButton, window_);
    // Set, not only left out: a box shown with no button set gets an OK.
    box_->setStandardButtons(QMessageBox::NoButton);
    box_->setInformativeText(SaveAlerts::diskNotAnsweringDetail());
    // Modal to nothing: the long work holds back its window's input, and a
    // modal alert shown again (its disk answered, then stopped again) would
    // block a question over that window that came meanwhile (Quit's).
    box_->setWindowModality(Qt::NonModal);
    box_->show();
    box_->raise();
}

} // namespace zorv
