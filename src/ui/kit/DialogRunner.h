#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace zorv {

// Runs a prepared dialog (an alert, a file panel) and answers its result
// code. The application runs it modal to its window; tests put in a runner
// that reads the dialog's texts and answers it without a person.
using DialogRunner = std::function<int(QDialog&)>;

// Window-modal to the dialog's parent window (the document's sheet), or
// application-modal when it has none, active; waits for the answer.
int runDialogModally(QDialog& dialog);

// Runs `then` once `dialog` has ended (answered, closed or destroyed), from
// the event loop, not inside the dialog's own run: at most once.
void whenDialogEnds(QDialog& dialog, std::function<void()> then);

} // namespace zorv
