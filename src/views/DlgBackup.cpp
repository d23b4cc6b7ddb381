// The Backup, Save As and Migrate dialogs. Backup and Migrate do their work when Start is pressed;
// Save As only checks the name and the full folder path that the document command copies to.

#include "views/DlgBackup.h"

#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/InstallationEntry.h"
#include "application/ProgramHelpers.h"
#include "database/BusyCursor.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "views/DlgInstallations.h"
#include "views/FileDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Builds the Ok and Cancel row that the dialogs here share. The connections name QDialog's accept
// and reject, but both are virtual, so pressing Ok runs the override of the dialog passed in. An
// empty okText keeps the standard caption.
QDialogButtonBox* Buttons(QDialog* dialog, const QString& okText) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("IDCANCEL"));
    if (!okText.isEmpty())
        buttons->button(QDialogButtonBox::Ok)->setText(okText);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// A labelled edit with a Browse button beside it, one grid row.
QLineEdit* AddEdit(QGridLayout* grid, int row, const QString& label, const char* id,
                   QPushButton* browse = nullptr) {
    // The edit and its label are created without a parent; they get one when the caller adds the
    // grid to the layout installed on its dialog.
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(id));
    edit->setMinimumWidth(340);
    auto* text = new QLabel(label);
    // The buddy makes an & shortcut in the label move the focus to the edit.
    text->setBuddy(edit);
    // Each logical row takes two grid rows, the label above and the edit below: row 1 puts its
    // label in grid row 2 and its edit in grid row 3, with the browse button in column 1 beside
    // it.
    grid->addWidget(text, row * 2, 0, 1, 2);
    grid->addWidget(edit, row * 2 + 1, 0);
    if (browse)
        grid->addWidget(browse, row * 2 + 1, 1);
    return edit;
}

} // namespace

// --- Backup ---

CDlgBackup::CDlgBackup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CDlgBackup"));
    setWindowTitle(QStringLiteral("Backup"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QStringLiteral("id1641"));
    m_name = AddEdit(grid, 0, QStringLiteral("Specify the Name for the backup:"), "id1114");
    m_folder =
        AddEdit(grid, 1, QStringLiteral("&Select the folder to store the backup in:"), "id1109", browse);
    layout->addLayout(grid);
    layout->addWidget(Buttons(this, QStringLiteral("&Start Backup")));
    connect(browse, &QPushButton::clicked, this, &CDlgBackup::OnBrowse);

    // On 5 March 2024 this proposes "Backup 03-05-24". The date alone tells the names apart, so a
    // second backup on the same day is offered the same name.
    m_strName = QString::asprintf("Backup %s",
                                  qUtf8Printable(CClock::Now().date().toString(QStringLiteral("MM-dd-yy"))));
    m_strFolder = theApp.m_acbProgramSetting.m_strBackupsFolder;
    m_name->setText(m_strName);
    m_folder->setText(m_strFolder);
    // A scheduled run presses Start Backup itself and closes.
    if (g_bAutoBackup)
        QTimer::singleShot(0, this, [this] {
            // The zero timer fires only once the event loop runs, so accept is not called from
            // inside the constructor. A successful accept hides the dialog; one still visible has
            // failed and is closed by reject, since nobody is there to press Cancel. Testing
            // isVisible keeps reject from replacing the accepted result.
            accept();
            if (isVisible())
                reject();
        });
}

// Only the edit changes here; m_strFolder follows when accept reads the edits. A cancelled choice
// comes back empty and leaves the typed folder alone.
void CDlgBackup::OnBrowse() {
    const QString folder = CFileDialog::GetExistingDirectory(
        this, QStringLiteral("Choose the directory to backup to:"), m_folder->text());
    if (!folder.isEmpty())
        m_folder->setText(folder);
}

// Takes the name and folder from the edits, then runs the backup while the dialog is still open.
// On failure the dialog stays up, so the operator can correct either field and start again.
void CDlgBackup::accept() {
    m_strName = m_name->text();
    m_strFolder = m_folder->text();
    CBusyCursor wait;
    m_backup.SetBackup(m_strFolder, m_strName);
    if (m_backup.BackupCurrentInstallation(GetOpenDoc())) {
        QDialog::accept();
        return;
    }
    // A scheduled run must not stop at a message box waiting for an answer.
    if (!g_bAutoBackup)
        AfxMessageBox(QStringLiteral("Error creating the backup."));
}

