// Backup, Restore, Save As and Migrate for the menus, the toolbar and the scheduled backup. Save As
// leaves a whole copy under the new name or none at all.

#include "views/DocCommands.h"

#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/InstallationEntry.h"
#include "application/ProgramHelpers.h"
#include "database/BusyCursor.h"
#include "database/DatabaseFile.h"
#include "platform/MessageBox.h"
#include "views/DlgBackup.h"
#include "views/DlgInstallations.h"
#include "views/DoModal.h"
#include "views/FrameHelpers.h"
#include "views/MainFrame.h"

#include <QDir>
#include <QFileInfo>

bool CDocCommands::OnUpdateBackup() {
    return AfxCanOperatorDo(2);
}

void CDocCommands::OnBackup() {
    if (!AfxCanOperatorDo(2))
        return;
    CDlgBackup dialog(theApp.m_pMainWnd);
    if (!GoOfflinePrompt(true, true))
        return;
    if (DoModal(dialog) != QDialog::Accepted)
        return;
    if (!g_bAutoBackup)
        AfxMessageBox(QStringLiteral("Backup completed successfully"));
}

void CDocCommands::OnRestore() {
    if (!AfxCanOperatorDo(2))
        return;
    CDlgInstallations dialog(CDlgInstallations::MODE_RESTORE, theApp.m_pMainWnd);
    if (!GoOfflinePrompt(true, true))
        return;
    if (DoModal(dialog) != QDialog::Accepted)
        return;
    // The restore merged the saved settings into the store: the program takes them up now, so that
    // the exit does not write the old ones back.
    theApp.LoadProgramSettings();
    AfxMessageBox(QStringLiteral("Backup was restored successfully"), MB_ICONINFORMATION);
}

void CDocCommands::OnMigrate() {
    if (!AfxCanOperatorDo(2))
        return;
    CDlgMigrate dialog(theApp.m_pMainWnd);
    if (!GoOfflinePrompt(true, true))
        return;
    if (DoModal(dialog) != QDialog::Accepted)
        return;
    AfxMessageBox(QStringLiteral("Migration completed successfully"));
}

void CDocCommands::OnFileSaveAs() {
    CCVDoc* doc = GetActiveDoc();
    if (!doc || !doc->m_bInstallationOpen)
        return;
    CDlgSaveAs dialog(theApp.m_pMainWnd);
    dialog.m_strInstallationName = doc->m_strInstallationName;
    dialog.m_strFolder = theApp.m_acbProgramSetting.m_strInstallationsFolder;
    dialog.UpdateControls();
    if (DoModal(dialog) != QDialog::Accepted)
        return;
    const QString name = dialog.m_strInstallationName;
    // The name becomes a folder and a file name: nothing that leads elsewhere. The dialog has said
    // why when it refused.
    if (!CDlgSaveAs::CheckSaveAs(name, dialog.m_strFolder, false))
        return;
    CBusyCursor wait;
    if (!doc->OnSaveDocument(doc->GetPathName()))
        return;
    QString folder = dialog.m_strFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString newFolder = folder + name;
    // Copying into an existing installation would mix two installations' files.
    if (QFileInfo::exists(newFolder)) {
        AfxMessageBox(QString::asprintf("An installation named %s already exists.", qUtf8Printable(name)),
                      MB_ICONEXCLAMATION);
        return;
    }
    // A copy that is not complete under its new name is no installation: it goes again, and so does
    // its entry in the list.
    auto undo = [&](CInstallationEntry* entry) {
        if (entry)
            entry->Unregister();
        QDir(newFolder).removeRecursively();
    };
    if (!CopyInstallationFolder(doc->m_strInstallationFolder, newFolder)) {
        undo(nullptr);
        return;
    }
    const QString copiedFile = newFolder + QLatin1Char('/') + QFileInfo(doc->GetPathName()).fileName();
    // A copy without the installation file or its databases (kept through a link, which the copy does
    // not follow) is no installation: naming it would write a fresh file and opening it empty databases.
    if (!QFileInfo(copiedFile).isFile() ||
        !QFileInfo(CDatabaseFile::ResolveCase(newFolder + QStringLiteral("/Database"))).isDir()) {
        AfxMessageBox(QStringLiteral("Error copying the current installation."));
        undo(nullptr);
        return;
    }
    CInstallationEntry entry(copiedFile);
    entry.Rename(name);
    if (!entry.RenameFile(name)) {
        AfxMessageBox(QStringLiteral("Error renaming the file name for this intstallation"));
        undo(&entry);
        return;
    }
    doc->OnOpenDocument(entry.GetPath());
    if (theApp.m_pMainWnd)
        theApp.m_pMainWnd->setWindowTitle(doc->GetTitle());
}
