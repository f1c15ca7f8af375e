// Which modal window blocks a window, as Qt blocks the window system's input
// to it: the expected answers are Qt's documented modality rules.
#include "app/shell/KeptCloseRule.h"

#include <gtest/gtest.h>

#include <QWindow>

namespace zorv {
namespace {

// Where the modal window stands to the window asked about.
enum class Stands {
    over,            // the window is its transient parent
    besideIt,        // both stand over one window
    overAnother,     // over a window of another family
    alone,           // over no window
    under,           // it is the window's transient parent
    isTheWindow,     // the window asked about is the modal one
};

TEST(KeptCloseRule, AWindowIsBlockedByTheShownModalWindowsQtBlocksItWith)
{
    struct Case {
        const char* what;
        Qt::WindowModality modality;
        bool shown;
        Stands stands;
        bool blocked;
    };
    const Case cases[] = {
        {"window-modal over it", Qt::WindowModal, true, Stands::over, true},
        {"window-modal over the window it stands over", Qt::WindowModal, true, Stands::besideIt, true},
        {"window-modal over another family", Qt::WindowModal, true, Stands::overAnother, false},
        {"window-modal under it", Qt::WindowModal, true, Stands::under, false},
        {"window-modal over it, hidden", Qt::WindowModal, false, Stands::over, false},
        {"application-modal over another family", Qt::ApplicationModal, true, Stands::overAnother, true},
        {"application-modal over no window", Qt::ApplicationModal, true, Stands::alone, true},
        {"application-modal under it", Qt::ApplicationModal, true, Stands::under, false},
        {"application-modal, hidden", Qt::ApplicationModal, false, Stands::alone, false},
        {"the window itself application-modal", Qt::ApplicationModal, true, Stands::isTheWindow, false},
        {"non-modal over it", Qt::NonModal, true, Stands::over, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWindow top;
        QWindow another;
        QWindow window;
        QWindow other;
        QWindow& modal = c.stands == Stands::isTheWindow ? window : other;
        window.setTransientParent(&top);
        switch (c.stands) {
        case Stands::over:
            modal.setTransientParent(&window);
            break;
        case Stands::besideIt:
            modal.setTransientParent(&top);
            break;
        case Stands::overAnother:
            modal.setTransientParent(&another);
            break;
        case Stands::under:
            window.setTransientParent(&modal);
            break;
        case Stands::alone:
        case Stands::isTheWindow:
            break;
        }
        modal.setModality(c.modality);
        top.show();
        another.show();
        window.show();
        if (c.shown)
            modal.show();

        EXPECT_EQ(blockedByModalWindow(window), c.blocked);
    }
}

} // namespace
} // namespace zorv
