// Save As of the installation through its dialog: the copy is made under the new name and opened,
// and a bad name, folder or copy leaves the installation as it was.
#include "application/InstallationEntry.h"
#include "document/DocumentFixture.h"
#include "platform/IniFile.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"
#include "support/ViewHostsScope.h"
#include "views/DlgBackup.h"
#include "views/DocCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// The next Save As dialog is given this name and accepted.
void AnswerSaveAs(ScriptedDialogs& dialogs, const QString& name) {
    // The dialog opens only later, inside OnFileSaveAs, after this function has returned, so the
    // name is captured by value; a reference to the caller's temporary QString would dangle by
    // then.
    dialogs.Then([name](QObject* dialog, const std::function<int()>&) {
        auto* saveAs = qobject_cast<CDlgSaveAs*>(dialog);
        // The edit is found by its object name, so renaming it in the dialog would make findChild
        // return null here. The folder field is left as the dialog shows it.
        saveAs->findChild<QLineEdit*>(QStringLiteral("id1114"))->setText(name);
        saveAs->accept();
        return int(QDialog::Accepted);
    });
}

// Each test starts with an installation named North already on disk but not opened, so a test can
// still change its folder before it opens the document. The views scope is a member, so it exists
// before SetUp runs and outlives the test body.
class SaveAsTest : public DocumentTest {
protected:
    CScopedProgramViews m_programViews{CScopedProgramViews::KeepDocumentHost};
    void SetUp() override {
        DocumentTest::SetUp();
        m_north = MakeInstallation(QStringLiteral("North"));
    }

    // Full path of North's installation file, not of its folder; tests that need the folder take
    // absolutePath() of it.
    QString m_north;
};

} // namespace

TEST_F(SaveAsTest, SaveAsCopiesUnderTheNewNameAndOpensTheCopy) {
    ASSERT_TRUE(m_doc.OnOpenDocument(m_north));
    // OnFileSaveAs takes no arguments and works on the active document, so the fixture's document
    // is made active just for the call and withdrawn afterwards.
    SetActiveDoc(&m_doc);
    // The scripted answer gives only a name, and the copy is expected below this folder.
    theApp.m_acbProgramSetting.m_strInstallationsFolder = Home() + QStringLiteral("/Installations");
    ScriptedDialogs dialogs;
    // The answer has to be queued before the command, because OnFileSaveAs does not return until
    // its dialog has been answered.
    AnswerSaveAs(dialogs, QStringLiteral("North Copy"));
    CDocCommands::OnFileSaveAs();
    SetActiveDoc(nullptr);
    const QString copy = Home() + QStringLiteral("/Installations/North Copy/North Copy.cvi");
    EXPECT_TRUE(QFileInfo(copy).isFile());
    // The folder is copied with its file still called North.cvi, which is then renamed; a leftover
    // under the old name would mean the file was duplicated instead.
    EXPECT_FALSE(QFileInfo::exists(Home() + QStringLiteral("/Installations/North Copy/North.cvi")));
    EXPECT_EQ(m_doc.GetPathName(), copy);
    EXPECT_EQ(m_doc.m_strInstallationName, QStringLiteral("North Copy"));
    EXPECT_TRUE(QFileInfo(m_north).isFile());
    // The new name must be written only into the copy's settings, so the source file is read back
    // from disk and not through the document, which now stands on the copy.
    EXPECT_EQ(CIniFile(m_north).GetString(QStringLiteral("Installation Settings"),
                                          QStringLiteral("Installation Name")),
              QStringLiteral("North"));

    // A second Save As under that name would mix two installations: refused.
    ScriptedMessageBox boxes;
    // Created after the first Save As, so Texts() holds only what the second one says.
    boxes.AllowOkBoxes();
    SetActiveDoc(&m_doc);
    AnswerSaveAs(dialogs, QStringLiteral("North Copy"));
    CDocCommands::OnFileSaveAs();
    SetActiveDoc(nullptr);
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("An installation named North Copy already exists.")});
    EXPECT_EQ(m_doc.GetPathName(), copy);
}

