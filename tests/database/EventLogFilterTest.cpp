// The event-log filter: the text that names a filter, and the rows its criteria pick.
#include "database/EventLogFilter.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetEventLog.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// The range cases treat these as whole days, so the text runs from 00:00:00 on the first to
// 23:59:59 on the last. The row tests put events exactly on those two seconds and one second
// outside them.
const QDate kMarch1(2005, 3, 1);
const QDate kMarch31(2005, 3, 31);

struct FilterCase {
    const char* name;
    CEventLogFilter filter;
    const char* text;
};

// Each case joins five fragments in a fixed order: dates, types, doors, cardholders, sources. An
// empty fragment must leave no trace, neither empty brackets nor a stray AND, and the parts that
// remain are joined with AND, except that cardholders and sources share one group.
TEST(EventLogFilterTest, TextsFollowTheGrammar) {
    const CLogFilterFragment none;
    const CLogFilterFragment dates = DatesFragment(kMarch1, kMarch31);
    const CLogFilterFragment types = TypesFragment({4, 6});
    // A pair is the network and node byte, then the door number. The byte is printed in decimal,
    // so {0x23, 1} becomes "NetNode = 35 AND [Door] = 1".
    const CLogFilterFragment doors = DoorsFragment({{0x23, 1}, {0x23, 3}});
    const CLogFilterFragment people = CardholdersFragment({12, 15});
    // Sources are negative IDs matched in the same UserID column as cardholders. The two fragments
    // therefore merge with OR: {12, 15} and {-1} give three alternatives in one group, where an
    // AND between them could match no row.
    const CLogFilterFragment panel = SourcesFragment({-1});
    const CLogFilterFragment sources = SourcesFragment({-2, -6});
    const FilterCase cases[] = {
        {"dates and types", JoinEventLogFilter(dates, types, none, none, none),
         "[Time] BETWEEN #03/01/05 00:00:00# AND #03/31/05 23:59:59# AND (Type = 4 OR Type = 6)"},
        {"cardholders and panel operators", JoinEventLogFilter(none, none, none, people, panel),
         "((UserID = 12) OR (UserID = 15) OR (UserID = -1))"},
        {"dates and sources", JoinEventLogFilter(dates, none, none, none, sources),
         "[Time] BETWEEN #03/01/05 00:00:00# AND #03/31/05 23:59:59# AND ((UserID = -2) OR (UserID = -6))"},
        {"dates alone", JoinEventLogFilter(dates, none, none, none, none),
         "[Time] BETWEEN #03/01/05 00:00:00# AND #03/31/05 23:59:59#"},
        {"types alone", JoinEventLogFilter(none, types, none, none, none), "(Type = 4 OR Type = 6)"},
        {"doors and cardholders", JoinEventLogFilter(none, none, doors, people, none),
         "((NetNode = 35 AND [Door] = 1) OR (NetNode = 35 AND [Door] = 3)) AND ((UserID = 12) OR (UserID = "
         "15))"},
        {"nothing", JoinEventLogFilter(none, none, none, none, none), ""},
        {"all events", CEventLogFilter::AllEvents(), "LogID > 0"},
    };
    for (const FilterCase& c : cases) {
        EXPECT_EQ(c.filter.m_strText, QString::fromLatin1(c.text)) << c.name;
        // Text and criteria must be empty together. Joining nothing gives both empty, while
        // AllEvents carries the real condition "LogID > 0" and so must not count as empty.
        EXPECT_EQ(c.filter.m_crit.IsEmpty(), c.filter.m_strText.isEmpty()) << c.name;
    }
}

// Rows around the month's edges, plus door and people rows; the criteria must pick what the text says.
class EventLogFilterRowsTest : public ::testing::Test {
protected:
    // The databases have to exist in the folder before the log is pointed there and opened, and
    // the log must be open before rows are added.
    void SetUp() override {
        CreateNewInstallationDatabases(m_folder.Path(), QStringLiteral("908070"));
        m_log.m_strFolder = m_folder.Path();
        m_log.Open();
        // Marks 1 and 4 fall one second before and one second after March; marks 2 and 3 sit on
        // its first and last second. An off-by-one at either end of the range changes the list
        // found.
        Add(1, 4, QDateTime(QDate(2005, 2, 28), QTime(23, 59, 59)));
        Add(2, 4, QDateTime(kMarch1, QTime(0, 0, 0)));
        Add(3, 6, QDateTime(kMarch31, QTime(23, 59, 59)));
        Add(4, 4, QDateTime(QDate(2005, 4, 1), QTime(0, 0, 0)));
        // Door 0x11 is door 1 with the denied mark 0x10 added, so a filter on door 1 of 0x23 has
        // to find this row as well as mark 6, which holds plain 0x01.
        Add(5, 4, QDateTime(QDate(2005, 3, 10), QTime(8, 0)), 0x23, 0x11, 12);
        Add(6, 5, QDateTime(QDate(2005, 3, 10), QTime(9, 0)), 0x23, 0x01, -1);
        Add(7, 4, QDateTime(QDate(2005, 3, 10), QTime(10, 0)), 0x24, 0x01, 15);
        Add(8, 4, QDateTime(QDate(2005, 3, 10), QTime(11, 0)), 0x23, 0x02, 20);
    }

