#include "views/DoModal.h"

#include "platform/ModalDialog.h"

#include <QDialog>

int DoModal(QDialog& dialog) {
    return RunModal(&dialog, [&dialog] { return dialog.exec(); });
}
