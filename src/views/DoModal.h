// The one way a view runs a dialog modally.

#pragma once

class QDialog;

// Runs the dialog modally through the platform's modal runner; answers QDialog's result code.
int DoModal(QDialog& dialog);
