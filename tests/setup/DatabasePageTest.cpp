// The database page of the setup sheet: splitting and clearing the event log, optimizing, clearing
// the queue, the labels page, and errors that leave the installation open.
#include "InstallationBuilder.h"
#include "application/ProgramHelpers.h"
#include "application/ProgrammingData.h"
#include "database/GlobalRecordsets.h"
#include "document/DocumentFixture.h"
#include "memory_image/CardChain.h"
#include "memory_image/EntryCodeChain.h"
#include "memory_image/TKPageFile.h"
#include "memory_image/TransmitterChain.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "setup/SetupSheet.h"
#include "setup/TabCVDatabase.h"
#include "setup/TabCvAcountHolderFields.h"
#include "setup/TabCvAdvance.h"
#include "support/OperatorsFile.h"
#include "support/ScriptedDialogs.h"
#include "support/SetupScope.h"
#include "support/WriteLock.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <map>

namespace {

// Chains 2, 4 and 6.
static_assert(CTKTransmitterChain::HEAD_OFFSET == 0xA8);
// The optimize test loops over these offsets as plain numbers. If a chain's head moves, the build
// stops here instead of the test reading unrelated bytes of the image.
static_assert(CTKEntryCodeChain::HEAD_OFFSET == 0xB0);
static_assert(CTKCardChain::HEAD_OFFSET == 0xB8);

// Each test gets its own new installation, already open in m_doc. The helpers mostly look at the
// files on disk rather than at the open recordsets, so that a test sees what was really stored.
class DatabasePageTest : public DocumentTest {
protected:
    // As a member it is in force before SetUp starts and until after TearDown has ended, so it
    // covers opening and closing the installation too.
    CScopedProgramSetup m_programSetup{CScopedProgramSetup::KeepDocumentHost};
    void SetUp() override {
        DocumentTest::SetUp();
        m_cvi = MakeInstallation(QStringLiteral("Quay Street"));
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an
        // installation that did not open. TearDown still runs.
        ASSERT_TRUE(m_doc.OnOpenDocument(m_cvi));
    }
    // The clock, the operator and the program target are global and outlive the fixture. Without
    // these resets the date or the restricted rights of one test would carry over into the next.
    void TearDown() override {
        CClock::SetNow(QDateTime());
        theApp.m_operator = COperator();
        ResetProgramTarget();
        DocumentTest::TearDown();
    }

    // With an empty name this gives the database folder itself, which Files() relies on.
    QString DatabaseFile(const QString& name) const { return Database(m_cvi, name); }
    QString EventLogsFolder() const { return m_doc.BuildPath(PATH_EVENT_LOGS, QString()); }

    // Events differ only in their time, the one thing that splitting looks at in these tests. The
    // ASSERT needs a void function and leaves only this helper, not the calling test.
    static void AddEvent(const QDateTime& time) {
        ASSERT_TRUE(g_setEventLog.AddEvent(4, 0, 0, 0, 0, 14, 0, 0, 0x23, 0, 1, time));
    }

    // The event times of a log file, oldest first.
    static QStringList Times(const QString& path) {
        QStringList times;
        {
            // A connection of its own, by name, keeps this reading apart from the connections the
            // program has open on the same file. The inner block matters: the database and query
            // objects must be gone before removeDatabase, or Qt warns that the connection is still
            // in use.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-times"));
            db.setDatabaseName(path);
            EXPECT_TRUE(db.open());
            // Times are stored as text from year down to second, so sorting the text also sorts by
            // time.
            QSqlQuery query(QStringLiteral("SELECT Time FROM Eventlog ORDER BY Time"), db);
            while (query.next())
                times << query.value(0).toString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("test-times"));
        return times;
    }

