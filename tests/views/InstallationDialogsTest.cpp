// The installation dialogs: open, new, delete and browse, and the backup, restore and migrate
// lists with the rights they need.
#include "application/CVApp.h"
#include "application/CommandLine.h"
#include "application/InstallationBackup.h"
#include "application/ProgramFiles.h"
#include "platform/IniFile.h"
#include "platform/SettingsStore.h"
#include "support/Files.h"
#include "support/Printers.h"
#include "support/ScopedState.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempSettings.h"
#include "support/ViewHostsScope.h"
#include "views/DlgBackup.h"
#include "views/DlgInstallations.h"
#include "views/DocCommands.h"
#include "views/FileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Section name shared by Slot and SlotPath, so both address the same numbered entries that the
// dialogs fill their list from and write back to.
const QString kInstallations = QStringLiteral("Installations");

// Members are built before SetUp runs, so m_settings already has its folder when SetUp asks for
// Home(), although it is declared last. Destruction goes the other way round and comes after
// TearDown, so m_settings goes first and m_savedApp last.
class InstallationDialogsTest : public ::testing::Test {
protected:
    CSavedValue<CCVApp> m_savedApp{theApp};
    CScopedProgramViews m_programViews;

    void SetUp() override {
        // This has to come before a test builds a dialog: the migrate test expects its label to
        // show the Installations folder under this path.
        theApp.m_strProgramFolder = m_settings.Home();
        QDir().mkpath(m_settings.Home() + QStringLiteral("/Installations"));
    }
    void TearDown() override {
        // The queued answers belong to the class, not to one dialog. An answer left over by a test
        // that stopped early would otherwise be handed to the next test's file dialog.
        CFileDialog::ClearNextAnswers();
        // The rights test edits the operator inside the global theApp, so it is put back to a
        // default one here.
        theApp.m_operator = COperator();
    }

    // Folder, file and stored name all come from the one argument: "North" gives
    // <home>/Installations/North/North.cvi. A failed write is reported with EXPECT because the
    // fatal ASSERT macros need a function that returns void.
    QString Make(const QString& name) {
        const QString folder = m_settings.Home() + QStringLiteral("/Installations/") + name;
        EXPECT_TRUE(
            WriteEmptyInstallation(folder, name + QStringLiteral(".cvi"), name, QStringLiteral("908070")));
        return folder + u'/' + name + QStringLiteral(".cvi");
    }
    // Slot(2, path) stores the path under "Installation 2". The tests fill the slots first and
    // build the dialog afterwards, since the dialog reads them while it is constructed.
    static void Slot(int n, const QString& path) {
        CSettingsStore store;
        store.WriteString(kInstallations, QStringLiteral("Installation %1").arg(n), path);
        // Other store objects, such as the one in SlotPath, read the entry later, so it is written
        // through before this one goes.
        store.Sync();
    }
    // A new store is opened on each call, so the answer is what is stored now, after the dialog's
    // own changes. The tests take an empty string as a free slot.
    static QString SlotPath(int n) {
        return CSettingsStore().GetString(kInstallations, QStringLiteral("Installation %1").arg(n));
    }
    // Rows are read from top to bottom, so comparing the result checks the sorting as well as the
    // contents.
    static QStringList Labels(const QListWidget* list) {
        QStringList labels;
        for (int i = 0; i < list->count(); ++i)
            labels << list->item(i)->text();
        return labels;
    }
    // The label must be in the list, because first() needs a match. This marks the item as
    // selected, which is not the same as making it the current item.
    static void Select(QListWidget* list, const QString& label) {
        list->findItems(label, Qt::MatchExactly).first()->setSelected(true);
    }

    TempSettings m_settings;
};

} // namespace