TEST_F(SaveAsTest, SaveAsRefusesABadNameOrFolderAndUndoesAFailedCopy) {
    ASSERT_TRUE(m_doc.OnOpenDocument(m_north));
    // The folder Stuck.cvi made below lies inside North's own folder. Saving as Stuck copies it
    // along, and Stuck/North.cvi can then not be renamed to Stuck/Stuck.cvi because that name is
    // taken.
    const QString installations = Home() + QStringLiteral("/Installations");
    // In the way of the rename of the copied file.
    QDir().mkpath(QFileInfo(m_north).absolutePath() + QStringLiteral("/Stuck.cvi"));
    const QString refused =
        QString::asprintf("%s\n             %c %c %c %c %c %c %c %c %c",
                          "A filename cannot contain any of the following characters:", '\\', '/', ':', '*',
                          '?', '"', '<', '>', '|');
    const QString noFolder =
        QStringLiteral("Please enter the full path of the folder to save the installation to.");
    // Each row gives the two dialog fields and the full list of messages in order. A relative
    // folder is refused like an empty one, and the Stuck row expects two messages, since its copy
    // starts and fails halfway.
    const struct {
        const char* name;
        QString folder;
        QStringList texts;
    } cases[] = {
        {"North\\Copy", installations, {refused}},
        {"North:Copy", installations, {refused}},
        // Control characters would break the lines of the settings and the task log.
        {"Evil\r\nNet A", installations, {refused}},
        {"North\tCopy", installations, {refused}},
        {"North\x7f", installations, {refused}},
        {"North Copy", QString(), {noFolder}},
        {"North Copy", QStringLiteral("Installations"), {noFolder}},
        // A hidden folder, and one that could take the name of a restore's work.
        {".North.previous",
         installations,
         {QStringLiteral("An installation name cannot begin with a period.")}},
        {"Stuck",
         installations,
         {QStringLiteral("Error renaming file ") + installations + QStringLiteral("/Stuck/North.cvi."),
          QStringLiteral("Error renaming the file name for this intstallation")}},
    };
    // Hidden entries are listed too; otherwise a folder left behind by the name .North.previous
    // would go unnoticed.
    const QStringList before =
        QDir(installations).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The document stays active for the whole loop, as each refusal must leave it open on North
    // and ready for the next row.
    SetActiveDoc(&m_doc);
    for (const auto& c : cases) {
        // North Copy appears in two rows, so the folder is needed to tell which one failed.
        SCOPED_TRACE(c.name + (u' ' + c.folder).toStdString());
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        ScriptedDialogs dialogs;
        // AnswerSaveAs sets only the name, and these rows need the folder as well. Capturing by
        // reference is enough here because the dialog runs within the same pass of the loop.
        dialogs.Then([&](QObject* dialog, const std::function<int()>&) {
            auto* saveAs = qobject_cast<CDlgSaveAs*>(dialog);
            saveAs->findChild<QLineEdit*>(QStringLiteral("id1114"))->setText(QString::fromLatin1(c.name));
            saveAs->findChild<QLineEdit*>(QStringLiteral("id1109"))->setText(c.folder);
            saveAs->accept();
            return int(QDialog::Accepted);
        });
        CDocCommands::OnFileSaveAs();
        EXPECT_EQ(boxes.Texts(), c.texts);
        EXPECT_EQ(m_doc.GetPathName(), m_north);
        EXPECT_EQ(QDir(installations).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  before);
        // An empty folder joined with "/" and the name would give /North Copy, at the root of the
        // file system.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/North Copy")));
        // The numbered entries remember installations by path. A copy that was undone must not
        // leave an entry pointing at its deleted folder.
        for (int n = 1; n <= 99; ++n)
            EXPECT_FALSE(
                CInstallationEntry(n).GetPath().startsWith(installations + QStringLiteral("/Stuck")));
    }
    SetActiveDoc(nullptr);
}

// A link in the installation folder is not followed: what it points to lies outside the
// installation and is not copied, and neither is the link.
TEST_F(SaveAsTest, SaveAsCopiesNoLinkTarget) {
    TempFolder outside;
    WriteWholeFile(outside.File(QStringLiteral("secret.txt")), "not the installation's");
    QDir().mkpath(outside.File(QStringLiteral("folder")));
    WriteWholeFile(outside.File(QStringLiteral("folder/inner.txt")), "not the installation's either");
    const QString folder = QFileInfo(m_north).absolutePath();
    ASSERT_TRUE(
        QFile::link(outside.File(QStringLiteral("secret.txt")), folder + QStringLiteral("/secret.txt")));
    // A second link one level down, and to a folder, shows that the rule also holds inside
    // subfolders and not just for files at the top.
    ASSERT_TRUE(
        QFile::link(outside.File(QStringLiteral("folder")), folder + QStringLiteral("/Tarviks/folder")));
    ASSERT_TRUE(m_doc.OnOpenDocument(m_north));
    SetActiveDoc(&m_doc);
    theApp.m_acbProgramSetting.m_strInstallationsFolder = Home() + QStringLiteral("/Installations");
    ScriptedDialogs dialogs;
    AnswerSaveAs(dialogs, QStringLiteral("North Copy"));
    CDocCommands::OnFileSaveAs();
    SetActiveDoc(nullptr);
    const QString copy = Home() + QStringLiteral("/Installations/North Copy");
    ASSERT_TRUE(QFileInfo(copy + QStringLiteral("/North Copy.cvi")).isFile());
    // A real file beside the nested link must arrive, which proves that Tarviks itself was copied
    // and not skipped as a whole.
    EXPECT_TRUE(QFileInfo(copy + QStringLiteral("/Tarviks/GlobalSettings.dat")).isFile());
    // exists() follows a link and is false for a broken one, so isSymLink() is asked as well to
    // catch a link that was copied but leads nowhere.
    for (const char* link : {"/secret.txt", "/Tarviks/folder"})
        EXPECT_FALSE(QFileInfo(copy + QLatin1String(link)).exists() ||
                     QFileInfo(copy + QLatin1String(link)).isSymLink())
            << link;
}

