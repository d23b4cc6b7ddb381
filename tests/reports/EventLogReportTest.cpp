// The event-log report: the rows a search lists, counts and messages, progress, cancel and close
// during the search, split-off logs, and the report's menu.
#include "InstallationRows.h"
#include "application/CVApp.h"
#include "database/EventLogFilter.h"
#include "database/GlobalRecordsets.h"
#include "document/DocumentFixture.h"
#include "support/OperatorsFile.h"
#include "support/Printers.h"
#include "support/ReportHelpers.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempFolder.h"
#include "support/ViewHostsScope.h"
#include "views/LogFilterPages.h"
#include "views/MainFrame.h"
#include "views/MenuEventLog.h"
#include "views/ProgressDlg.h"
#include "views/RPListView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <memory>

namespace {

// Runs event-log reports through the document and the main frame and checks the listed rows, the
// message boxes and the stored selections. A report starts when the document gets its report type,
// and the search has ended when that call returns; while it runs it processes events, which lets
// zero timers watch the progress window, cancel, or replace the pane in the middle of it. The
// first fixture sets log and filter directly, while the menu fixture derived from it works through
// the menu's pages and buttons. Both share four events placed around the borders of March 2005.
const QDate kMarch1(2005, 3, 1);
const QDate kMarch31(2005, 3, 31);

// The four rows around March 2005 of every test; a controller "Back" as node 3 of network B.
class EventLogReportTest : public DocumentTest {
protected:
    CScopedProgramViews m_programViews{CScopedProgramViews::KeepDocumentHost};
    // The order matters: the base fixture comes first, then the host for the frame, the open
    // installation, its rows, and last the frame that shows them. The controller's net 2 and node
    // 3 make the address 0x23, which the events carry and the lists show as B3.
    void SetUp() override {
        DocumentTest::SetUp();
        m_frameHostScope = std::make_unique<CScopedHost<IDocumentHost>>(&m_frameHost);
        m_cvi = MakeInstallation(QStringLiteral("Harbour View"));
        ASSERT_TRUE(m_doc.OnOpenDocument(m_cvi));
        m_boxes.AllowOkBoxes();

        AddControllerRow(g_setTarviks2, {.nodeId = 2,
                                         .net = 2,
                                         .node = 3,
                                         .name = QStringLiteral("Back"),
                                         .relays = {QStringLiteral("Back door")}});
        g_setTarviks2.Requery();

        // The rows lie one second outside March and on its first and last second, so a filter that
        // is off by a second at either end changes the result. Three are of type 4 and one is of
        // type 6, which the expected counts below rely on.
        AddEvent(g_setEventLog, 4, QDateTime(QDate(2005, 2, 28), QTime(23, 59, 59)));
        AddEvent(g_setEventLog, 4, QDateTime(kMarch1, QTime(0, 0, 0)));
        AddEvent(g_setEventLog, 6, QDateTime(kMarch31, QTime(23, 59, 59)));
        AddEvent(g_setEventLog, 4, QDateTime(QDate(2005, 4, 1), QTime(0, 0, 0)));

        m_frame = new CMainFrame(&m_doc);
        m_frame->SetRightPane(5, QStringLiteral("CRPListView"));
        ASSERT_NE(List(), nullptr);
    }
    // Undoes SetUp in reverse: the frame holds a pointer to the document and must go first, then
    // its host, and the base fixture last.
    void TearDown() override {
        delete m_frame;
        m_frameHostScope.reset();
        DocumentTest::TearDown();
    }

    // A granted keypad access at door A of B3, by default.
    static void AddEvent(CSetEventLog& set, int type, const QDateTime& time, int mod = 14, int door = 1,
                         int id0 = 0, int id1 = 0) {
        // The assertion leaves this helper, not the calling test, so a failed insert is reported
        // and the test goes on to its count checks.
        ASSERT_TRUE(set.AddEvent(quint8(type), quint8(id0), quint8(id1), 0, 0, quint8(mod), 0, 0, 0x23, 0,
                                 quint8(door), time));
    }

    // Name and filter must be in the document before the report type is set, because that last
    // call starts the search. Callers can look at rows and boxes right after it.
    void Report(const QString& log, const CEventLogFilter& filter) {
        m_doc.m_strEventLogName = log;
        m_doc.m_strEventLogFilter = filter.m_strText;
        m_doc.m_critEventLog = filter.m_crit;
        m_doc.SetReportType(CRPListView::TYPE_EVENT_LOG);
    }

