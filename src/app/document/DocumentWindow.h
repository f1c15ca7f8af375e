#pragma once

class QWidget;

namespace zorv {

// What a document needs of its window, which the application makes through
// the document controller's window factory. The document owns its one
// window; every step that needs it is skipped while there is none.
class DocumentWindow {
public:
    virtual ~DocumentWindow() = default;

    // The loop panel and the equaliser panel over the window.
    virtual void showLoopWindow(bool shown) = 0;
    virtual void showEqWindow(bool shown) = 0;
    // A sheet (save panel, alert) is attached to the window.
    virtual bool hasAttachedSheet() const = 0;
    // Ends text editing in the window (a focused name field gives up focus).
    virtual void endTextEditing() = 0;
    // Closes the window the way its close button does.
    virtual void performClose() = 0;
    // Shows the window in front of the others (a file opened a second time).
    virtual void bringToFront() = 0;
    // The edited mark changed (shown as the window's modified flag).
    virtual void editedChanged(bool edited) = 0;
    // The document was written to another file (Save As): the title follows.
    virtual void fileChanged() = 0;
    // The window as the parent of the document's panels and alerts; nullptr
    // when it has none to show (then saving asks nothing and shows nothing).
    virtual QWidget* widget() = 0;
};

} // namespace zorv
