#include "app/shell/BusyPointer.h"

#include "platform/threads/LongWork.h"

#include <QCursor>
#include <QGuiApplication>

namespace zorv {

BusyPointer::BusyPointer()
{
    platform::setLongWorkIndicator([this](bool busy) {
        if (busy == shown_)
            return;
        shown_ = busy;
        if (busy)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    });
}

BusyPointer::~BusyPointer()
{
    platform::setLongWorkIndicator(nullptr);
    // The work's end is told on the main thread after the work: an
    // application that goes first would leave the pointer busy for good.
    if (shown_)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace zorv
