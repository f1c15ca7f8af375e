#pragma once

class QWindow;

namespace zorv {

// Whether a modal window shown now blocks `window`, as Qt decides it for the
// window system's requests: an application-modal one blocks every window but
// itself and those it stands under (its transient children), a window-modal
// one the windows of the family it stands over.
bool blockedByModalWindow(const QWindow& window);

// While it exists, a close request long work kept (platform/threads/LongWork.h)
// is handed on after the work as the window system's own request would be
// then: not to a window a modal dialog blocks, such as the question of an
// earlier close of it. The application delegate holds one.
class KeptCloseRule {
public:
    KeptCloseRule();
    ~KeptCloseRule();
    KeptCloseRule(const KeptCloseRule&) = delete;
    KeptCloseRule& operator=(const KeptCloseRule&) = delete;
};

} // namespace zorv
