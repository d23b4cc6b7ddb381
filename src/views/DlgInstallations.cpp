// The installations window (open, copy, delete, rename, or restore a backup), the start-up choice
// between opening and creating, and the new installation's name, checked as it is typed.

#include "views/DlgInstallations.h"

#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/CommandLine.h"
#include "application/InstallationEntry.h"
#include "application/ProgramHelpers.h"
#include "database/BusyCursor.h"
#include "platform/MessageBox.h"
#include "views/FileDialog.h"
#include "views/FrameHelpers.h"

#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Shows installations or backups as icons, with the number stored under this role tying an icon to
// its source. A number from 1 up is a slot of the stored list, a negative one is a key of
// m_browsedBackups, and 0 stands for no selection. The menu actions and accept() read that number
// through SelectedSlot and build the entry or backup anew from it. m_bFilling is raised while code
// changes the icons, so that OnLabelEdited reacts to the operator's edits alone. The two smaller
// dialogs hand back their answers through a command line object and a name string.
constexpr int kSlotRole = Qt::UserRole;

// Icons sort by label without regard to case.
class CSlotItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // With sorting enabled the list calls this to find an item's place, so "alpha" comes before
    // "Beta".
    bool operator<(const QListWidgetItem& other) const override {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

// Adds up the file sizes through the subfolders, hidden and system files included, and rounds down
// to whole kilobytes: 2047 bytes give 1. A missing or empty folder gives 0.
qint64 FolderKilobytes(const QString& folder) {
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes / 1024;
}

// The buttons are connected to the virtual accept() and reject(), so OK runs the accept() a dialog
// class overrides. The dialog owns the box, but the caller still has to put it into a layout. An
// empty okText keeps the standard caption.
QDialogButtonBox* OkCancel(QDialog* dialog, const QString& okText = QString()) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("IDCANCEL"));
    if (!okText.isEmpty())
        buttons->button(QDialogButtonBox::Ok)->setText(okText);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

// --- The installations window ---