// An installation kept elsewhere through a link is copied from where the link leads. A copy that
// lacks the installation file or its databases (kept through a link, which is not followed) is no
// installation: nothing of it stays and the installation stays open.
TEST_F(SaveAsTest, SaveAsCopiesALinkedInstallationWholeOrNothing) {
    // Declared outside the loop so that the link targets last until the end of the test.
    TempFolder elsewhere;
    const QString installations = Home() + QStringLiteral("/Installations");
    theApp.m_acbProgramSetting.m_strInstallationsFolder = installations;
    // An empty name moves the whole installation folder away. The last row names Site2.cvi because
    // it is the third, with n at 2, so reordering or inserting rows means changing that name too.
    const struct {
        const char* linked; // what of the installation lies elsewhere, through a link
        bool whole;
    } cases[] = {{"", true}, {"Database", false}, {"Site2.cvi", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linked);
        const QString name = QStringLiteral("Site%1").arg(n++);
        const QString cvi = MakeInstallation(name);
        const QString folder = installations + u'/' + name;
        // Written before the move so that it travels with the folder and can later identify the
        // copy's contents.
        WriteWholeFile(folder + QStringLiteral("/Tarviks/marker"), "this installation's");
        const QString moved = QString::fromLatin1(c.linked);
        // For Site0 the folder itself goes to "Site0-" in the other place; for Site1 only
        // Site1/Database goes, to "Site1-Database". The link then takes the vacated path, so the
        // rename has to come first and the path in cvi stays valid.
        const QString from = moved.isEmpty() ? folder : folder + u'/' + moved;
        const QString to = elsewhere.File(name + u'-' + moved);
        ASSERT_TRUE(QDir().rename(from, to));
        ASSERT_TRUE(QFile::link(to, from));
        ASSERT_TRUE(m_doc.OnOpenDocument(cvi));

        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        ScriptedDialogs dialogs;
        SetActiveDoc(&m_doc);
        AnswerSaveAs(dialogs, name + QStringLiteral(" Copy"));
        CDocCommands::OnFileSaveAs();
        SetActiveDoc(nullptr);
        const QString copy = installations + u'/' + name + QStringLiteral(" Copy");
        if (c.whole) {
            EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(u'|').toStdString();
            EXPECT_EQ(m_doc.GetPathName(), copy + u'/' + name + QStringLiteral(" Copy.cvi"));
            EXPECT_EQ(ReadWholeFile(copy + QStringLiteral("/Tarviks/marker")), "this installation's");
            // The originals are read through the link at the old path, which works because this
            // branch runs only when the whole folder was moved.
            for (const char* file : {"Users2.mdb", "Tarviks2.mdb", "EntryNumbers2.mdb"})
                EXPECT_EQ(ReadWholeFile(copy + QStringLiteral("/Database/") + QLatin1String(file)).size(),
                          ReadWholeFile(from + QStringLiteral("/Database/") + QLatin1String(file)).size())
                    << file;
            // The result must be a folder of its own; a copied link would share its files with the
            // original.
            EXPECT_FALSE(QFileInfo(copy).isSymLink());
        } else {
            EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Error copying the current installation.")});
            EXPECT_EQ(m_doc.GetPathName(), cvi);
            EXPECT_TRUE(m_doc.m_bInstallationOpen);
            EXPECT_FALSE(QFileInfo::exists(copy));
            // The path compared ends in " Copy", so the entry of the original, whose folder is a
            // shorter name, cannot match by accident.
            for (int slot = 1; slot <= 99; ++slot)
                EXPECT_FALSE(CInstallationEntry(slot).GetPath().startsWith(copy));
        }
    }
}
