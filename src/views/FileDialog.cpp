// The file and folder choosers. Tests queue their answers here instead of showing a window.

#include "views/FileDialog.h"

#include <QFileDialog>

// Both choosers draw on this one queue, oldest answer first, whichever of them is called. A queued
// answer is returned unchecked and the arguments are ignored; with the queue empty, Qt's own
// dialog opens.
QStringList CFileDialog::s_next;

QString CFileDialog::GetOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                     const QString& filter) {
    // Tests the list, not the text, so a queued empty answer still counts.
    if (!s_next.isEmpty())
        return s_next.takeFirst();
    return QFileDialog::getOpenFileName(parent, caption, folder, filter, nullptr,
                                        QFileDialog::ReadOnly | QFileDialog::DontUseNativeDialog);
}

QString CFileDialog::GetExistingDirectory(QWidget* parent, const QString& title, const QString& folder) {
    if (!s_next.isEmpty())
        return s_next.takeFirst();
    return QFileDialog::getExistingDirectory(parent, title, folder,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}