TEST_F(InstallationDialogsTest, OpenInstallationFillsTheCommandLine) {
    const QString file = Make(QStringLiteral("North"));
    // Each row gives the radio button to choose, the answers queued for the file dialog and the
    // expected outcome. The null string in the second row plays a cancelled file dialog. The third
    // row queues nothing, since a new installation asks for no file here.
    const struct {
        const char* choice;
        QStringList fileAnswers;
        bool accepted;
        ShellCommand command;
        QString fileName;
    } cases[] = {
        {"id1257", {file}, true, ShellCommand::FileOpen, file},
        {"id1257", {QString()}, false, ShellCommand::FileShell, QString()},
        {"id1258", {}, true, ShellCommand::FileNew, QStringLiteral("dlgFile")},
    };
    for (const auto& c : cases) {
        CCommandLine cmd;
        // The command starts as FileShell, the value the cancelled case expects to find again,
        // together with an empty file name.
        cmd.m_nShellCommand = ShellCommand::FileShell;
        CDlgOpenInstallation dialog(cmd);
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("id1257"))->isChecked());
        // Checking one radio button releases the other. For the first two rows this changes
        // nothing, as id1257 is already checked.
        dialog.findChild<QRadioButton*>(QString::fromLatin1(c.choice))->setChecked(true);
        // The answers must be queued before accept(), which is where the file dialog is asked.
        for (const QString& answer : c.fileAnswers)
            CFileDialog::SetNextAnswer(answer);
        dialog.accept();
        // accept() can return without ending the dialog. Its result then stays 0, which is
        // QDialog::Rejected, so result() tells the two outcomes apart.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.choice;
        EXPECT_EQ(cmd.m_nShellCommand, c.command) << c.choice;
        // For a new installation the name is the fixed text "dlgFile" and not a path.
        EXPECT_EQ(cmd.m_strFileName, c.fileName) << c.choice;
    }
}

TEST_F(InstallationDialogsTest, NewInstallationNameRefusesFileNameCharacters) {
    CDlgNewInstallation dialog;
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("id1109"));
    ScriptedMessageBox boxes;
    // The message appears during the typing itself, so boxes must be allowed before the first key
    // is sent.
    boxes.AllowOkBoxes();
    // Real key events are sent so that the check on typed characters runs. The four letters stay
    // and the slash is taken out again, which leaves "Site".
    QTest::keyClicks(edit, QStringLiteral("Site/"));
    EXPECT_EQ(edit->text(), QStringLiteral("Site"));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("A filename cannot contain any of the following "
                                                        "characters:\n             \\ / : * ? \" < > |")});
    EXPECT_EQ(edit->maxLength(), 24);

    // The recorded texts are dropped before each step, so that the comparison that follows sees
    // that step's message alone.
    boxes.Clear();
    edit->clear();
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Please enter a name for the installation.")});

    // A leading period would hide the installation's folder.
    boxes.Clear();
    // The edit was emptied above, so the name is exactly these 15 characters, well within the
    // limit of 24. A period is accepted while typing; it is OK that refuses it in front.
    QTest::keyClicks(edit, QStringLiteral(".Site.restoring"));
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("An installation name cannot begin with a period.")});
}

