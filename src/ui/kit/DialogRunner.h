#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace zorv {

// Runs a prepared dialog (an alert, a file panel) and answers its result
// code. The application runs it modal to its window; tests put in a runner
// that reads the dialog's texts and answers it without a person.
using DialogRunner = std::function<int(QDialog&)>;

// Shows a prepared dialog as a sheet and returns at once: the dialog's end
// (`finished`) carries its answer to whoever connected to it before. The
// application shows it with showAsSheet; tests put in one that reads the
// dialog's texts and answers it without a person, at once or later.
using SheetOpener = std::function<void(QDialog&)>;

// Window-modal to the dialog's parent window (the document's sheet), or
// application-modal when it has none, active; waits for the answer.
int runDialogModally(QDialog& dialog);

// Shows the dialog as a sheet over its parent window (window-modal;
// application-modal without one), in front with the keyboard, and returns
// at once: no loop runs inside this call.
void showAsSheet(QDialog& dialog);

// Brings a dialog that is up, and its window, in front of the others, with
// the keyboard.
void bringForward(QDialog& dialog);

// Runs `then` once `dialog` has ended (answered, closed or destroyed), from
// the event loop, not inside the dialog's own run: at most once.
void whenDialogEnds(QDialog& dialog, std::function<void()> then);

} // namespace zorv
