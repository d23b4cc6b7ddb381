// Clear Queue: drops every command waiting for the networks and every last-programmed copy, so the
// next Program sends each controller whole. Only files inside the installation are deleted.

#include "setup/TabCvAdvance.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "database/BusyCursor.h"
#include "database/DatabaseFile.h"
#include "engine/CommEngine.h"
#include "platform/MessageBox.h"
#include "views/CommControlForm.h"
#include "views/FrameHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

namespace {

// Deletes every file (no subfolder) of the installation's last-programmed folder; false at the
// first file that cannot be deleted. A folder that leads out of the installation is left alone.
bool DeleteLastProgrammedCopies(const CCVDoc& doc) {
    namespace fs = std::filesystem;
    const QString folder = CDatabaseFile::ResolveCase(doc.BuildPath(PATH_LAST_PROGRAMMED, QString()));
    const QString installation = QFileInfo(doc.m_strInstallationFolder).canonicalFilePath();
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    if (resolved.isEmpty())
        return true; // missing: nothing to clear
    if (installation.isEmpty() || !resolved.startsWith(installation + QLatin1Char('/')))
        return false;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(QFile::encodeName(resolved).toStdString()), error), end;
         !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (it->is_directory(kind) && !it->is_symlink(kind))
            continue;
        if (!fs::remove(it->path(), kind) || kind)
            return false;
    }
    return !error;
}

} // namespace

CTabCvAdvance::CTabCvAdvance(CCVDoc* doc, QWidget* parent) : QWidget(parent), m_pDoc(doc) {
    setObjectName(QStringLiteral("CTabCvAdvance"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Clear Commands Queue"), this);
    auto* groupLayout = new QVBoxLayout(group);
    auto* note =
        new QLabel(QStringLiteral("Only clear the command queue if you have problems programming the "
                                  "installation. CLEARING THE COMMAND QUEUE WILL FORCE A REPROGRAM OF "
                                  "THE WHOLE INSTALLATION."),
                   group);
    note->setWordWrap(true);
    groupLayout->addWidget(note);
    auto* clear = new QPushButton(QStringLiteral("&Clear Queue"), group);
    clear->setObjectName(QStringLiteral("id1615"));
    groupLayout->addWidget(clear, 0, Qt::AlignLeft);
    layout->addWidget(group);
    layout->addStretch();
    connect(clear, &QPushButton::clicked, this, &CTabCvAdvance::OnClearQueue);
}

void CTabCvAdvance::OnClearQueue() {
    if (!AfxCanOperatorDo(6) || !m_pDoc || !m_pDoc->m_bInstallationOpen)
        return;
    if (AfxMessageBox(QStringLiteral("Are you sure you want to clear the command queue?"),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    bool cleared = false;
    {
        CBusyCursor wait;
        m_pDoc->SetDataToProgram(true);
        // The engine forgets the command in flight's row with the queue and shows the new count.
        CCommControlForm* form = GetCommForm();
        if (CCommEngine* engine = form ? &form->Engine() : g_pCommEngine)
            engine->ClearQueue();
        m_pDoc->ClearNetCommands();
        cleared = DeleteLastProgrammedCopies(*m_pDoc);
    }
    AfxMessageBox(cleared ? QStringLiteral("Command queue cleared.")
                          : QStringLiteral("Error clearing the commands folder!"));
}