TEST_F(InstallationDialogsTest, TheListDropsMissingInstallationsAndOpensTheChosenOne) {
    const QString north = Make(QStringLiteral("North"));
    const QString alpha = Make(QStringLiteral("alpha"));
    Slot(1, north);
    Slot(2, alpha);
    // This slot names a file that was not created, so it is the entry the dialog has to drop.
    Slot(3, m_settings.Home() + QStringLiteral("/Installations/Gone/Gone.cvi"));

    CDlgInstallations dialog(CDlgInstallations::MODE_OPEN);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Installations"));
    // The order ignores case. By character code "North" would come first, as N is 78 and a is 97.
    EXPECT_EQ(Labels(dialog.List()), (QStringList{QStringLiteral("alpha"), QStringLiteral("North")}));
    // Building the dialog was enough to clear the slot in the settings too; no button has been
    // pressed yet.
    EXPECT_TRUE(SlotPath(3).isEmpty());

    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    // Nothing is selected yet, so OK asks for a choice and the dialog stays open for the second
    // try below.
    dialog.accept();
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Please select the installation to open.")});
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    Select(dialog.List(), QStringLiteral("North"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The list shows the installation's name, but the caller gets the full path from the slot.
    EXPECT_EQ(dialog.m_strPath, north);
}

TEST_F(InstallationDialogsTest, DeletingAnIconKeepsTheFilesAndBrowseRegistersAFile) {
    const QString north = Make(QStringLiteral("North"));
    const QString alpha = Make(QStringLiteral("alpha"));
    Slot(1, north);
    Slot(2, alpha);
    CDlgInstallations dialog(CDlgInstallations::MODE_OPEN);

    ScriptedMessageBox boxes;
    Select(dialog.List(), QStringLiteral("alpha"));
    // The answer is queued first because OnDelete() asks its question before it touches the slot.
    boxes.Answer(IDYES);
    dialog.OnDelete();
    // A fatal check, since the next line indexes the first text and must not run on an empty list.
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Texts()[0],
              QStringLiteral("This will delete the icon for the installation at\n\n") +
                  QFileInfo(alpha).absolutePath() +
                  QStringLiteral("\n\nIf you want to delete the installation, you will need to use "
                                 "Windows Explorer after deleting the icon.\n\nDo you want to "
                                 "delete the icon?"));
    // Deleting the icon empties the slot but leaves the .cvi file on disk, as the next check
    // shows.
    EXPECT_TRUE(SlotPath(2).isEmpty());
    EXPECT_TRUE(QFileInfo(alpha).isFile());
    EXPECT_EQ(Labels(dialog.List()), QStringList{QStringLiteral("North")});

    // Browse takes the freed slot and names the installation after its file.
    const QString loose = Make(QStringLiteral("Loose"));
    // The stored name is made to differ from the file name. Without this, finding "Loose" later
    // would not prove that OnBrowse() wrote it, as Make() had already stored it.
    CIniFile(loose).WriteString(QStringLiteral("Installation Settings"), QStringLiteral("Installation Name"),
                                QStringLiteral("Other"));
    CFileDialog::SetNextAnswer(loose);
    dialog.OnBrowse();
    // Slot 1 still holds North and slot 2 was emptied above, so the lowest free slot is 2.
    EXPECT_EQ(SlotPath(2), loose);
    EXPECT_EQ(CIniFile(loose).GetString(QStringLiteral("Installation Settings"),
                                        QStringLiteral("Installation Name")),
              QStringLiteral("Loose"));
    EXPECT_EQ(Labels(dialog.List()), (QStringList{QStringLiteral("Loose"), QStringLiteral("North")}));

    // A label edited in place renames the installation in its file.
    QListWidgetItem* item = dialog.List()->findItems(QStringLiteral("North"), Qt::MatchExactly).first();
    // Setting the text from code raises the same change signal as an edit in the list, so no
    // editor has to be opened. The new name goes into North.cvi, whose path stays as it was.
    item->setText(QStringLiteral("North Gate"));
    EXPECT_EQ(CIniFile(north).GetString(QStringLiteral("Installation Settings"),
                                        QStringLiteral("Installation Name")),
              QStringLiteral("North Gate"));
}

TEST_F(InstallationDialogsTest, RestoreModeListsTheBackups) {
    const QString folder = m_settings.Home() + QStringLiteral("/Backups/Backup 01-02-26");
    QDir().mkpath(folder);
    WriteWholeFile(folder + QStringLiteral("/Backup 01-02-26.cvb"), "[Options]\r\n");
    CSettingsStore store;
    // Slots 1 to 3 are left out, so the list must not stop at the first gap in the numbering.
    store.WriteString(QStringLiteral("Backups"), QStringLiteral("Backup 4"),
                      folder + QStringLiteral("/Backup 01-02-26.cvb"));
    store.Sync();
    CDlgInstallations dialog(CDlgInstallations::MODE_RESTORE);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select a backup to restore"));
    // The label is the backup's name, without the .cvb extension.
    EXPECT_EQ(Labels(dialog.List()), QStringList{QStringLiteral("Backup 01-02-26")});
}

TEST_F(InstallationDialogsTest, BackupAndRestoreNeedTheirRight) {
    // An index of 0 means that an operator is logged in. With -1 nobody is, and then the rights
    // are not held back.
    theApp.m_operator.m_nIndex = 0;
    theApp.m_operator.m_bAdministrator = 0;
    EXPECT_FALSE(CDocCommands::OnUpdateBackup());
    EXPECT_FALSE(CDocCommands::OnUpdateRestore());
    // The handlers check again: no dialog opens (a scripted runner fails on any).
    ScriptedDialogs dialogs;
    CDocCommands::OnBackup();
    CDocCommands::OnRestore();
    CDocCommands::OnMigrate();
    EXPECT_TRUE(dialogs.Names().isEmpty());
    // Right 2 alone is enough to allow a backup; the administrator flag is still 0.
    theApp.m_operator.m_anRights[2] = 1;
    EXPECT_TRUE(CDocCommands::OnUpdateBackup());
}

TEST_F(InstallationDialogsTest, BackupDialogProposesTodaysName) {
    // The folder is set before the dialog is built, because the dialog fills its fields on
    // construction.
    theApp.m_acbProgramSetting.m_strBackupsFolder = m_settings.Home() + QStringLiteral("/Backups");
    CDlgBackup dialog;
    // The second of January 2026 would give "Backup 01-02-26". The date uses hyphens, since the
    // name also has to serve as a file name.
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("id1114"))->text(),
              QStringLiteral("Backup ") + QDate::currentDate().toString(QStringLiteral("MM-dd-yy")));
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("id1109"))->text(),
              m_settings.Home() + QStringLiteral("/Backups"));
}