// --- Save As ---

CDlgSaveAs::CDlgSaveAs(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CDlgSaveAs"));
    setWindowTitle(QStringLiteral("Save As"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* browse = new QPushButton(QStringLiteral("&Browse"), this);
    browse->setObjectName(QStringLiteral("id1641"));
    m_name = AddEdit(grid, 0, QStringLiteral("Type the name to save the installation as:"), "id1114");
    m_folder =
        AddEdit(grid, 1, QStringLiteral("Type the location to save the installation to:"), "id1109", browse);
    layout->addLayout(grid);
    layout->addWidget(Buttons(this, QString()));
    connect(browse, &QPushButton::clicked, this, &CDlgSaveAs::OnBrowse);
    // The same name rule as a new installation's.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { RefuseNameCharacters(m_name, text, m_strNameBefore); });
}

void CDlgSaveAs::UpdateControls() {
    m_name->setText(m_strInstallationName);
    // setText does not emit textEdited, so the name filter never sees this text; the remembered
    // name has to be set here to match what the edit now shows.
    m_strNameBefore = m_strInstallationName;
    m_folder->setText(m_strFolder);
}

void CDlgSaveAs::OnBrowse() {
    // Both edits are read back first because UpdateControls rewrites both: without this, choosing
    // a folder would replace a name just typed with the older member value.
    m_strInstallationName = m_name->text();
    m_strFolder = m_folder->text();
    const QString folder = CFileDialog::GetExistingDirectory(
        nullptr, QStringLiteral("Choose the directory to save to:"), m_strFolder);
    if (folder.isEmpty())
        return;
    m_strFolder = folder;
    UpdateControls();
}

// The members take the typed values even when the check fails; the dialog then stays open with its
// message already shown.
void CDlgSaveAs::accept() {
    m_strInstallationName = m_name->text();
    m_strFolder = m_folder->text();
    if (CheckSaveAs(m_strInstallationName, m_strFolder, true))
        QDialog::accept();
}

// Tests the name before the folder and reports only the first failure. With show false it gives
// the same answer silently, and being static it needs no dialog.
bool CDlgSaveAs::CheckSaveAs(const QString& name, const QString& folder, bool show) {
    if (name.isEmpty()) {
        if (show)
            AfxMessageBox(QStringLiteral("Please enter a name for the installation."));
        return false;
    }
    if (!IsValidInstallationName(name)) {
        // A refused name such as ".Main" gets the message about its leading period; other refused
        // names get the one about characters.
        if (show && name.startsWith(QLatin1Char('.')))
            ShowRefusedLeadingPeriod();
        else if (show)
            ShowRefusedNameCharacters();
        return false;
    }
    // A folder relative to whatever the current folder happens to be (or none, the root) is no place
    // the operator chose.
    if (!QDir::isAbsolutePath(folder)) {
        if (show)
            AfxMessageBox(
                QStringLiteral("Please enter the full path of the folder to save the installation to."),
                MB_ICONEXCLAMATION);
        return false;
    }
    // True speaks only for the form of the name and path; whether the folder exists is not tested
    // here.
    return true;
}

// --- Migrate ---

CDlgMigrate::CDlgMigrate(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CDlgMigrate"));
    setWindowTitle(QStringLiteral("Migrate Installations"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_versions = new QComboBox(this);
    m_versions->setObjectName(QStringLiteral("id1090"));
    m_versions->addItems(g_astrEarlierVersions);
    // Filling an empty combo box selects its first item, so the selection is cleared to agree with
    // m_nVersion at -1. The change signal is connected further down, so none of this reaches
    // OnVersionChanged.
    m_versions->setCurrentIndex(-1);
    m_versions->setMinimumWidth(240);
    m_browse = new QPushButton(QStringLiteral("&Browse..."), this);
    m_browse->setObjectName(QStringLiteral("id1703"));
    row->addWidget(m_versions, 1);
    row->addWidget(m_browse);
    layout->addLayout(row);
    layout->addWidget(
        new QLabel(QStringLiteral("The installations will be copied to the following folder:"), this));
    m_destination = new QLabel(this);
    m_destination->setObjectName(QStringLiteral("id1698"));
    m_destination->setWordWrap(true);
    layout->addWidget(m_destination);
    auto* buttons = Buttons(this, QStringLiteral("&Start Migration"));
    m_start = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    setMinimumWidth(460);

    QString program = theApp.m_strProgramFolder;
    // Trailing slashes would spoil the split below. "/opt/app//" becomes "/opt/app", which gives
    // the parent "/opt/" with its slash kept, and the destination "/opt/app/Installations". The
    // size test leaves a lone "/" standing.
    while (program.size() > 1 && program.endsWith(QLatin1Char('/')))
        program.chop(1);
    m_strParentFolder = program.left(program.lastIndexOf(QLatin1Char('/')) + 1);
    m_strDestination = QString::asprintf("%s/%s", qUtf8Printable(program), "Installations");
    m_destination->setText(m_strDestination);
    // Start stays disabled until OnBrowse has pointed m_backup at a file.
    m_start->setEnabled(false);
    connect(m_versions, &QComboBox::currentIndexChanged, this, &CDlgMigrate::OnVersionChanged);
    connect(m_browse, &QPushButton::clicked, this, &CDlgMigrate::OnBrowse);
}

void CDlgMigrate::OnVersionChanged(int index) {
    // Stored before the range check, so a cleared selection also puts m_nVersion back to -1 and
    // OnBrowse refuses again.
    m_nVersion = index;
    if (index < 0 || index >= g_astrEarlierVersions.size())
        return;
    const QString& version = g_astrEarlierVersions[index];
    m_strBackupsFolder = EarlierVersionBackupsFolder(theApp.m_strProgramFolder, version);
    if (!QFileInfo(m_strBackupsFolder).isDir()) {
        AfxMessageBox(QString::asprintf("A Backups folder cannot be found for %s in path:\n\n%s",
                                        qUtf8Printable(version), qUtf8Printable(m_strBackupsFolder)));
        return;
    }
    m_browse->setEnabled(true);
}

void CDlgMigrate::OnBrowse() {
    if (m_nVersion < 0) {
        AfxMessageBox(QStringLiteral("You must select a version before you can browse."));
        return;
    }
    const QString& version = g_astrEarlierVersions[m_nVersion];
    // Tested again because OnVersionChanged keeps the version and path even when it found no
    // folder there.
    if (!QFileInfo(m_strBackupsFolder).isDir()) {
        AfxMessageBox(QString::asprintf("A Backups folder cannot be found for %s.", qUtf8Printable(version)));
        return;
    }
    const QString path =
        CFileDialog::GetOpenFileName(this, QStringLiteral("Open"), m_strBackupsFolder,
                                     QStringLiteral("Corvane Backups (*.cvb);;All files (*)"));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    const QFileInfo file(path);
    // SetBackup takes the folder that holds the backup's own folder, plus the name, so two levels
    // are stripped: "/old/Backups/Main/Main.cvb" gives "/old/Backups" and "Main". completeBaseName
    // cuts only at the last dot, so "Main 1.2.cvb" keeps "Main 1.2".
    m_backup.SetBackup(QFileInfo(file.absolutePath()).absolutePath(), file.completeBaseName());
    m_start->setEnabled(true);
}

// Restores the chosen backup into the open document. An operator without the right returns before
// anything is touched, and the dialog stays open.
void CDlgMigrate::accept() {
    if (!AfxCanOperatorDo(2))
        return;
    ResetProgramTarget();
    CBusyCursor wait;
    if (m_backup.RestoreCurrentInstallation(GetOpenDoc(), true)) {
        QDialog::accept();
        return;
    }
    // After a failed restore, another file must be picked through Browse before Start can be
    // pressed again.
    m_start->setEnabled(false);
}
