#include "app/shell/BusyPointer.h"

#include "platform/threads/LongWork.h"

#include <QCursor>
#include <QGuiApplication>

namespace zorv {

BusyPointer::BusyPointer()
{
    platform::setLongWorkIndicator([](bool busy) {
        if (busy)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    });
}

BusyPointer::~BusyPointer()
{
    platform::setLongWorkIndicator(nullptr);
}

} // namespace zorv