    // Null when the right pane holds some other view, which the menu tests use to show that no
    // report was opened.
    CRPListView* List() const { return qobject_cast<CRPListView*>(m_frame->GetPane(0, 1)); }

    QStringList Rows() const {
        QStringList rows;
        const CListReportModel* model = List()->Model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList texts;
            for (int c = 0; c < 4; ++c)
                texts << model->Text(r, c);
            rows << texts.join(QStringLiteral(" | "));
        }
        return rows;
    }

    // The boxes shown, as text and icon.
    QStringList Boxes() const {
        // The icon bits are written in hex: 40 is the information icon, 20 the question mark and 0
        // no icon. A box with one record thus reads "1 record found. #40".
        QStringList shown;
        for (const auto& box : m_boxes.Boxes())
            shown << box.text + QStringLiteral(" #") + QString::number(box.type & MB_ICONMASK, 16);
        return shown;
    }

    ScriptedMessageBox m_boxes;
    FrameUpdatingHost m_frameHost;
    std::unique_ptr<CScopedHost<IDocumentHost>> m_frameHostScope;
    QString m_cvi;
    CMainFrame* m_frame = nullptr;
};

// Stands for a filter page with nothing chosen; it adds no condition to the joined filter.
const CLogFilterFragment kNone;

// All four rows have type 4 or 6, so it is the dates that drop two of them. The two left lie on
// the first and last second of the range, which shows that both ends are included, and the newest
// comes first.
TEST_F(EventLogReportTest, MarchWithTypesFourAndSixListsTwoRows) {
    Report(QStringLiteral("Current event log"),
           JoinEventLogFilter(DatesFragment(kMarch1, kMarch31), TypesFragment({4, 6}), kNone, kNone, kNone));
    EXPECT_EQ(List()->ReportTitle(), QStringLiteral("Eventlog"));
    EXPECT_EQ(Rows(), QStringList({"03/31/05 - 23:59:59 | [B3A] Back door | Panel operator | Unlocked",
                                   "03/01/05 - 00:00:00 | [B3A] Back door |  | Keypad [0], Access granted"}));
    EXPECT_EQ(Boxes(), QStringList({"2 records found. #40"}));
    EXPECT_TRUE(m_frame->isEnabled());
}

TEST_F(EventLogReportTest, CountMessages) {
    struct Case {
        const char* name;
        CEventLogFilter filter;
        int rows;
        const char* box;
    } cases[] = {
        {"none",
         JoinEventLogFilter(DatesFragment(QDate(2006, 1, 1), QDate(2006, 1, 2)), kNone, kNone, kNone, kNone),
         0, "No records found. #0"},
        {"one", JoinEventLogFilter(kNone, TypesFragment({6}), kNone, kNone, kNone), 1, "1 record found. #40"},
        {"all", CEventLogFilter::AllEvents(), 4, "4 records found. #40"},
    };
    for (const Case& c : cases) {
        // Boxes pile up over the cases, so the list is emptied before each report.
        m_boxes.Clear();
        Report(QStringLiteral("Current event log"), c.filter);
        EXPECT_EQ(List()->Model()->rowCount(), c.rows) << c.name;
        EXPECT_EQ(List()->Model()->columnCount(), 4) << c.name;
        EXPECT_EQ(Boxes(), QStringList({QString::fromLatin1(c.box)})) << c.name;
    }
}

TEST_F(EventLogReportTest, DeniedAccessBelongsToItsDoor) {
    // The identity bytes 0x01 and 0x2C give card 1 * 256 + 44 = 300. The door value 0x11 must
    // still be found under door 1, while the second event at door 2 must not. With the four
    // fixture rows that makes five, and sorted from the newest down, 2 March is the third,
    // rows[2].
    AddEvent(g_setEventLog, 4, QDateTime(QDate(2005, 3, 2), QTime(12, 0)), 15, 0x11, 0x01, 0x2C);
    AddEvent(g_setEventLog, 4, QDateTime(QDate(2005, 3, 2), QTime(12, 1)), 14, 0x02);
    Report(QStringLiteral("Current event log"),
           JoinEventLogFilter(kNone, kNone, DoorsFragment({{0x23, 1}}), kNone, kNone));
    EXPECT_EQ(m_doc.m_strEventLogFilter, QStringLiteral("((NetNode = 35 AND [Door] = 1))"));
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[2],
              QStringLiteral("03/02/05 - 12:00:00 | [B3A] Back door |  | Card [300], Access denied"));
}

