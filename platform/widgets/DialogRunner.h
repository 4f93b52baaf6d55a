#pragma once
// Runs one of the program's own modal dialogs and returns its result
// (QDialog::Accepted is 1). Tests install a runner that drives the dialog
// through its handlers instead of showing it.

#include <functional>

class QDialog;

namespace platform {

using DialogRunner = std::function<int(QDialog&)>;
int RunDialog(QDialog& dialog);
// Installs a runner (empty: exec() again); returns the previous one.
DialogRunner InstallDialogRunner(DialogRunner runner);
// What the program runs its dialogs with when unattended (QUINTREL_HEADLESS):
// the dialog's default button (else its OK) pressed once, no window shown;
// the result, Rejected when the dialog did not close accepted.
int PressDefaultButton(QDialog& dialog);

} // namespace platform