    // Rows mark themselves by Id0.
    void Add(int mark, int type, const QDateTime& time, int netNode = 0x20, int door = 5, int user = 0) {
        // The defaults of node 0x20, door 5 and user 0 keep marks 1 to 4 out of the door and
        // cardholder cases. The mark is stored in one byte, so it must stay below 256 to be read
        // back unchanged.
        ASSERT_TRUE(m_log.AddEvent(quint8(type), quint8(mark), 0, 0, 0, 14, 0, 0, quint8(netNode), user,
                                   quint8(door), time));
    }

    // The marks of the rows found, in the log's order (newest first).
    std::vector<int> Found(const CCriteria& crit) {
        std::vector<int> marks;
        // The same criteria go to FindFirst and to each FindNext, and the walk ends at the first
        // call that finds nothing. No match at all gives an empty list.
        for (bool found = m_log.FindFirst(crit); found; found = m_log.FindNext(crit))
            marks.push_back(m_log.m_Id0);
        return marks;
    }

    // Declared before the log, so it is destroyed after it, and the log object is gone before its
    // folder.
    TempFolder m_folder;
    CSetEventLog m_log;
};

// The expected marks are in log order, so they test sorting as well as selection. For March that
// is 3 on the 31st, then 8, 7, 6, 5 from 11:00 back to 08:00 on the 10th, then 2 on the 1st.
TEST_F(EventLogFilterRowsTest, CriteriaPickTheRowsTheTextNames) {
    const CLogFilterFragment none;
    struct Case {
        const char* name;
        CEventLogFilter filter;
        std::vector<int> marks;
    } cases[] = {
        {"whole days at both ends",
         JoinEventLogFilter(DatesFragment(kMarch1, kMarch31), none, none, none, none),
         {3, 8, 7, 6, 5, 2}},
        {"dates and types",
         JoinEventLogFilter(DatesFragment(kMarch1, kMarch31), TypesFragment({6, 5}), none, none, none),
         {3, 6}},
        // The denied access at door A of 0x23 belongs to that door.
        {"a door with its denied rows",
         JoinEventLogFilter(none, none, DoorsFragment({{0x23, 1}}), none, none),
         {6, 5}},
        {"doors of two controllers",
         JoinEventLogFilter(none, none, DoorsFragment({{0x23, 2}, {0x24, 1}}), none, none),
         {8, 7}},
        {"cardholders or a source",
         JoinEventLogFilter(none, none, none, CardholdersFragment({12, 15}), SourcesFragment({-1})),
         {7, 6, 5}},
        {"From after To", JoinEventLogFilter(DatesFragment(kMarch31, kMarch1), none, none, none, none), {}},
        {"every row", CEventLogFilter::AllEvents(), {4, 3, 8, 7, 6, 5, 2, 1}},
    };
    // A range whose start lies after its end must find nothing, not swap its ends.
    for (const Case& c : cases)
        EXPECT_EQ(Found(c.filter.m_crit), c.marks) << c.name;
}

// Thousands of cardholders stay one IN list, within the engine's limits.
TEST_F(EventLogFilterRowsTest, ManyCardholdersRun) {
    // The IDs 1 to 5000 include users 12, 15 and 20, which are marks 5, 7 and 8. Mark 6 has user
    // -1 and marks 1 to 4 have user 0, so they stay out.
    std::vector<qint32> ids;
    for (qint32 id = 1; id <= 5000; ++id)
        ids.push_back(id);
    std::vector<std::pair<int, int>> doors;
    // 256 nodes with 4 doors each make 1024 pairs. Every node is covered, so only the door number
    // keeps marks 1 to 4 out: they are at door 5.
    for (int node = 0; node < 256; ++node)
        for (int channel = 1; channel <= 4; ++channel)
            doors.emplace_back(node, channel);
    const CLogFilterFragment none;
    EXPECT_EQ(Found(JoinEventLogFilter(none, none, none, CardholdersFragment(ids), none).m_crit),
              (std::vector<int>{8, 7, 5}));
    EXPECT_EQ(Found(JoinEventLogFilter(none, none, DoorsFragment(doors), none, none).m_crit),
              (std::vector<int>{8, 7, 6, 5}));
}

} // namespace