    // Every file of the database and event-log folders with its bytes.
    std::map<QString, QByteArray> Files() const {
        // Keyed by path, so comparing two snapshots shows a file that was added, removed or
        // changed. Hidden files count too; subfolders are not entered.
        std::map<QString, QByteArray> files;
        for (const QString& folder : {DatabaseFile(QString()), EventLogsFolder()}) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden);
            while (it.hasNext()) {
                const QString path = it.next();
                files[path] = ReadWholeFile(path);
            }
        }
        return files;
    }

    // A page whose handlers the test calls; its boxes are scripted.
    std::unique_ptr<CTabCVDatabase> Page() { return std::make_unique<CTabCVDatabase>(&m_doc); }

    // Adds the controller row and its new image.
    void AddController(int node) {
        // The leading :: is needed because this method hides the free function of the same name.
        // The net is 1 throughout; a result of 0 means that no row was added.
        ASSERT_NE(::AddController(m_doc, g_setTarviks2, {.nodeId = 1, .net = 1, .node = uint8_t(node)}), 0);
    }
    // Node 2, for example, gives "Tarvik12.dat".
    QString ImagePath(int node) const {
        return m_doc.BuildPath(PATH_TARVIKS, QString::asprintf("Tarvik1%d.dat", node));
    }

    // Two controllers with cards, transmitters and four entry codes, two of them deleted, programmed.
    void ProgrammedInstallation() {
        AddController(1);
        AddController(2);
        g_setCardBlocks.AddNew();
        // The blocks enclose the numbers added below: cards 120 to 123 lie in 100 to 200, and
        // transmitters 1020 to 1023 in 1000 to 1100.
        g_setCardBlocks.m_BlockBegin = 100;
        g_setCardBlocks.m_BlockEnd = 200;
        g_setCardBlocks.m_ValidationGroup = 1;
        g_setCardBlocks.Update();
        g_setTransmitterBlocks.AddNew();
        g_setTransmitterBlocks.m_BlockBegin = 1000;
        g_setTransmitterBlocks.m_BlockEnd = 1100;
        g_setTransmitterBlocks.m_ValidationGroup = 1;
        g_setTransmitterBlocks.Update();
        for (int i = 0; i < 4; ++i) {
            g_setCards.AddNew();
            g_setCards.m_IDNumber = 120 + i;
            g_setCards.m_UserID = 7;
            g_setCards.Update();
            g_setTransmitters.AddNew();
            g_setTransmitters.m_IDNumber = 1020 + i;
            g_setTransmitters.m_UserID = 7;
            g_setTransmitters.Update();
            g_setEntryCodes.AddNew();
            g_setEntryCodes.m_Code = QString::number(4000 + i);
            g_setEntryCodes.m_dCode = 4000 + i;
            // Codes 4000 and 4001 stay valid, 4002 and 4003 are marked deleted. A marked code
            // keeps its row until something purges it, which is what optimizing is tested for.
            g_setEntryCodes.m_Deleted = i >= 2;
            g_setEntryCodes.m_ValidationGroup = 1;
            g_setEntryCodes.m_UserID = 7;
            g_setEntryCodes.Update();
        }
        Program();
    }

    // The queue object is local, but what it queues stays with the document: the Clear Queue test
    // reads m_nNetCommandCount after this has returned.
    void Program() {
        CNetCommandQueue queue = DocumentQueue(m_doc);
        ASSERT_TRUE(ProgramControllers(DocumentProgrammingServices(m_doc, queue), 0));
    }

    // Whether a chain of an image has a first page.
    bool ChainUsed(int node, int headOffset) const {
        // The file is read anew at each call, so the answer follows the latest write to the image.
        // The file must exist and reach beyond headOffset, as the byte is indexed without a check.
        const QByteArray image = ReadWholeFile(ImagePath(node));
        return (uint8_t(image[headOffset]) & TK_POINTER_VALID) != 0;
    }

    // Packs the code into a record and lets the chain search the image file for it, so the answer
    // does not depend on the database rows. The checks are EXPECT because ASSERT cannot be used in
    // a function that returns a value.
    bool HasCode(int node, const QString& code) const {
        CTKEntryCodeChain chain;
        EXPECT_TRUE(chain.OpenImage(ImagePath(node), false, 0, 0, nullptr));
        uint8_t probe[TK_RECORD_SIZE];
        EXPECT_TRUE(CTKEntryCodeChain::PackEntryCode(probe, code, false, false, 0, 0));
        return chain.FindEntryCode(probe);
    }

    int EntryCodeRows() {
        // The recordset may still hold rows fetched earlier, so it is queried again before
        // counting. Rows marked deleted count as well, and the set is left at its end.
        g_setEntryCodes.Requery();
        int rows = 0;
        for (; !g_setEntryCodes.IsEOF(); g_setEntryCodes.MoveNext())
            ++rows;
        return rows;
    }

    // The flag alone is not enough: an operation could leave it set with a recordset still closed,
    // so the global sets and the command queue's set are checked as well.
    bool InstallationWhole() {
        return m_doc.m_bInstallationOpen && GlobalRecordsetsOpen() && m_doc.m_setNetCommands.IsOpen();
    }

    // Path of the installation file; the database file paths are derived from it, and it is read
    // directly as an ini file after closing.
    QString m_cvi;
};

