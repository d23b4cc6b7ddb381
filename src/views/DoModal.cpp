// Every modal dialog of the views runs through the platform's modal runner, so a test can script
// its outcome instead of blocking in its event loop.

#include "views/DoModal.h"

#include "platform/ModalDialog.h"

#include <QDialog>

int DoModal(QDialog& dialog) {
    return RunModal(&dialog, [&dialog] { return dialog.exec(); });
}