TEST_F(InstallationDialogsTest, MigrateFindsTheEarlierVersionsBackups) {
    CDlgMigrate dialog;
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("id1698"))->text(),
              m_settings.Home() + QStringLiteral("/Installations"));
    auto* start = dialog.findChild<QPushButton*>(QStringLiteral("IDOK"));
    // The button stays disabled until a backup has been chosen, which happens at the end of this
    // test.
    EXPECT_FALSE(start->isEnabled());

    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    dialog.OnBrowse();
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("You must select a version before you can browse.")});

    boxes.Clear();
    // The earlier version is looked for beside the program folder: with a home of /x/home the path
    // is /x/Corvane v 1.5/Backups.
    const QString backups =
        QFileInfo(m_settings.Home()).absolutePath() + QStringLiteral("/Corvane v 1.5/Backups");
    // The argument 5 selects version 1.5. Its folder does not exist yet, so the message names the
    // path that was tried.
    dialog.OnVersionChanged(5);
    EXPECT_EQ(boxes.Texts(),
              QStringList{QStringLiteral("A Backups folder cannot be found for Corvane v 1.5 in "
                                         "path:\n\n") +
                          backups});

    boxes.Clear();
    const QString cvb = backups + QStringLiteral("/Backup 03-01-05/Backup 03-01-05.cvb");
    // mkpath() creates the missing parents as well, so this one call makes the version folder,
    // Backups and the backup's own folder.
    QDir().mkpath(QFileInfo(cvb).absolutePath());
    WriteWholeFile(cvb, "[Options]\r\n");
    // The version is chosen again because the first choice was made while the folder was absent.
    dialog.OnVersionChanged(5);
    CFileDialog::SetNextAnswer(cvb);
    dialog.OnBrowse();
    // The texts were cleared before the version was chosen, so this covers both that choice and
    // the browsing.
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_EQ(dialog.m_backup.GetName(), QStringLiteral("Backup 03-01-05"));
    EXPECT_EQ(dialog.m_backup.GetFile(), cvb);
    // This folder lies beside the home folder and not in it, so the test removes it itself. If it
    // stayed, a later run with the same parent would find the Backups folder and miss the first
    // message.
    QDir(QFileInfo(m_settings.Home()).absolutePath() + QStringLiteral("/Corvane v 1.5")).removeRecursively();
}