TEST_F(DatabasePageTest, TheDateFieldOpensWithTodayAndEverythingNeedsRightFour) {
    // Must come before the page is made, because the date field is filled on construction: 8 March
    // 2007 shows as "03/08/07".
    CClock::SetNow(QDateTime(QDate(2007, 3, 8), QTime(16, 45)));
    AddEvent(QDateTime(QDate(2007, 1, 5), QTime(8, 0)));
    {
        auto page = Page();
        EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("id1531"))->text(), QStringLiteral("03/08/07"));
        for (const char* id : {"id1611", "id1515", "id1516"})
            EXPECT_TRUE(page->findChild<QPushButton*>(QLatin1String(id))->isEnabled()) << id;
    }

    // Cleared so that the last check means something: if the flag is set at the end, one of the
    // refused handlers set it.
    m_doc.SetDataToProgram(false);
    // All of rights 1 to 5 except 4, so the refusal can come only from the missing right 4. The
    // page is then made anew, since the controls take their state from the operator logged in at
    // that time.
    LogInOperatorWithRights({1, 2, 3, 5});
    auto page = Page();
    for (const char* id : {"id1611", "id1515", "id1516"})
        EXPECT_FALSE(page->findChild<QPushButton*>(QLatin1String(id))->isEnabled()) << id;
    EXPECT_FALSE(page->findChild<QLineEdit*>(QStringLiteral("id1531"))->isEnabled());
    ScriptedMessageBox boxes; // no box may appear
    // Called directly, past the disabled buttons: each handler has to refuse by itself, without a
    // box, and the one event must still be there.
    page->OnClearEventLog();
    page->OnSplitEventLog();
    page->OnOptimize();
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(Times(DatabaseFile(QStringLiteral("EventLog.mdb"))).size(), 1);
    EXPECT_FALSE(m_doc.GetDataToProgram());
}

TEST_F(DatabasePageTest, SplitMovesTheEventsUpToTheDateIntoANewArchiveOnly) {
    // The second event is the last second before 15 March and the third is on that day. Splitting
    // at 03/15/07 moves the first two and keeps the third, so the limit is the start of the given
    // day, not its end.
    AddEvent(QDateTime(QDate(2007, 1, 5), QTime(8, 0)));
    AddEvent(QDateTime(QDate(2007, 3, 14), QTime(23, 59, 59)));
    AddEvent(QDateTime(QDate(2007, 3, 15), QTime(9, 0)));
    const QString live = DatabaseFile(QStringLiteral("EventLog.mdb"));
    // Named after the day of the oldest event moved and the date entered.
    const QString archive = EventLogsFolder() + QStringLiteral("01 05 07 - 03 15 07.mdb");
    auto page = Page();
    auto* date = page->findChild<QLineEdit*>(QStringLiteral("id1531"));
    // Answers the opening warning with OK and returns only the boxes after it, hence mid(1). Each
    // split, whether it succeeds or not, must leave the event log open again.
    const auto split = [&](const QString& text) {
        date->setText(text);
        ScriptedMessageBox boxes;
        boxes.Answer(IDOK);
        boxes.AllowOkBoxes();
        page->OnSplitEventLog();
        EXPECT_TRUE(g_setEventLog.IsOpen());
        return boxes.Texts().mid(1);
    };

    // A date that is none changes no file.
    auto before = Files();
    // There is no month 13 and no day 45. The error must come before any file is touched.
    EXPECT_EQ(split(QStringLiteral("13/45/07")),
              QStringList({"DAO Database exception", "Data type mismatch in criteria expression."}));
    EXPECT_EQ(Files(), before);

    EXPECT_EQ(split(QStringLiteral("03/15/07")), QStringList({"Splitting of Event Log data base complete."}));
    EXPECT_EQ(Times(archive), QStringList({"2007-01-05 08:00:00", "2007-03-14 23:59:59"}));
    EXPECT_EQ(Times(live), QStringList({"2007-03-15 09:00:00"}));
    // The only file in the folder, hidden ones included, so no temporary file may be left beside
    // the archive.
    EXPECT_EQ(QDir(EventLogsFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"01 05 07 - 03 15 07.mdb"}));

    // Again: nothing left at or before the date, and the archive stays as it is.
    before = Files();
    EXPECT_EQ(split(QStringLiteral("03/15/07")),
              QStringList({"There are no events in the Event Log database in the specified interval."}));
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Times(archive).size(), 2);

    // An archive of the name the split would take: nothing moves, nothing is replaced.
    AddEvent(QDateTime(QDate(2007, 1, 5), QTime(7, 0)));
    // Taken after the event was added; otherwise the snapshot would differ by that event alone.
    before = Files();
    EXPECT_EQ(split(QStringLiteral("03/15/07")), QStringList({"Error in the file structure."}));
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Times(live), QStringList({"2007-01-05 07:00:00", "2007-03-15 09:00:00"}));
}