CDlgInstallations::CDlgInstallations(int mode, QWidget* parent) : QDialog(parent), m_nMode(mode) {
    setObjectName(QStringLiteral("CDlgInstallations"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("id1521"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(32, 32));
    m_list->setGridSize(QSize(120, 72));
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setWordWrap(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSortingEnabled(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Labels can be edited in place only in the open mode, where OnLabelEdited turns the new text
    // into a rename.
    m_list->setEditTriggers(mode == MODE_OPEN
                                ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                : QAbstractItemView::NoEditTriggers);
    m_list->setMinimumSize(520, 260);
    layout->addWidget(m_list, 1);
    auto* text =
        new QLabel(QStringLiteral("If a project does not appear, you have to specify its location."), this);
    text->setObjectName(QStringLiteral("textLocation"));
    auto* row = new QHBoxLayout;
    row->addWidget(text, 1);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QStringLiteral("id1641"));
    row->addWidget(browse);
    layout->addLayout(row);
    layout->addWidget(OkCancel(this));

    connect(browse, &QPushButton::clicked, this, &CDlgInstallations::OnBrowse);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    // This is connected before the list is filled below, so the filling has to hold m_bFilling to
    // keep its own changes from being taken for renames.
    connect(m_list, &QListWidget::itemChanged, this, &CDlgInstallations::OnLabelEdited);
    connect(m_list, &QWidget::customContextMenuRequested, this, &CDlgInstallations::ShowMenu);

    if (m_nMode == MODE_OPEN) {
        setWindowTitle(QStringLiteral("Installations"));
        // Opening the window also tidies the stored list: slots with a path but no readable name
        // are unregistered.
        FillInstallations(true);
    } else {
        setWindowTitle(QStringLiteral("Select a backup to restore"));
        FillBackups();
    }
}

// Runs both inside the fill methods, where m_bFilling is already set, and alone from OnBrowse. It
// therefore puts the flag back to what it was instead of clearing it, or the rest of a fill would
// run unguarded.
void CDlgInstallations::AddIcon(const QString& label, int slot) {
    const bool filling = m_bFilling;
    m_bFilling = true;
    auto* item = new CSlotItem(
        style()->standardIcon(m_nMode == MODE_OPEN ? QStyle::SP_DirIcon : QStyle::SP_DriveHDIcon), label);
    item->setData(kSlotRole, slot);
    if (m_nMode == MODE_OPEN)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    // The label, slot and flags are set before this, because the sorted list places the item by
    // its text as it is added.
    m_list->addItem(item);
    m_bFilling = filling;
}

// Rebuilds the icons from the stored slots, which drops the selection. With removeMissing, a slot
// that has a path but whose name cannot be read is unregistered; without it, such a slot is just
// not shown.
void CDlgInstallations::FillInstallations(bool removeMissing) {
    m_bFilling = true;
    m_list->clear();
    // Slots count from 1 to MAX_SLOTS inclusive, which leaves 0 free to mean "nothing selected".
    for (int slot = 1; slot <= CInstallationEntry::MAX_SLOTS; ++slot) {
        CInstallationEntry entry(slot);
        if (entry.ReadName())
            AddIcon(entry.GetName(), slot);
        else if (removeMissing && !entry.GetPath().isEmpty())
            entry.Unregister();
    }
    m_bFilling = false;
}

void CDlgInstallations::FillBackups() {
    m_bFilling = true;
    m_list->clear();
    for (int slot = 1; slot <= CInstallationBackup::MAX_BACKUPS; ++slot) {
        // A new object for each slot, so nothing read from one slot can show up under the next.
        CInstallationBackup backup;
        if (backup.LoadFromBackupList(slot))
            AddIcon(backup.GetName(), slot);
    }
    m_bFilling = false;
}

int CDlgInstallations::SelectedSlot() const {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? 0 : selected.first()->data(kSlotRole).toInt();
}

// Leaves the dialog open whenever something is missing or fails, so the operator can choose again.
// With no icons at all there is nothing to choose, and OK ends the dialog as Cancel does.
void CDlgInstallations::accept() {
    ResetProgramTarget();
    if (m_list->count() == 0) {
        QDialog::reject();
        return;
    }
    CBusyCursor wait;
    const int slot = SelectedSlot();
    if (slot == 0) {
        AfxMessageBox(QStringLiteral("Please select the installation to open."));
        return;
    }
    if (m_nMode == MODE_OPEN) {
        // Set before the dialog ends, since the caller reads m_strPath after OK.
        m_strPath = CInstallationEntry(slot).GetPath();
        QDialog::accept();
        return;
    }
    // Restoring needs right 2; opening an installation above does not ask for it.
    if (!AfxCanOperatorDo(2))
        return;
    CInstallationBackup backup;
    // A positive slot is loaded from the stored backup list. A negative one is rebuilt below from
    // the file path kept by OnBrowse, and if neither works, loaded stays false and the error is
    // shown.
    bool loaded = slot > 0 ? backup.LoadFromBackupList(slot) : false;
    if (slot < 0 && m_browsedBackups.contains(slot)) {
        const QFileInfo file(m_browsedBackups.value(slot));
        // The inner absolutePath() is the backup's own folder and the outer one the folder above
        // it: D:/Save/Site1/Site1.cvb gives D:/Save and the name Site1. completeBaseName() cuts
        // only the last suffix, so a name with a period in it stays whole.
        backup.SetBackup(QFileInfo(file.absolutePath()).absolutePath(), file.completeBaseName());
        loaded = true;
    }
    if (!loaded || !backup.RestoreCurrentInstallation(GetOpenDoc(), false)) {
        AfxMessageBox(QStringLiteral("Error restoring the selected backup."));
        return;
    }
    QDialog::accept();
}

void CDlgInstallations::OnBrowse() {
    // The limit is tested before the file dialog opens: with 98 icons one more can be added, with
    // 99 the operator is told to delete one first.
    if (m_list->count() >= MAX_ICONS) {
        AfxMessageBox(
            QString::asprintf("The maximum number of installations that can be saved in this window is "
                              "%d.\n\nBefore you can browse for another installation you must delete one "
                              "of the existing installation icons.",
                              MAX_ICONS));
        return;
    }
    if (m_nMode == MODE_OPEN) {
        const QString path =
            CFileDialog::GetOpenFileName(this, QStringLiteral("Open"), theApp.m_strProgramFolder,
                                         QStringLiteral("Corvane Installations (*.cvi);;All files (*)"));
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return;
        CInstallationEntry entry(QFileInfo(path).absoluteFilePath());
        entry.SetNameFromFile();
        // The whole list is read again rather than one icon added, so the window shows what the
        // slots now hold. False keeps this refill from unregistering entries that cannot be read
        // at the moment.
        FillInstallations(false);
        return;
    }
    const QString path =
        CFileDialog::GetOpenFileName(this, QStringLiteral("Open"), theApp.m_strProgramFolder,
                                     QStringLiteral("Corvane Backups (*.cvb);;All files (*)"));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    const QFileInfo file(path);
    // The backup is defined by its name and the folder above its own folder.
    m_backup = CInstallationBackup();
    m_backup.SetBackup(QFileInfo(file.absolutePath()).absolutePath(), file.completeBaseName());
    m_backup.AddToBackupList();
    // An index below 1 means the stored list did not take the backup, so it gets a negative number
    // that is valid for this window only.
    int slot = m_backup.GetListIndex();
    if (slot < 1) {
        // The first such backup gets -1, the second -2. The numbers stay unique because entries
        // are not taken out of the hash, not even when OnDelete removes the icon; removing them
        // would let a number be given twice.
        slot = -(int(m_browsedBackups.size()) + 1);
        m_browsedBackups.insert(slot, file.absoluteFilePath());
    }
    AddIcon(m_backup.GetName(), slot);
}

// itemChanged comes for changes made by code as well as by the operator, so calls during a fill
// are dropped first. An empty or unchanged label renames nothing.
void CDlgInstallations::OnLabelEdited(QListWidgetItem* item) {
    if (m_bFilling || m_nMode != MODE_OPEN || !item)
        return;
    const int slot = item->data(kSlotRole).toInt();
    CInstallationEntry entry(slot);
    // Loads the stored name, which the new text is compared with and which is put back when the
    // right is missing.
    entry.ReadName();
    if (item->text().isEmpty() || item->text() == entry.GetName())
        return;
    if (!AfxCanOperatorDo(4)) {
        // setText raises itemChanged again; the flag ends that nested call at once.
        m_bFilling = true;
        item->setText(entry.GetName());
        m_bFilling = false;
        return;
    }
    entry.Rename(item->text());
}

// The point is in the coordinates of the list's viewport, which both itemAt() and the mapping to
// the screen at the end rely on.
void CDlgInstallations::ShowMenu(const QPoint& point) {
    QListWidgetItem* item = m_list->itemAt(point);
    if (!item)
        return;
    // The actions work on the selected slot, not on the item clicked, so the clicked icon has to
    // be selected before the menu runs.
    m_list->setCurrentItem(item);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menu540"));
    if (m_nMode == MODE_OPEN) {
        QAction* copy = menu.addAction(QStringLiteral("Copy"), this, &CDlgInstallations::OnCopy);
        copy->setObjectName(QStringLiteral("id32898"));
        copy->setEnabled(AfxCanOperatorDo(4));
    }
    QAction* remove = menu.addAction(QStringLiteral("Delete"), this, &CDlgInstallations::OnDelete);
    remove->setObjectName(QStringLiteral("id32897"));
    // The same condition as in OnDelete: right 4 is asked for installations, not for backups.
    remove->setEnabled(m_nMode != MODE_OPEN || AfxCanOperatorDo(4));
    menu.addAction(QStringLiteral("Properties"), this, &CDlgInstallations::OnProperties)
        ->setObjectName(QStringLiteral("id32902"));
    menu.exec(m_list->viewport()->mapToGlobal(point));
}

void CDlgInstallations::OnCopy() {
    const int slot = SelectedSlot();
    // Checked here again because the method is public and can be reached without the menu that
    // disables the action.
    if (m_nMode != MODE_OPEN || slot == 0 || !AfxCanOperatorDo(4))
        return;
    const QString target = CFileDialog::GetExistingDirectory(
        this, QStringLiteral("Choose the directory to copy the installation to:"), theApp.m_strProgramFolder);
    if (target.isEmpty())
        return;
    CInstallationEntry entry(slot);
    // The installation that is open is copied only when GoOfflinePrompt returns true; otherwise
    // the copy is dropped before any file is touched.
    if (entry.IsCurrent() && !GoOfflinePrompt(true, true))
        return;
    CBusyCursor wait;
    if (CopyFolderContent(entry.GetFolder(), target))
        AfxMessageBox(QStringLiteral("Installation copied successfully."));
    else
        AfxMessageBox(QStringLiteral("Error in copying the installation!"));
}

// For an installation only the icon and its registration go, and the files stay on disk. For a
// backup DeleteBackup does the work, and the icon goes only when it reports success.
void CDlgInstallations::OnDelete() {
    const int slot = SelectedSlot();
    if (slot == 0) {
        AfxMessageBox(QStringLiteral("Please select the installation to delete."));
        return;
    }
    // A slot other than 0 means there is a selected item, so first() has something to return.
    QListWidgetItem* item = m_list->selectedItems().first();
    if (m_nMode == MODE_OPEN) {
        if (!AfxCanOperatorDo(4))
            return;
        CInstallationEntry entry(slot);
        QString folder = entry.GetFolder();
        // Only for the message: "C:/Site/" is shown as "C:/Site".
        if (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        if (AfxMessageBox(
                QString::asprintf("%s\n\n%s\n\n%s\n\nDo you want to delete the icon?",
                                  "This will delete the icon for the installation at", qUtf8Printable(folder),
                                  "If you want to delete the installation, you will need to use Windows "
                                  "Explorer after deleting the icon."),
                MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        entry.Unregister();
        // Deleting a QListWidgetItem also takes it out of its list.
        delete item;
        return;
    }
    CInstallationBackup backup;
    if (slot > 0)
        backup.LoadFromBackupList(slot);
    else
        backup.SetBackup(QFileInfo(QFileInfo(m_browsedBackups.value(slot)).absolutePath()).absolutePath(),
                         QFileInfo(m_browsedBackups.value(slot)).completeBaseName());
    if (backup.DeleteBackup())
        delete item;
    else
        AfxMessageBox(QStringLiteral("Error deleting the selected backup."));
}

// The size is added up over the whole folder at the moment of asking, so a large installation
// takes longer to answer.
void CDlgInstallations::OnProperties() {
    const int slot = SelectedSlot();
    if (slot == 0)
        return;
    if (m_nMode == MODE_OPEN) {
        CInstallationEntry entry(slot);
        if (!entry.ReadName()) {
            AfxMessageBox(QStringLiteral("Error getting information from the selected installation."));
            return;
        }
        AfxMessageBox(
            QString::asprintf("Name:\t\t%s\nPath:\t\t%s\nSize:\t\t%d KB\nLast Modified:\t%s\nOpen:\t\t%s",
                              qUtf8Printable(entry.GetName()), qUtf8Printable(entry.GetPath()),
                              int(FolderKilobytes(entry.GetFolder())),
                              qUtf8Printable(entry.GetLastModified()), entry.IsCurrent() ? "Yes" : "No"));
        return;
    }
    CInstallationBackup backup;
    if (slot > 0)
        backup.LoadFromBackupList(slot);
    else
        backup.SetBackup(QFileInfo(QFileInfo(m_browsedBackups.value(slot)).absolutePath()).absolutePath(),
                         QFileInfo(m_browsedBackups.value(slot)).completeBaseName());
    // The size covers the folder the backup file lies in, not the one file.
    AfxMessageBox(QString::asprintf("Name:\t\t%s\nPath:\t\t%s\nLast Modified:\t%s\nSize:\t\t%d KB",
                                    qUtf8Printable(backup.GetName()), qUtf8Printable(backup.GetFile()),
                                    qUtf8Printable(backup.GetDate()),
                                    int(FolderKilobytes(QFileInfo(backup.GetFile()).absolutePath()))));
}

// --- Start-up without an installation ---

CDlgOpenInstallation::CDlgOpenInstallation(CCommandLine& cmd, QWidget* parent) : QDialog(parent), m_cmd(cmd) {
    setObjectName(QStringLiteral("CDlgOpenInstallation"));
    setWindowTitle(QStringLiteral("Open an Installation"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        QStringLiteral(
            "To start Corvane, you must have a valid Installation to open.\n What would you like to do?"),
        this);
    text->setObjectName(QStringLiteral("textQuestion"));
    layout->addWidget(text);
    m_open = new QRadioButton(QStringLiteral("&Open an existing Corvane installation."), this);
    m_open->setObjectName(QStringLiteral("id1257"));
    m_new = new QRadioButton(QStringLiteral("Create a &new installation."), this);
    m_new->setObjectName(QStringLiteral("id1258"));
    layout->addWidget(m_open);
    layout->addWidget(m_new);
    layout->addWidget(OkCancel(this));
    // One choice is set from the start, and the two buttons exclude each other as children of one
    // parent, so accept() finds one of them checked.
    m_open->setChecked(true);
}

// Writes the answer into the caller's command line object. If the file dialog is cancelled or the
// path is not a file, that object stays untouched and this dialog stays open.
void CDlgOpenInstallation::accept() {
    ResetProgramTarget();
    if (m_open->isChecked()) {
        const QString path =
            CFileDialog::GetOpenFileName(this, QStringLiteral("Open"), theApp.m_strProgramFolder,
                                         QStringLiteral("Corvane Installation Files (*.cvi);;All Files (*)"));
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return;
        m_cmd.m_strFileName = path;
        m_cmd.m_nShellCommand = ShellCommand::FileOpen;
        QDialog::accept();
    } else if (m_new->isChecked()) {
        // No file is asked for here: the fixed text goes in as the file name, and FileNew tells
        // this case from opening.
        m_cmd.m_strFileName = QStringLiteral("dlgFile");
        m_cmd.m_nShellCommand = ShellCommand::FileNew;
        QDialog::accept();
    }
}

// --- The name of a new installation ---

CDlgNewInstallation::CDlgNewInstallation(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CDlgNewInstallation"));
    setWindowTitle(QStringLiteral("New Installation"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Enter the name for the new installation:"), this);
    layout->addWidget(text);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("id1109"));
    m_edit->setMaxLength(MAX_NAME);
    m_edit->setMinimumWidth(300);
    layout->addWidget(m_edit);
    layout->addWidget(OkCancel(this));
    // textEdited comes only from the operator's typing or pasting, not from setText, so putting
    // the old text back does not start the check again.
    connect(m_edit, &QLineEdit::textEdited, this, &CDlgNewInstallation::OnChange);
}

void CDlgNewInstallation::OnChange(const QString& text) {
    RefuseNameCharacters(m_edit, text, m_strBefore);
}

// The caller has to keep the string behind "before" from one call to the next, as it holds the
// last accepted text. If it is "Lab" and a paste brings in a refused character, the edit shows
// "Lab" again, fully selected; a refusal on the very first edit gives back whatever the caller
// started it with.
bool RefuseNameCharacters(QLineEdit* edit, const QString& text, QString& before) {
    // Every character is looked at, not only the last: a pasted name could carry one inside.
    if (std::any_of(text.cbegin(), text.cend(), IsRefusedNameCharacter)) {
        ShowRefusedNameCharacters();
        edit->setText(before);
        edit->selectAll();
        return true;
    }
    // Moves on only with accepted text, so a refused one can never be what is put back.
    before = text;
    return false;
}

void CDlgNewInstallation::accept() {
    // Filled even when the name is then refused, so the caller should read it only after the
    // dialog ended with OK.
    m_strName = m_edit->text();
    if (m_strName.isEmpty()) {
        AfxMessageBox(QStringLiteral("Please enter a name for the installation."));
        return;
    }
    // A leading period is tested at OK and not while typing: ".Site" is refused here, while
    // "Site.1" passes this test.
    if (m_strName.startsWith(QLatin1Char('.'))) {
        ShowRefusedLeadingPeriod();
        return;
    }
    QDialog::accept();
}