// A row with no door text and no event text is counted, not listed.
TEST_F(EventLogReportTest, RowsWithoutTextsAreCounted) {
    ASSERT_TRUE(
        g_setEventLog.AddEvent(20, 2, 0, 0, 0, 1, 4, 0, 0x20, 0, 0x08, QDateTime(kMarch1, QTime(1, 0))));
    Report(QStringLiteral("Current event log"), CEventLogFilter::AllEvents());
    EXPECT_EQ(List()->Model()->rowCount(), 4);
    EXPECT_EQ(Boxes(), QStringList({"5 records found. #40"}));
}

// The texts the progress window shows while the search runs.
class ProgressWatch {
public:
    // A timer with interval 0 fires whenever events are processed, so it gets its turn inside the
    // search while the window is up. A text is stored only if it differs from the last one, since
    // the same label is seen many times between two updates.
    ProgressWatch() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dlg = qobject_cast<CCancelProgressDlg*>(top);
                if (!dlg || !dlg->isVisible())
                    continue;
                for (QLabel* label : dlg->findChildren<QLabel*>()) {
                    if (label->text().endsWith(QStringLiteral("records found.")) &&
                        (m_texts.isEmpty() || m_texts.last() != label->text()))
                        m_texts << label->text();
                }
                // Clicks Cancel once more than m_cancelAt texts have been seen, so 0 means at the
                // first text. The default of -1 leaves the search alone.
                if (m_cancelAt >= 0 && m_texts.size() > m_cancelAt)
                    dlg->m_wndCancel->click();
            }
        });
        m_timer.start(0);
    }
    QStringList m_texts;
    int m_cancelAt = -1;

private:
    QTimer m_timer;
};

// Seven events and the four of the fixture make eleven. The window is updated at 0 and 10, and the
// final count of 11 appears in the closing box alone.
TEST_F(EventLogReportTest, ElevenRowsShowProgressAtZeroAndTen) {
    for (int k = 0; k < 7; ++k)
        AddEvent(g_setEventLog, 6, QDateTime(QDate(2005, 3, 5), QTime(10, k)));
    ProgressWatch watch;
    Report(QStringLiteral("Current event log"), CEventLogFilter::AllEvents());
    const QString blanks(24, u' ');
    EXPECT_EQ(watch.m_texts, QStringList({blanks + QStringLiteral("0 records found."),
                                          blanks + QStringLiteral("10 records found.")}));
    EXPECT_EQ(Boxes(), QStringList({"11 records found. #40"}));
}

TEST_F(EventLogReportTest, CancelKeepsTheRowsFound) {
    // With the fixture rows there are 44 events, so the search would run well past the point of
    // the cancel.
    for (int k = 0; k < 40; ++k)
        AddEvent(g_setEventLog, 6, QDateTime(QDate(2005, 3, 5), QTime(10, k)));
    ProgressWatch watch;
    watch.m_cancelAt = 2; // at the third progress text, count 20
    Report(QStringLiteral("Current event log"), CEventLogFilter::AllEvents());
    // The text for 20 is shown before the next row goes in, and that row is still added before the
    // search stops, hence 21.
    EXPECT_EQ(List()->Model()->rowCount(), 21);
    EXPECT_EQ(Boxes(), QStringList({"21 records found. #40"}));
}