TEST_F(DatabasePageTest, SplitOfALogWhoseEventsAllComeLaterChangesNothing) {
    // One second past midnight is already too late for a split at 03/15/07, which pins the limit
    // from the other side.
    AddEvent(QDateTime(QDate(2007, 3, 15), QTime(0, 0, 1)));
    AddEvent(QDateTime(QDate(2007, 4, 2), QTime(12, 0)));
    auto page = Page();
    page->findChild<QLineEdit*>(QStringLiteral("id1531"))->setText(QStringLiteral("03/15/07"));
    const auto before = Files();
    ScriptedMessageBox boxes;
    boxes.Answer(IDOK);
    boxes.AllowOkBoxes();
    page->OnSplitEventLog();
    EXPECT_EQ(boxes.Texts(), QStringList({"This will permanently split the Event Log database.",
                                          "There are no events in the Event Log database in the specified "
                                          "interval."}));
    EXPECT_EQ(Files(), before);
}

TEST_F(DatabasePageTest, ClearSaysClearedOnlyWhenTheRowsAreGone) {
    AddEvent(QDateTime(QDate(2007, 1, 5), QTime(8, 0)));
    AddEvent(QDateTime(QDate(2007, 2, 5), QTime(8, 0)));
    const QString live = DatabaseFile(QStringLiteral("EventLog.mdb"));
    auto page = Page();
    {
        // Holds the file against writing, so the delete fails after the question has been
        // answered. The block releases the lock before the rows are counted and the second attempt
        // is made.
        CWriteLock lock(live);
        ScriptedMessageBox boxes;
        boxes.Answer(IDOK);
        boxes.AllowOkBoxes();
        page->OnClearEventLog();
        // The question, the error's title and its text. ASSERT, because the next lines index into
        // the list.
        ASSERT_EQ(boxes.Count(), 3);
        EXPECT_EQ(boxes.Texts()[1], QStringLiteral("DAO Database exception"));
        EXPECT_TRUE(boxes.Texts()[2].contains(QStringLiteral("locked"))) << qPrintable(boxes.Texts()[2]);
    }
    EXPECT_EQ(Times(live).size(), 2);

    ScriptedMessageBox boxes;
    // No OK boxes are allowed yet, so cancelling has to end without a message.
    boxes.Answer(IDCANCEL);
    page->OnClearEventLog();
    EXPECT_EQ(Times(live).size(), 2);
    boxes.Answer(IDOK);
    boxes.AllowOkBoxes();
    page->OnClearEventLog();
    EXPECT_EQ(boxes.Texts().last(), QStringLiteral("Event Log Cleared."));
    EXPECT_TRUE(Times(live).isEmpty());
    // The program's own recordset must show the empty table too, not just the file: both ends at
    // once mean that it has no rows.
    EXPECT_TRUE(g_setEventLog.IsBOF() && g_setEventLog.IsEOF());
}

