// The list reports' rows read in the application folder, with no view: each report's rows in
// order, what it leaves on the shared recordsets, and an event log name that is no log.
#include "InstallationRows.h"
#include "application/ListReports.h"
#include "database/GlobalRecordsets.h"
#include "document/DocumentFixture.h"

#include <functional>
#include <initializer_list>

namespace {

// Runs the list reports against a real installation opened from disk, with no view attached. SetUp
// opens the installation, a test adds rows to the global recordsets or sets a log name, and Rows
// turns what a report passes to its sink into plain strings to compare. As the recordsets outlive
// a test, TearDown resets those the reports sort or filter.
class ListReportRowsTest : public DocumentTest {
protected:
    void SetUp() override {
        // The base creates the Installations folder, in which MakeInstallation then writes Quay.
        DocumentTest::SetUp();
        ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Quay"))));
    }
    void TearDown() override {
        // Sorts and filters are cleared while the document is still open, before the base closes
        // it, so a test that stopped halfway passes none on through these globals.
        for (CRecordset* set :
             std::initializer_list<CRecordset*>{&g_setUsers2, &g_setEntryCodes, &g_setCards}) {
            set->m_strSort.Clear();
            set->m_strFilter.Clear();
        }
        DocumentTest::TearDown();
    }

    // The rows a report hands over, each as its texts joined by " | ", empty texts at the end left off.
    static QStringList Rows(const std::function<void(const CListRowSink&)>& report) {
        QStringList rows;
        report([&](const CListRowTexts& texts) {
            QStringList cells(texts.begin(), texts.end());
            // Only empty cells at the end go: "00002 - 00004" followed by blanks becomes just that
            // text, while a blank between two filled cells stays visible as a gap.
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            rows << cells.join(QStringLiteral(" | "));
        });
        return rows;
    }
};

TEST_F(ListReportRowsTest, EachReportHandsItsRowsInOrder) {
    const int staff = AddCardholderSet(QStringLiteral("Staff"));
    const int visitors = AddCardholderSet(QStringLiteral("Visitors"));
    const int smith = AddCardholder(QStringLiteral("Smith"), QStringLiteral("John"), staff);
    const int jones = AddCardholder(QStringLiteral("Jones"), QStringLiteral("Ann"), visitors);
    // Gary is expected in no report, so the index must leave him out.
    AddCardholder(QStringLiteral("Gone"), QStringLiteral("Gary"), staff, true);
    // Free numbers 2-4 and 6 are gathered into ranges; a medium without a holder that is not
    // suspended is listed on its own.
    for (const auto& [number, user, suspended, lost] : {std::tuple{4, 0, true, false},
                                                        {1, smith, false, false},
                                                        {3, 0, true, false},
                                                        {2, 0, true, false},
                                                        {6, 0, true, false},
                                                        {7, 0, false, false},
                                                        {9, jones, false, true},
                                                        {12345, 999, true, false}})
        AddMediumRow(g_setCards, number, user, suspended, lost);
    // Holder 0 is listed as "-", and code 999, added with the extra flag, must be missing from
    // both orders. Key order is the order of adding: 4321, 12, 1200.
    AddEntryCodeRow(QStringLiteral("4321"), smith);
    AddEntryCodeRow(QStringLiteral("12"), 0);
    AddEntryCodeRow(QStringLiteral("999"), jones, true);
    AddEntryCodeRow(QStringLiteral("1200"), jones);
    // The queries run again so that the reports see the rows just added.
    for (CRecordset* set :
         std::initializer_list<CRecordset*>{&g_setUsers2, &g_setUserGroups2, &g_setCards, &g_setEntryCodes})
        set->Requery();

    struct Case {
        const char* report;
        std::function<void(const CListRowSink&)> run;
        QStringList rows;
    };
    // Cards were added as 4, 1, 3, 2, so the ascending list is the report's own work. Number 5
    // does not exist, which ends the range at 4 and leaves 6 alone. Card 12345 is suspended but
    // names holder 999, so it is not gathered as free.
    const std::vector<Case> cases = {
        {"all cards",
         ListAllCards,
         {"00001 | Smith John | Enabled", "00002 - 00004", "00006", "00007 | No Cardholder | Enabled",
          "00009 | Jones Ann | Lost", "12345 | Cardholder not in database | Suspended"}},
        {"entry codes by key",
         [](const CListRowSink& add) { ListEntryCodes(EEntryCodeOrder::Key, add); },
         {"4321 | Smith John | Enabled", "12 | - | Enabled", "1200 | Jones Ann | Enabled"}},
        {"entry codes by text",
         [](const CListRowSink& add) { ListEntryCodes(EEntryCodeOrder::CodeText, add); },
         {"12 | - | Enabled", "1200 | Jones Ann | Enabled", "4321 | Smith John | Enabled"}},
        {"cardholder index",
         ListCardholderIndex,
         {QStringLiteral("%1 | Smith John | Staff").arg(smith),
          QStringLiteral("%1 | Jones Ann | Visitors").arg(jones)}},
    };
    // The reports share recordsets and run in turn, so a filter left by one could also spoil the
    // rows of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        EXPECT_EQ(Rows(c.run), c.rows);
    }
    // The reports leave no filter on the shared cardholder recordset, and no sort on the media.
    EXPECT_TRUE(g_setUsers2.m_strFilter.IsEmpty());
    EXPECT_TRUE(g_setCards.m_strSort.IsEmpty());
    // The listing by code text runs after the one by key, so a sort it left behind would show only
    // here.
    EXPECT_TRUE(g_setEntryCodes.m_strSort.IsEmpty());
}

TEST_F(ListReportRowsTest, EventLogNameOutsideItsFolderIsNoLog) {
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    // The first name climbs into a sibling folder, the second is empty and the third is the parent
    // folder itself.
    for (const char* name : {"../Database/EventLog", "", ".."}) {
        SCOPED_TRACE(name);
        boxes.Clear();
        m_doc.m_strEventLogName = QString::fromLatin1(name);
        // Starting at 0 means the -1 below must come from ListEventLog.
        int records = 0;
        const QStringList rows = Rows(
            [&](const CListRowSink& add) { records = ListEventLog(m_doc, add, [](int) { return true; }); });
        EXPECT_EQ(records, -1);
        EXPECT_TRUE(rows.isEmpty());
        // Exactly one message is expected, with the name as given: the empty name yields "Database
        // '.mdb' could not be opened."
        EXPECT_EQ(
            boxes.Texts(),
            QStringList{QStringLiteral("Database '%1.mdb' could not be opened.").arg(QLatin1String(name))});
    }
}

} // namespace
