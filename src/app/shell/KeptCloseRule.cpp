/*
 * Decides whether a shown modal window blocks another window, and installs that answer as the
 * long-work code's rule for kept close requests while a KeptCloseRule lives. Families are found by
 * climbing parents, or transient parents where there is none.
 */
#include "app/shell/KeptCloseRule.h"

#include "platform/threads/LongWork.h"

#include <QGuiApplication>
#include <QWindow>

namespace zorv {

namespace {

const QWindow* above(const QWindow& window)
{
    return window.parent() ? window.parent() : window.transientParent();
}

// Whether `window` or a window above it is `modal` or a window above that.
bool sameFamilyBelow(const QWindow& modal, const QWindow& window)
{
    // Two dialogs over one document window are related, as both chains reach it.
    for (const QWindow* w = &window; w; w = above(*w))
        for (const QWindow* m = &modal; m; m = above(*m))
            if (m == w)
                return true;
    return false;
}

} // namespace

bool blockedByModalWindow(const QWindow& window)
{
    for (const QWindow* modal : QGuiApplication::topLevelWindows()) {
        // A window standing under the modal one stays usable.
        if (modal == &window || !modal->isVisible() || modal->modality() == Qt::NonModal
            || modal->isAncestorOf(&window, QWindow::IncludeTransients))
            continue;
        if (modal->modality() == Qt::ApplicationModal || sameFamilyBelow(*modal, window))
            return true;
    }
    return false;
}

KeptCloseRule::KeptCloseRule()
{
    platform::setKeptCloseRule([](QObject& receiver) {
        const auto* window = qobject_cast<const QWindow*>(&receiver);
        // Receivers that are not windows are let through.
        return !window || !blockedByModalWindow(*window);
    });
}

KeptCloseRule::~KeptCloseRule() { platform::setKeptCloseRule(nullptr); }

} // namespace zorv