TEST_F(DatabasePageTest, OptimizeFreesTheMediaChainsAndPurgesDeletedCodes) {
    ProgrammedInstallation();
    // Programming leaves nothing to program, so the flag found set further down comes from
    // optimizing.
    ASSERT_FALSE(m_doc.GetDataToProgram());
    for (int node : {1, 2})
        for (int head : {0xA8, 0xB0, 0xB8})
            ASSERT_TRUE(ChainUsed(node, head)) << node << " " << head;
    ASSERT_EQ(EntryCodeRows(), 4);

    auto page = Page();
    {
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        page->OnOptimize();
        EXPECT_EQ(boxes.Texts(), QStringList({"The internal database has been optimized."}));
    }
    EXPECT_EQ(EntryCodeRows(), 2);
    for (int node : {1, 2})
        for (int head : {0xA8, 0xB0, 0xB8})
            EXPECT_FALSE(ChainUsed(node, head)) << node << " " << head;
    // The images have lost their media chains, so the controllers must be programmed again before
    // they match the database.
    EXPECT_TRUE(m_doc.GetDataToProgram());
    EXPECT_TRUE(InstallationWhole());

    // Programming rebuilds the chains from the rows that are left: 4000 and 4001 return, while
    // 4002 and 4003 cannot, as their rows were purged.
    Program();
    for (int node : {1, 2}) {
        for (int head : {0xA8, 0xB0, 0xB8})
            EXPECT_TRUE(ChainUsed(node, head)) << node << " " << head;
        EXPECT_TRUE(HasCode(node, QStringLiteral("4000")));
        EXPECT_TRUE(HasCode(node, QStringLiteral("4001")));
        EXPECT_FALSE(HasCode(node, QStringLiteral("4002")));
        EXPECT_FALSE(HasCode(node, QStringLiteral("4003")));
    }
}

TEST_F(DatabasePageTest, AnErrorBeyondAStepsGuardLeavesTheInstallationOpenAndMarked) {
    ProgrammedInstallation();
    auto page = Page();
    {
        // Step 11 (transmitters) has no guard of its own: its compaction fails.
        CWriteLock lock(DatabaseFile(QStringLiteral("Transmitters.mdb")));
        // No answer is scripted, since optimizing asks no question; the two boxes are the error's
        // title and its text.
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        page->OnOptimize();
        ASSERT_EQ(boxes.Count(), 2);
        EXPECT_EQ(boxes.Texts()[0], QStringLiteral("DAO Database exception"));
        EXPECT_TRUE(boxes.Texts()[1].contains(QStringLiteral("locked"))) << qPrintable(boxes.Texts()[1]);
    }
    EXPECT_TRUE(InstallationWhole());
    EXPECT_TRUE(m_doc.GetDataToProgram());
    // Cards and transmitters were already freed in the image when the compaction failed. The image
    // and the database therefore no longer agree, which is why the document must be marked for
    // programming.
    EXPECT_FALSE(ChainUsed(1, CTKCardChain::HEAD_OFFSET));
    EXPECT_FALSE(ChainUsed(1, CTKTransmitterChain::HEAD_OFFSET));
    EXPECT_TRUE(ChainUsed(1, CTKEntryCodeChain::HEAD_OFFSET)); // step 12 did not run
    // The deleted codes are purged in the step that was not reached, so all four rows remain.
    EXPECT_EQ(EntryCodeRows(), 4);
}

// --- Account Holder Fields ---

struct CountingHost : TestDocumentHost {
    // Counts the calls, so a test can tell that the views were updated once and not again for an
    // edit that changed nothing.
    int updates = 0;
    void UpdateAllViews() override { ++updates; }
};

class LabelsPageTest : public DatabasePageTest {
protected:
    // The scripted step has to be in place before OnSetup, which then hands it the sheet instead
    // of waiting for a user. It edits the sheet, accepts it and returns Accepted as the dialog's
    // result.
    void RunSetup(const std::function<void(CSetupSheet&)>& edit) {
        ScriptedDialogs dialogs;
        dialogs.Then([&](QObject* dialog, const std::function<int()>&) {
            auto* sheet = qobject_cast<CSetupSheet*>(dialog);
            edit(*sheet);
            sheet->accept();
            return int(QDialog::Accepted);
        });
        CSetupSheet::OnSetup(&m_doc, nullptr);
    }
    static QLineEdit* Field(CSetupSheet& sheet, int n) {
        // Fields are numbered from 1, so field 2 is "id1110"; the document's label array starts at
        // 0 and holds the same label at index 1.
        return sheet.findChild<QLineEdit*>(QStringLiteral("id%1").arg(1108 + n));
    }