// A replacement of the pane and a close of the window during the search wait for it to stop.
TEST_F(EventLogReportTest, CloseDuringTheSearchWaitsForIt) {
    for (int k = 0; k < 40; ++k)
        AddEvent(g_setEventLog, 6, QDateTime(QDate(2005, 3, 5), QTime(10, k)));
    QPointer<CRPListView> first = List();
    // The timer fires when the search first processes events, so the pane is replaced while its
    // list is still being filled.
    QTimer::singleShot(0, m_frame, [this] { m_frame->SetRightPane(5, QStringLiteral("CRPListView")); });
    Report(QStringLiteral("Current event log"), CEventLogFilter::AllEvents());
    // The first list stopped after its first step and goes only once the search has returned.
    EXPECT_EQ(Boxes(), QStringList({"1 record found. #40"}));
    // The QPointer turns null when the list is destroyed. It must still be set here, as the search
    // was running inside that list, although the pane already shows another one.
    ASSERT_TRUE(first);
    EXPECT_NE(List(), first.data());
    QCoreApplication::processEvents();
    // Calling processEvents outside an event loop may leave deferred deletions waiting, so they
    // are sent explicitly before the list is checked to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);

    m_boxes.Clear();
    // The close arrives in the middle of the search and is put off: the installation is still open
    // when Report returns, and closes once events are processed again.
    QTimer::singleShot(0, m_frame, [this] { m_frame->close(); });
    Report(QStringLiteral("Current event log"), CEventLogFilter::AllEvents());
    EXPECT_TRUE(m_doc.m_bInstallationOpen);
    EXPECT_EQ(List()->Model()->rowCount(), 1);
    EXPECT_EQ(Boxes(), QStringList({"1 record found. #40"}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_doc.m_bInstallationOpen);
}

// A split-off log whose name holds a dot is read from its own file.
TEST_F(EventLogReportTest, SplitOffLogIsReadFromItsOwnFile) {
    const QString logs = m_doc.BuildPath(PATH_EVENT_LOGS, QString());
    ASSERT_TRUE(QDir().mkpath(logs));
    const QString current = m_doc.BuildPath(PATH_DATABASE, QStringLiteral("EventLog.mdb"));
    // Both files start as copies of the current log with its four events, and a.b alone gets a
    // fifth. The counts 5 and 4 therefore tell which file was opened; cutting the name at its dot
    // would give 4 for both.
    ASSERT_TRUE(QFile::copy(current, logs + QStringLiteral("/a.mdb")));
    ASSERT_TRUE(QFile::copy(current, logs + QStringLiteral("/a.b.mdb")));
    CSetEventLog ab;
    ab.m_strFolder.clear();
    ab.m_strFileName = logs + QStringLiteral("/a.b.mdb");
    ab.Open();
    AddEvent(ab, 6, QDateTime(QDate(2005, 3, 7), QTime(7, 0)));
    ab.Close();

    Report(QStringLiteral("a.b"), CEventLogFilter::AllEvents());
    EXPECT_EQ(Boxes(), QStringList({"5 records found. #40"}));
    m_boxes.Clear();
    Report(QStringLiteral("a"), CEventLogFilter::AllEvents());
    EXPECT_EQ(Boxes(), QStringList({"4 records found. #40"}));
    m_boxes.Clear();
    // A name that leads out of the logs folder gives an empty list and a single box that is not a
    // count.
    Report(QStringLiteral("../Database/EventLog"), CEventLogFilter::AllEvents());
    EXPECT_EQ(List()->Model()->rowCount(), 0);
    ASSERT_EQ(m_boxes.Count(), 1);
    EXPECT_FALSE(m_boxes.Boxes()[0].text.contains(QStringLiteral("found")));
}

// The menu as the operator meets it after F6.
class EventLogMenuTest : public EventLogReportTest {
protected:
    // The menu sits in the left pane and the report in the right one. The result is null if the
    // left pane holds something else, so tests check it before use.
    CMenuEventLog* OpenMenu() {
        m_frame->OnViewEventLog();
        return qobject_cast<CMenuEventLog*>(m_frame->GetPane(0, 0));
    }
    // Matches the whole text with regard to case and gives null when no row has it.
    static QListWidgetItem* Row(QListWidget* list, const QString& text) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    template <class Page>
    static Page* PageOf(CMenuEventLog* menu) {
        return menu->findChild<Page*>();
    }
    void Click(CMenuEventLog* menu, int id) {
        // Buttons are found by an object name built from their number, for example "id1634".
        // Failing here ends only this helper, so the number is printed to tell which button was
        // absent.
        auto* button = menu->findChild<QPushButton*>(QStringLiteral("id%1").arg(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
};

TEST_F(EventLogMenuTest, GenerateShowsTheFilteredList) {
    CMenuEventLog* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->m_wndTab->count(), 5);
    EXPECT_EQ(menu->m_wndTab->tabText(4), QStringLiteral("Operators"));

    // With nothing chosen on the pages the button asks for a selection and opens no list.
    Click(menu, 1634);
    EXPECT_EQ(Boxes(), QStringList({"Select the events you want to include in the report. #0"}));
    EXPECT_EQ(qobject_cast<CRPListView*>(m_frame->GetPane(0, 1)), nullptr);

    auto* dates = PageOf<CLogFilterDates>(menu);
    // All dates is on at first, and this click turns it off; without it the From and To dates
    // would not enter the filter.
    dates->m_wndAllDates->click();
    dates->m_wndFrom->setDate(kMarch1);
    dates->m_wndTo->setDate(kMarch31);
    auto* types = PageOf<CLogFilterTypes>(menu);
    Row(types->m_wndList, QStringLiteral("Access granted"))->setCheckState(Qt::Checked);
    Row(types->m_wndList, QStringLiteral("Unlock"))->setCheckState(Qt::Checked);
    m_boxes.Clear();
    Click(menu, 1634);
    // The end date is widened to 23:59:59 so that the event in the last second of 31 March is
    // included. The types are joined by OR inside brackets, as AND would otherwise bind tighter
    // than OR.
    EXPECT_EQ(m_doc.m_strEventLogFilter,
              QStringLiteral(
                  "[Time] BETWEEN #03/01/05 00:00:00# AND #03/31/05 23:59:59# AND (Type = 4 OR Type = 6)"));
    EXPECT_EQ(m_doc.m_strEventLogName, QStringLiteral("Current event log"));
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->Model()->rowCount(), 2);
    EXPECT_EQ(Boxes(), QStringList({"2 records found. #40"}));

    // The second report keeps the pane; "All Event Report" replaces the filter.
    CRPListView* list = List();
    m_boxes.Clear();
    Click(menu, 1484);
    EXPECT_EQ(List(), list);
    EXPECT_EQ(m_doc.m_strEventLogFilter, QStringLiteral("LogID > 0"));
    EXPECT_EQ(Boxes(), QStringList({"4 records found. #40"}));
}

TEST_F(EventLogMenuTest, SelectionsSurviveTheMenu) {
    g_setTarviks2.MoveFirst();
    g_setTarviks2.Edit();
    // One bit per door: D is 0x08 and shows up as the checked item 3. Checking door A below adds
    // 0x01, which gives the 0x09 expected once the menu is left.
    g_setTarviks2.m_LastEventLog = 0x08; // door D checked earlier
    g_setTarviks2.Update();
    theApp.m_acbProgramSetting.m_strEventStartDate = QStringLiteral("03/01/2005");
    theApp.m_acbProgramSetting.m_strEventStopDate = QStringLiteral("03/31/2005");

    CMenuEventLog* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    auto* dates = PageOf<CLogFilterDates>(menu);
    EXPECT_EQ(dates->m_wndFrom->date(), kMarch1);
    EXPECT_EQ(dates->m_wndTo->date(), kMarch31);
    auto* types = PageOf<CLogFilterTypes>(menu);
    Row(types->m_wndList, QStringLiteral("Access granted"))->setCheckState(Qt::Checked);
    Row(types->m_wndList, QStringLiteral("Unlock"))->setCheckState(Qt::Checked);
    auto* doors = PageOf<CLogFilterDoors>(menu);
    ASSERT_EQ(doors->m_wndList->count(), 4);
    EXPECT_EQ(doors->m_wndList->item(3)->checkState(), Qt::Checked);
    Row(doors->m_wndList, QStringLiteral("[B3A] Back door"))->setCheckState(Qt::Checked);
    PageOf<CLogFilterSources>(menu)->m_boxes[0]->setChecked(true);
    // Leaving the menu for another view is what stores the selections, so the checks come after
    // this call.
    m_frame->OnViewReports();

    // One bit for each of the two checked types: 2048 + 1 = 2049.
    EXPECT_EQ(theApp.m_acbProgramSetting.m_nSelectedEvents, 2049);
    ASSERT_TRUE(g_setTarviks2.FindFirst(Crit("NodeAddress") == 3));
    EXPECT_EQ(g_setTarviks2.m_LastEventLog, 0x09);

    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    // The source box was checked before leaving but is not kept, unlike types, doors and dates.
    EXPECT_FALSE(PageOf<CLogFilterSources>(menu)->m_boxes[0]->isChecked());
    EXPECT_EQ(Row(PageOf<CLogFilterTypes>(menu)->m_wndList, QStringLiteral("Unlock"))->checkState(),
              Qt::Checked);
    // This button clears types and doors and turns all dates on. The two date texts stay as they
    // were, and the result is again stored on leaving the menu.
    Click(menu, 1688);
    m_frame->OnViewReports();
    EXPECT_EQ(theApp.m_acbProgramSetting.m_nSelectedEvents, 0);
    ASSERT_TRUE(g_setTarviks2.FindFirst(Crit("NodeAddress") == 3));
    EXPECT_EQ(g_setTarviks2.m_LastEventLog, 0);
    EXPECT_EQ(theApp.m_acbProgramSetting.m_strEventStartDate, QStringLiteral("03/01/2005"));
    EXPECT_EQ(theApp.m_acbProgramSetting.m_bAllDates, 1);
}

TEST_F(EventLogMenuTest, LogNamesKeepTheirFiles) {
    const QString logs = m_doc.BuildPath(PATH_EVENT_LOGS, QString());
    ASSERT_TRUE(QDir().mkpath(logs));
    const QString current = m_doc.BuildPath(PATH_DATABASE, QStringLiteral("EventLog.mdb"));
    ASSERT_TRUE(QFile::copy(current, logs + QStringLiteral("/a.mdb")));
    ASSERT_TRUE(QFile::copy(current, logs + QStringLiteral("/a.b.mdb")));
    {
        // The inner scope ends the recordset before the menu lists the file and the test deletes
        // it.
        CSetEventLog ab;
        ab.m_strFolder.clear();
        ab.m_strFileName = logs + QStringLiteral("/a.b.mdb");
        ab.Open();
        AddEvent(ab, 6, QDateTime(QDate(2005, 3, 7), QTime(7, 0)));
    }
    CMenuEventLog* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    QStringList names;
    for (int row = 0; row < menu->m_wndLogList->count(); ++row)
        names << menu->m_wndLogList->item(row)->text();
    // Sorted without regard to case.
    EXPECT_EQ(names, QStringList({"a", "a.b", "Current event log"}));
    EXPECT_EQ(menu->m_wndLogList->currentItem()->text(), QStringLiteral("Current event log"));

    // The current log is selected at first and is refused straight away, with no question asked.
    menu->OnDeleteLog();
    EXPECT_EQ(Boxes(), QStringList({"Cannot delete the Corvane Event Log. #0"}));

    menu->m_wndLogList->setCurrentItem(Row(menu->m_wndLogList, QStringLiteral("a.b")));
    m_boxes.Clear();
    Click(menu, 1484);
    EXPECT_EQ(Boxes(), QStringList({"5 records found. #40"}));

    // The answer must be in place before the call, which asks for confirmation while it runs.
    // Afterwards a.b is gone, a is kept, and the list drops from three rows to two.
    m_boxes.Answer(IDYES);
    menu->OnDeleteLog();
    EXPECT_FALSE(QFile::exists(logs + QStringLiteral("/a.b.mdb")));
    EXPECT_TRUE(QFile::exists(logs + QStringLiteral("/a.mdb")));
    EXPECT_EQ(menu->m_wndLogList->count(), 2);
}

TEST_F(EventLogMenuTest, CardholdersSortWithoutRegardToCase) {
    // In plain character order "de Vries" would come after "Smith", since capitals sort before
    // small letters. That is why one name starts with a small letter.
    for (const char* last : {"Smith", "de Vries", "Adams"}) {
        g_setUsers2.AddNew();
        g_setUsers2.m_LastName = QString::fromLatin1(last);
        g_setUsers2.m_FirstName = QStringLiteral("Ann");
        g_setUsers2.Update();
    }
    g_setUsers2.Requery();
    CMenuEventLog* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    const QListWidget* list = PageOf<CLogFilterCardholders>(menu)->m_wndList;
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names << list->item(row)->text();
    EXPECT_EQ(names, QStringList({"Adams Ann", "de Vries Ann", "Smith Ann"}));
}

// Right 1 is asked again at each report: an operator without it changes nothing.
TEST_F(EventLogMenuTest, ReportsNeedTheReportRight) {
    CMenuEventLog* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    Row(PageOf<CLogFilterTypes>(menu)->m_wndList, QStringLiteral("Access granted"))
        ->setCheckState(Qt::Checked);
    // The operator belongs to the global application object, so it is reset by a destructor. That
    // also happens when an assertion ends the test early, and later tests don't inherit these
    // rights.
    struct OperatorScope {
        ~OperatorScope() { theApp.m_operator = COperator(); }
    } restore;
    // Of the rights 0 to 5 just right 1 is left out. The menu is already open, so the check has to
    // happen at the click, and the refusal shows no box.
    LogInOperatorWithRights({0, 2, 3, 4, 5});
    const QString filter = m_doc.m_strEventLogFilter;
    const int type = m_doc.GetReportType();
    for (int id : {1634, 1484}) {
        Click(menu, id);
        EXPECT_EQ(m_doc.m_strEventLogFilter, filter) << id;
        EXPECT_EQ(m_doc.GetReportType(), type) << id;
        EXPECT_EQ(qobject_cast<CRPListView*>(m_frame->GetPane(0, 1)), nullptr) << id;
    }
    EXPECT_TRUE(Boxes().isEmpty());

    // Right 1 alone is enough. The type checked before the refusals is still checked, and three of
    // the four fixture rows have type 4.
    LogInOperatorWithRights({1});
    Click(menu, 1634);
    EXPECT_EQ(m_doc.m_strEventLogFilter, QStringLiteral("(Type = 4)"));
    EXPECT_EQ(Boxes(), QStringList({"3 records found. #40"}));
}

// A log that went from the folder after the list was filled cannot be deleted: said so, list kept.
TEST_F(EventLogMenuTest, FailedDeletionIsReported) {
    const QString logs = m_doc.BuildPath(PATH_EVENT_LOGS, QString());
    ASSERT_TRUE(QDir().mkpath(logs));
    const QString a = logs + QStringLiteral("/a.mdb");
    ASSERT_TRUE(QFile::copy(m_doc.BuildPath(PATH_DATABASE, QStringLiteral("EventLog.mdb")), a));
    CMenuEventLog* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    // Removes the file behind the menu's back, while its row stays in the list.
    ASSERT_TRUE(QFile::remove(a));

    QListWidgetItem* item = Row(menu->m_wndLogList, QStringLiteral("a"));
    ASSERT_NE(item, nullptr);
    menu->m_wndLogList->setCurrentItem(item);
    m_boxes.Answer(IDYES);
    // A double click takes the same path as deleting. The question comes first, and the error
    // follows after the answer IDYES because the file is gone.
    emit menu->m_wndLogList->itemDoubleClicked(item);
    EXPECT_EQ(Boxes(), QStringList({"Do you want to permanently delete this Event Log database. #20",
                                    "Error deleting the selected Eevent Log database. #0"}));
    EXPECT_EQ(menu->m_wndLogList->count(), 2);
    EXPECT_EQ(menu->m_wndLogList->currentItem(), item);
}

// Print prints the list in the right pane, as shown; before any report there is nothing to print.
TEST_F(EventLogMenuTest, PrintPrintsTheListShown) {
    AddEvent(g_setEventLog, 4, QDateTime(QDate(2005, 3, 2), QTime(12, 0)), 15, 0x11, 0x01, 0x2C);
    CMenuEventLog* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    {
        // Printing before any report must open no dialog, so the recorded names stay empty.
        ScriptedDialogs none;
        Click(menu, 1548);
        EXPECT_TRUE(none.Names().isEmpty());
    }
    Click(menu, 1484);
    ASSERT_EQ(List()->Model()->rowCount(), 5);

    TempFolder folder;
    const QString pdf = folder.File(QStringLiteral("log.pdf"));
    ScriptedDialogs dialogs;
    // The PDF target has to be set up before the click, because printing happens during it.
    PrintNextToPdf(dialogs, pdf);
    Click(menu, 1548);
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QLatin1String("Eventlog Report - Installation: Harbour View")));
    EXPECT_TRUE(pages[0].contains(QLatin1String("Page 01")));
    // Each time occurs once, so no row is printed twice or lost. The door text occurs five times,
    // as the four fixture rows and the denied card all belong to door A of B3.
    for (const char* text : {"04/01/05 - 00:00:00", "03/31/05 - 23:59:59", "03/02/05 - 12:00:00",
                             "03/01/05 - 00:00:00", "02/28/05 - 23:59:59", "Card [300], Access denied"})
        EXPECT_EQ(pages[0].count(QLatin1String(text)), 1) << text;
    EXPECT_EQ(pages[0].count(QLatin1String("[B3A] Back door")), 5);
}

} // namespace