    CountingHost m_counting;
    // Declared after m_counting, whose address it takes. Members are destroyed in reverse order,
    // so the scope ends while the host still exists.
    CScopedHost<IDocumentHost> m_countingScope{&m_counting};
};

TEST_F(LabelsPageTest, ALabelReachesTheDocumentTheViewsAndTheInstallationFile) {
    RunSetup([](CSetupSheet& sheet) { Field(sheet, 2)->setText(QStringLiteral("Badge")); });
    EXPECT_EQ(m_doc.m_astrUserTypeLabel[1], QStringLiteral("Badge"));
    EXPECT_EQ(m_counting.updates, 1);

    // The text is changed and then emptied again, ending as it began. Accepting must compare the
    // final value: the count stays at 1 although the field was edited.
    RunSetup([](CSetupSheet& sheet) {
        Field(sheet, 3)->setText(QStringLiteral("Van"));
        Field(sheet, 3)->setText(QString());
    });
    EXPECT_EQ(m_counting.updates, 1);
    EXPECT_EQ(m_doc.m_astrUserTypeLabel[2], QString());

    // The file is read only after closing the document. The key counts from 1 and must be spelled
    // exactly as it is stored.
    m_doc.OnCloseDocument();
    EXPECT_EQ(
        CIniFile(m_cvi).GetString(QStringLiteral("Installation Settings"), QStringLiteral("UserTpyeLabel2")),
        QStringLiteral("Badge"));
}

// --- Advanced: Clear Queue ---

TEST_F(DatabasePageTest, ClearQueueForcesWholeImagesAtTheNextProgram) {
    CTabCvAdvance page(&m_doc);
    {
        // Nothing queued and nothing ever programmed.
        ScriptedMessageBox boxes;
        // With an empty queue and no copies to delete, clearing must still succeed and say so.
        boxes.Answer(IDYES);
        boxes.AllowOkBoxes();
        page.OnClearQueue();
        EXPECT_EQ(boxes.Texts().last(), QStringLiteral("Command queue cleared."));
    }

    AddController(1);
    AddController(2);
    Program();
    // A whole image takes 264 commands for each controller, 528 for the two.
    ASSERT_EQ(m_doc.m_nNetCommandCount, 2 * 264);
    const QDir copies(m_doc.BuildPath(PATH_LAST_PROGRAMMED, QString()));
    ASSERT_EQ(copies.entryList(QDir::Files).size(), 2);
    // A subfolder among the last-programmed copies, to show that clearing deletes the files there
    // and nothing else.
    ASSERT_TRUE(copies.mkdir(QStringLiteral("kept")));
    {
        ScriptedMessageBox boxes;
        // Answering No must leave all 528 commands queued.
        boxes.Answer(IDNO);
        page.OnClearQueue();
        EXPECT_EQ(m_doc.m_nNetCommandCount, 2 * 264);
        boxes.Answer(IDYES);
        boxes.AllowOkBoxes();
        page.OnClearQueue();
        EXPECT_EQ(boxes.Texts().last(), QStringLiteral("Command queue cleared."));
    }
    // The set was opened before the queue was cleared, so it has to be queried again to show the
    // rows as they are now.
    m_doc.m_setNetCommands.Requery();
    EXPECT_TRUE(m_doc.m_setNetCommands.IsBOF() && m_doc.m_setNetCommands.IsEOF());
    EXPECT_EQ(m_doc.m_nNetCommandCount, 0);
    EXPECT_TRUE(
        QDir(m_doc.BuildPath(PATH_NET_COMMANDS, QString())).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    EXPECT_TRUE(copies.entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(copies.exists(QStringLiteral("kept")));
    EXPECT_TRUE(m_doc.GetDataToProgram());

    // Nothing changed since, and yet every controller's whole image goes again.
    Program();
    // Programming normally queues what differs from the last-programmed copies. With those deleted
    // there is nothing to compare with, so all 528 commands are queued once more.
    EXPECT_EQ(m_doc.m_nNetCommandCount, 2 * 264);
}

} // namespace
