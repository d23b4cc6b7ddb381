// The recordset over the database files: keys, counts, filter and sort, walks and finds, order of
// text and dates, and walks while another recordset on the same file writes.
#include "database/DatabaseFile.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetCards.h"
#include "database/SetEventLog.h"
#include "database/SetTKNetworks.h"
#include "database/SetTarviks2.h"
#include "database/SetUsers2.h"
#include "platform/Codec1252.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

// A folder holding the empty databases of a new installation.
class RecordsetTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts from its own freshly
    // created databases and can damage, rename or delete them freely.
    void SetUp() override { CreateNewInstallationDatabases(m_folder.Path(), QStringLiteral("908070")); }

    // The folder has to be set before Open, which looks for the file of the set in it. The set is
    // taken by reference and stays open for the caller.
    template <class Set>
    void OpenOn(Set& set) {
        set.m_strFolder = m_folder.Path();
        set.Open();
    }

    // Adds one card per number, in the order given. The key is left unset, so the file's counter
    // hands out the next one: on a new file {30, 10, 20} gets keys 1, 2 and 3. Tests of key order
    // rely on this.
    void AddCards(CSetCards& cards, std::initializer_list<int> numbers) {
        for (int n : numbers) {
            cards.AddNew();
            cards.m_IDNumber = n;
            cards.m_Suspended = true;
            cards.Update();
        }
    }

    // Walks the keyset as it stands, without a requery, so changes to filter or sort made since
    // the last one don't show. The recordset is left at the end, and a caller that needs a current
    // row has to move again.
    std::vector<int> CardNumbers(CSetCards& cards) {
        std::vector<int> numbers;
        // BOF and EOF together mean an empty recordset, which has no first row to move to.
        if (!cards.IsBOF() || !cards.IsEOF())
            cards.MoveFirst();
        for (; !cards.IsEOF(); cards.MoveNext())
            numbers.push_back(cards.m_IDNumber);
        return numbers;
    }

    // Opens a set that lives only for this call, so just the success or the exception of Open
    // matters. As a static template it lets a table of cases hold openers for different set types.
    template <class Set>
    static void OpenSet(const QString& folder) {
        Set set;
        set.m_strFolder = folder;
        set.Open();
    }

    // Declared in the fixture, so the folder outlives the recordsets that are local to a test
    // body.
    TempFolder m_folder;
};

// The counter must go on from the highest key ever given, not from the highest one still present.
// Cards 10, 11 and 12 get keys 1 to 3 and key 3 is deleted, yet the next card gets 4.
TEST_F(RecordsetTest, CounterKeysAreNeverReusedAndExplicitKeysAreKept) {
    {
        CSetCards cards;
        OpenOn(cards);
        AddCards(cards, {10, 11, 12});
        cards.Requery();
        cards.MoveLast();
        EXPECT_EQ(cards.m_CardID, 3);
        cards.Delete();
    }
    // The compaction comes between the delete and the next insert because a rebuilt file could
    // lose the counter. Keys 1 and 2 are left, so a counter derived from the rows would give 3
    // again.
    CompactDatabaseFile(m_folder.File("Cards.mdb"));
    CSetCards cards;
    OpenOn(cards);
    AddCards(cards, {13});
    EXPECT_EQ(cards.GetLastModifiedBookmark(), 4);

    // A key set by the caller is stored as it is and also moves the counter: after 100 the next
    // counted key is 101.
    cards.AddNew();
    cards.m_CardID = 100;
    cards.m_IDNumber = 14;
    cards.Update();
    EXPECT_EQ(cards.GetLastModifiedBookmark(), 100);
    AddCards(cards, {15});
    EXPECT_EQ(cards.GetLastModifiedBookmark(), 101);
}

// The count is the number of rows reached so far, not the number in the table. To get the full
// count, code has to call MoveLast first, as other tests here do.
TEST_F(RecordsetTest, RecordCountCountsRowsVisited) {
    CSetCards cards;
    OpenOn(cards);
    EXPECT_EQ(cards.GetRecordCount(), 0);
    EXPECT_TRUE(cards.IsBOF() && cards.IsEOF());
    AddCards(cards, {1, 2, 3, 4, 5});
    EXPECT_EQ(cards.GetRecordCount(), 5) << "one more per added row";

    cards.Requery();
    EXPECT_EQ(cards.GetRecordCount(), 1);
    cards.MoveNext();
    EXPECT_EQ(cards.GetRecordCount(), 2);
    // Going back doesn't lower the count, since the second row has already been visited.
    cards.MovePrev();
    EXPECT_EQ(cards.GetRecordCount(), 2);
    cards.MoveLast();
    EXPECT_EQ(cards.GetRecordCount(), 5);
    cards.Delete();
    EXPECT_EQ(cards.GetRecordCount(), 4);
    AddCards(cards, {6});
    EXPECT_EQ(cards.GetRecordCount(), 5);
    // The added row joined the end of the keyset and was counted on Update. Walking over it again
    // must not count it once more, and MoveLast must land on it.
    cards.MoveFirst();
    cards.MoveLast();
    EXPECT_EQ(cards.GetRecordCount(), 5) << "an added row is not counted twice";
    EXPECT_EQ(cards.m_IDNumber, 6);
}

// Filter and sort are only settings until Requery builds a new keyset from them. Each change is
// therefore checked twice, before the requery and after it.
TEST_F(RecordsetTest, FilterAndSortTakeEffectAtRequeryOnly) {
    CSetCards cards;
    OpenOn(cards);
    AddCards(cards, {30, 10, 20, 40});
    cards.Requery();

    cards.m_strFilter = Crit("IDNumber") >= 20 && Crit("IDNumber") <= 30;
    cards.m_strSort = SortBy("IDNumber", CSortSpec::Desc);
    EXPECT_EQ(CardNumbers(cards), (std::vector<int>{30, 10, 20, 40}));
    cards.Requery();
    EXPECT_EQ(CardNumbers(cards), (std::vector<int>{30, 20}));

    // Clearing works the same way: the old two-row keyset stays until the next requery.
    cards.m_strFilter.Clear();
    cards.m_strSort.Clear();
    EXPECT_EQ(CardNumbers(cards), (std::vector<int>{30, 20}));
    cards.Requery();
    EXPECT_EQ(CardNumbers(cards), (std::vector<int>{30, 10, 20, 40})) << "key order without a sort";

    // The order of the list in In has no effect on the result. Without a sort, rows come in key
    // order, so 10 (key 2) precedes 40 (key 4).
    cards.m_strFilter = Crit("IDNumber").In({40, 10});
    cards.Requery();
    EXPECT_EQ(CardNumbers(cards), (std::vector<int>{10, 40}));
}

// ReadEveryRow loads each row of the keyset into the members and calls the function given. It has
// to deliver the same rows in the same order as a MoveNext walk, and then restore the current row.
TEST_F(RecordsetTest, ReadingEveryRowMeetsTheRowsOfAWalkAndLeavesThePosition) {
    CSetCards cards;
    OpenOn(cards);
    AddCards(cards, {30, 10, 20, 40, 25});
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted);
        cards.m_strFilter = Crit("IDNumber") >= 20;
        // An empty CSortSpec means key order. The filter leaves 30, 20, 40, 25 in that order, and
        // 40, 30, 25, 20 when sorted down.
        cards.m_strSort = sorted ? SortBy("IDNumber", CSortSpec::Desc) : CSortSpec();
        cards.Requery();
        const std::vector<int> walked = CardNumbers(cards);
        // CardNumbers has left the recordset at the end, so it needs a current row again before
        // its bookmark can be compared.
        cards.MoveFirst();
        const CBookmark first = cards.GetBookmark();
        std::vector<int> read;
        cards.ReadEveryRow([&] { read.push_back(cards.m_IDNumber); });
        EXPECT_EQ(read, walked);
        EXPECT_EQ(cards.GetBookmark(), first);
        read.clear();
        cards.ReadEveryRow([&] { read.push_back(cards.m_IDNumber); }, {"IDNumber"});
        EXPECT_EQ(read, walked) << "only the column asked for";
    }
    // A column name the set doesn't know must raise an error, even though the function given does
    // nothing with the rows.
    EXPECT_THROW(cards.ReadEveryRow([] {}, {"IDNumbr"}), CDatabaseException);
}

// A requery that reads every row on the way: the rows visited are the rows of the new keyset, in its
// order, and the recordset stands on the first of them as after a requery.
TEST_F(RecordsetTest, RequeryReadingEveryRowVisitsTheNewKeysetAndStandsOnItsFirstRow) {
    CSetCards cards;
    OpenOn(cards);
    AddCards(cards, {30, 10, 20, 40, 25});
    CSetCards other;
    OpenOn(other);
    struct Case {
        const char* what;
        CCriteria filter;
        CSortSpec sort;
        int added; // by the other recordset, after this one's last requery
        std::vector<int> expected;
    } cases[] = {
        {"all, key order", CCriteria(), CSortSpec(), 5, {30, 10, 20, 40, 25, 5}},
        {"filtered, sorted down",
         Crit("IDNumber") >= 20,
         SortBy("IDNumber", CSortSpec::Desc),
         35,
         {40, 35, 30, 25, 20}},
        {"none", Crit("IDNumber") > 100, SortBy("IDNumber"), 60, {}},
    };
    // The cases share one table, so added cards pile up: 5 from the first case is still there in
    // the second, where the filter drops it, and 35 appears between 40 and 30.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cards.m_strFilter = c.filter;
        cards.m_strSort = c.sort;
        cards.Requery();
        // Written after the last plain requery, so the card is missing from the old keyset. It can
        // only be read below if the call really builds a new one.
        AddCards(other, {c.added});
        std::vector<int> read;
        cards.RequeryReadingEveryRow([&] { read.push_back(cards.m_IDNumber); }, {"IDNumber"});
        EXPECT_EQ(read, c.expected);
        if (c.expected.empty()) {
            EXPECT_TRUE(cards.IsBOF() && cards.IsEOF());
        } else {
            EXPECT_EQ(cards.m_IDNumber, c.expected.front());
            // Although every row was read, the count starts again at 1, as after a plain Requery,
            // because only the first row counts as visited.
            EXPECT_EQ(cards.GetRecordCount(), 1);
        }
        EXPECT_EQ(CardNumbers(cards), c.expected);
    }
}

// A walk loads rows one at a time and ReadEveryRow loads them in one pass. Both have to turn
// stored values into members alike, also where the stored kind doesn't fit the column.
TEST_F(RecordsetTest, ReadingEveryRowLoadsWhatAWalkLoadsWhateverTheStoredKind) {
    CSetUsers2 users;
    OpenOn(users);
    for (int n = 1; n <= 4; ++n) {
        users.AddNew();
        users.m_UserID = n;
        users.m_LastName = n == 1 ? QStringLiteral("Émile €") : QStringLiteral("Name %1").arg(n);
        users.m_FirstName = QString();
        users.m_ValGrp1 = uint8_t(n);
        users.m_ValGrp2 = 70000 + n;
        users.m_Active = n % 2 == 0;
        users.m_ExpirationDate = QDateTime(QDate(2030, n, 1), QTime(12, 0));
        users.Update();
    }
    // What other programs may have stored: NULLs, a real and a text in number columns.
    users.File()->Exec(
        QStringLiteral("UPDATE Users SET LastName = NULL, ValGrp1 = NULL, ExpirationDate = NULL "
                       "WHERE UserID = 2"));
    users.File()->Exec(QStringLiteral("UPDATE Users SET ValGrp2 = 2.6, Active = '1', LastName = 17 "
                                      "WHERE UserID = 3"));
    const auto row = [&] {
        // Whether the last name is null is compared separately, because Qt treats a null QString
        // and an empty one as equal.
        return QVariantList{users.m_UserID,    users.m_LastName,      users.m_LastName.isNull(),
                            users.m_FirstName, users.m_ValGrp1,       users.m_ValGrp2,
                            users.m_Active,    users.m_ExpirationDate};
    };
    // Each filter matches some row after the updates above. The name finds user 1 despite the
    // capital, the number finds 2 and 4 (70002 and 70004, user 3 now holding 2.6), and the date
    // finds 3 and 4, since user 2 has NULL there.
    const CCriteria filters[] = {CCriteria(), Crit("LastName") == QStringLiteral("émile €"),
                                 Crit("ValGrp2") > 70001,
                                 Crit("ExpirationDate") > QDateTime(QDate(2030, 2, 15), QTime(0, 0))};
    for (const CCriteria& filter : filters) {
        SCOPED_TRACE(filter.Sql().toStdString());
        users.m_strFilter = filter;
        users.Requery();
        std::vector<QVariantList> walked, read;
        for (users.MoveFirst(); !users.IsEOF(); users.MoveNext())
            walked.push_back(row());
        users.ReadEveryRow([&] { read.push_back(row()); });
        // Without this, two empty lists would compare equal and the case would prove nothing.
        EXPECT_FALSE(walked.empty());
        EXPECT_EQ(read, walked);
    }
    users.m_strFilter = CCriteria();
    // With its table renamed, the set can't read its rows. That has to surface as an exception and
    // not look like an empty result.
    EXPECT_THROW(
        {
            users.File()->Exec(QStringLiteral("ALTER TABLE Users RENAME TO Gone"));
            users.ReadEveryRow([] {});
        },
        CDatabaseException);
}

// FindNext goes on from the current row in the order of the recordset, not of the keys. Cards 2, 4
// and 5 match, so a descending sort must yield 5, 4, 2.
TEST_F(RecordsetTest, FindNextFollowsTheRecordsetOrder) {
    CSetCards cards;
    OpenOn(cards);
    for (int n = 1; n <= 6; ++n) {
        cards.AddNew();
        cards.m_IDNumber = n;
        cards.m_UserID = (n == 2 || n == 4 || n == 5) ? 5 : 0;
        cards.Update();
    }
    const CCriteria holder = Crit("UserID") == 5;
    for (CSortSpec::EOrder order : {CSortSpec::Asc, CSortSpec::Desc}) {
        cards.m_strSort = SortBy("IDNumber", order);
        cards.Requery();
        // Starts from the last row to show that FindFirst searches from the beginning wherever the
        // recordset stands.
        cards.MoveLast();
        std::vector<int> found;
        for (bool more = cards.FindFirst(holder); more; more = cards.FindNext(holder))
            found.push_back(cards.m_IDNumber);
        const std::vector<int> expected =
            order == CSortSpec::Asc ? std::vector<int>{2, 4, 5} : std::vector<int>{5, 4, 2};
        EXPECT_EQ(found, expected);
        // The loop ended on a FindNext that found nothing, so the current row must still be the
        // last match: card 5 ascending, card 2 descending.
        EXPECT_EQ(cards.m_IDNumber, found.back()) << "a failed search leaves the position alone";
    }
}

// Values are compared as plain text, so quotes and semicolons in them carry no SQL meaning. Case
// is ignored, but the whole text has to match: \"LOBBY\" finds the second row and \"Lobb\" finds
// none.
TEST_F(RecordsetTest, BoundTextMatchesLiterallyAndWithoutRegardToCase) {
    const QString tricky = QStringLiteral("O'Brien's \"Gate\"; DROP TABLE Tarviks; --");
    CSetTarviks2 tarviks;
    OpenOn(tarviks);
    for (const QString& name : {tricky, QStringLiteral("Lobby")}) {
        tarviks.AddNew();
        tarviks.m_TarvikName = name;
        tarviks.Update();
    }
    tarviks.Requery();

    struct Case {
        QString value;
        bool found;
        int id;
    } cases[] = {
        {tricky, true, 1},
        {QStringLiteral("o'brien's \"gate\"; drop table tarviks; --"), true, 1},
        {QStringLiteral("x' OR '1'='1"), false, 0},
        {QStringLiteral("LOBBY"), true, 2},
        {QStringLiteral("Lobb"), false, 0},
    };
    for (const Case& c : cases) {
        tarviks.MoveFirst();
        EXPECT_EQ(tarviks.FindFirst(Crit("TarvikName") == c.value), c.found) << c.value.toStdString();
        // The key is checked only after a hit, since a failed search leaves the recordset on the
        // row it was on.
        if (c.found) {
            EXPECT_EQ(tarviks.m_TarvikID, c.id) << c.value.toStdString();
        }
    }
}

// \"Alpha\" and \"ALPHA\" must tie on the last name so that the first name decides between them,
// and there \"A\" comes before \"b\". A sort that minded case would part them before reaching the
// second column.
TEST_F(RecordsetTest, TextSortsWithoutRegardToCaseAndDatesInTimeOrder) {
    CSetUsers2 users;
    OpenOn(users);
    const struct {
        const char* last;
        const char* first;
        QDateTime expires;
    } rows[] = {
        {"beta", "x", QDateTime(QDate(2010, 1, 2), QTime(0, 0))},
        {"Alpha", "b", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))},
        {"ALPHA", "A", QDateTime(QDate(2010, 1, 1), QTime(12, 0))},
        {"Gamma", "", QDateTime(QDate(2000, 1, 1), QTime(0, 0))},
    };
    for (const auto& r : rows) {
        users.AddNew();
        users.m_LastName = QString::fromLatin1(r.last);
        users.m_FirstName = QString::fromLatin1(r.first);
        users.m_ExpirationDate = r.expires;
        users.Update();
    }
    // Requery leaves the recordset on the first row, so the walk needs no MoveFirst. An empty
    // first name still adds the space, hence \"Gamma \" in the expected lists.
    auto order = [&](const CSortSpec& sort) {
        users.m_strSort = sort;
        users.Requery();
        QStringList names;
        for (; !users.IsEOF(); users.MoveNext())
            names << users.m_LastName + u' ' + users.m_FirstName;
        return names;
    };
    EXPECT_EQ(order(SortBy("LastName").Then("FirstName")),
              (QStringList{"ALPHA A", "Alpha b", "beta x", "Gamma "}));
    EXPECT_EQ(order(SortBy("ExpirationDate")), (QStringList{"Alpha b", "Gamma ", "ALPHA A", "beta x"}));

    // The limit equals the expiry of \"ALPHA A\" to the second, so the strict comparison leaves
    // that row out along with the later \"beta x\".
    users.m_strFilter = Crit("ExpirationDate") < QDateTime(QDate(2010, 1, 1), QTime(12, 0));
    EXPECT_EQ(order(SortBy("ExpirationDate", CSortSpec::Desc)), (QStringList{"Gamma ", "Alpha b"}));
}

// The networks are stored as 3, 1, 2 and no sort is set here, yet they must come back as 1, 2, 3.
TEST_F(RecordsetTest, NetworksComeBackInOrderOfNet) {
    TempFolder empty;
    CSetTKNetworks networks;
    networks.m_strFolder = empty.Path();
    // The folder is empty, so the table has to be created before Open can find its file.
    CreateDatabaseTable(networks);
    networks.Open();
    for (int net : {3, 1, 2}) {
        networks.AddNew();
        networks.m_Net = quint8(net);
        networks.Update();
    }
    networks.Requery();
    std::vector<int> nets;
    for (; !networks.IsEOF(); networks.MoveNext())
        nets.push_back(networks.m_Net);
    EXPECT_EQ(nets, (std::vector<int>{1, 2, 3}));
}

// The newest-first order must hold for the live log, found by its folder, and for a split-off log,
// found by its full path alone.
TEST_F(RecordsetTest, EventLogNewestFirstAlsoInASplitOffFile) {
    const QString archive =
        QDir(m_folder.Path()).filePath(QStringLiteral("Event Logs/01 05 07 - 03 15 07.mdb"));
    // QFile::copy doesn't create folders. The copy is taken before any event is written, so both
    // logs start empty and number their events from 1.
    QDir().mkpath(QFileInfo(archive).path());
    QFile::copy(m_folder.File("EventLog.mdb"), archive);

    for (bool split : {false, true}) {
        CSetEventLog log;
        if (split)
            log.m_strFileName = archive; // the folder stays empty
        else
            log.m_strFolder = m_folder.Path();
        log.Open();
        const QDateTime base(QDate(2007, 3, 15), QTime(9, 0));
        // Events 1 and 4 share a time, which tests the tie: the higher key counts as newer. Event
        // 3 at +30 minutes comes first and event 2 at -60 last, giving 3, 4, 1, 2.
        for (int minutes : {5, -60, 30, 5}) {
            log.AddNew();
            log.m_Time = base.addSecs(minutes * 60);
            // The type differs between the two rounds, so an event that ended up in the wrong file
            // would be noticed when the log is read back.
            log.m_Type = quint8(split ? 20 : 2);
            log.Update();
        }
        log.Requery();
        std::vector<int> ids;
        for (; !log.IsEOF(); log.MoveNext()) {
            ids.push_back(log.m_LogID);
            EXPECT_EQ(log.m_Type, split ? 20 : 2);
        }
        EXPECT_EQ(ids, (std::vector<int>{3, 4, 1, 2})) << (split ? "split-off log" : "live log");
    }
}

// Three recordsets share one connection, and two of them write on each step of the walk. The walk
// must still visit each of the four cards once.
TEST_F(RecordsetTest, WalkingOneRecordsetWhileAnotherOnTheSameFileWrites) {
    CSetCards walker, writer;
    CSetCardBlocks blocks;
    OpenOn(walker);
    OpenOn(writer);
    OpenOn(blocks);
    EXPECT_EQ(walker.File(), blocks.File()) << "one connection per file";
    AddCards(writer, {1, 2, 3, 4});
    walker.Requery();
    int visited = 0;
    for (; !walker.IsEOF(); walker.MoveNext()) {
        ++visited;
        // Puts the writer on the walker's card, since each recordset has its own position. The
        // test stops if this fails, because Edit would then change another row.
        ASSERT_TRUE(writer.FindFirst(Crit("CardID") == walker.m_CardID));
        writer.Edit();
        writer.m_Dirty = true;
        writer.Update();
        blocks.AddNew();
        blocks.m_BlockBegin = walker.m_IDNumber;
        blocks.Update();
    }
    EXPECT_EQ(visited, 4);
    // Reads the changes back through the filter. MoveLast comes before the count because only rows
    // reached are counted.
    writer.m_strFilter = Crit("Dirty") == true;
    writer.Requery();
    writer.MoveLast();
    EXPECT_EQ(writer.GetRecordCount(), 4);
    blocks.Requery();
    blocks.MoveLast();
    EXPECT_EQ(blocks.GetRecordCount(), 4);
}

// The walker may fetch rows in advance, but must not show stale values. On the row with number n
// the writer changes the one with n + 1, which the walker reaches next: at number 1 it sets UserID
// 1 on number 2, and the next step expects 1.
TEST_F(RecordsetTest, AWalkSeesWhatOthersWroteAheadOfIt) {
    CSetCards walker, writer;
    OpenOn(walker);
    OpenOn(writer);
    {
        // One transaction for all 200 rows spares a commit for each. Without the Commit below, the
        // rows would be rolled back when the scope ends.
        CTransaction transaction(walker);
        for (int n = 1; n <= 200; ++n)
            AddCards(walker, {n});
        transaction.Commit();
    }
    walker.Requery();
    writer.Requery();
    int seen = 0;
    for (; !walker.IsEOF(); walker.MoveNext(), ++seen) {
        // Rows the walker has read ahead change under it: through another recordset...
        EXPECT_EQ(walker.m_UserID, seen == 0 ? 0 : seen) << seen;
        // For the last card this looks for number 201, finds nothing and writes nothing.
        if (writer.FindNext(Crit("IDNumber") == seen + 2)) {
            writer.Edit();
            writer.m_UserID = seen + 1;
            writer.Update();
        }
        // ...and through itself.
        walker.Edit();
        walker.m_Lost = true;
        walker.Update();
    }
    EXPECT_EQ(seen, 200);
    // An empty result shows that the walker's own update reached all 200 rows.
    walker.m_strFilter = Crit("Lost") == false;
    walker.Requery();
    EXPECT_TRUE(walker.IsEOF());
}

// A row with no values given must load without error, each NULL turning into the zero value of its
// member. For dates that is 30 December 1899, day zero of OLE Automation dates.
TEST_F(RecordsetTest, NullReadsAsZeroFalseEmptyOrTheZeroDate) {
    CSetUsers2 users;
    OpenOn(users);
    users.File()->Exec(QStringLiteral("INSERT INTO \"Users\" DEFAULT VALUES"));
    users.Requery();
    ASSERT_FALSE(users.IsEOF());
    EXPECT_EQ(users.m_UserID, 1);
    EXPECT_EQ(users.m_UserGroupeID, 0);
    EXPECT_EQ(users.m_ValGrp1, 0);
    EXPECT_FALSE(users.m_Active);
    EXPECT_TRUE(users.m_FirstName.isEmpty());
    EXPECT_EQ(users.m_ExpirationDate, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    // A row full of NULLs can also be edited. The find reads the city back from the file, ignoring
    // case.
    users.Edit();
    users.m_City = QStringLiteral("Springfield");
    users.Update();
    EXPECT_TRUE(users.FindFirst(Crit("City") == "springfield"));
}

// Both recordsets start editing the same row before either one writes. If Update wrote every
// column, b would put back the old Lost value it had loaded; as only changed columns are written,
// both changes survive.
TEST_F(RecordsetTest, UpdateWritesOnlyTheColumnsThatChanged) {
    CSetCards a, b;
    OpenOn(a);
    OpenOn(b);
    AddCards(a, {7});
    a.Requery();
    b.Requery();
    a.Edit();
    b.Edit();
    a.m_Lost = true;
    b.m_UserID = 42;
    a.Update();
    b.Update();
    a.Requery();
    EXPECT_TRUE(a.m_Lost);
    EXPECT_EQ(a.m_UserID, 42);
    EXPECT_TRUE(a.m_Suspended);
}

// After AddNew and Update the recordset returns to the row it was on. The new row is reached
// through GetLastModifiedBookmark, which code must use if it wants to go on with that row.
TEST_F(RecordsetTest, AddNewKeepsTheCurrentRowAndMarksTheNewOne) {
    CSetCards cards;
    OpenOn(cards);
    AddCards(cards, {1, 2});
    cards.Requery();
    cards.MoveNext();
    ASSERT_EQ(cards.m_IDNumber, 2);
    cards.AddNew();
    cards.m_IDNumber = 3;
    cards.Update();
    EXPECT_EQ(cards.m_IDNumber, 2) << "the current row stays";
    cards.SetBookmark(cards.GetLastModifiedBookmark());
    EXPECT_EQ(cards.m_IDNumber, 3);
    // CancelUpdate drops the value typed in and restores the member from before Edit, 33 back to
    // 3.
    cards.Edit();
    cards.m_IDNumber = 33;
    cards.CancelUpdate();
    EXPECT_EQ(cards.m_IDNumber, 3);
    // The new row stands at the end of the keyset, so nothing follows it.
    cards.MoveNext();
    EXPECT_TRUE(cards.IsEOF());
}

// A deleted row keeps its place as the current one, but can't be edited. Moves pass over deleted
// rows whichever recordset deleted them: from row 1 forward to row 3, and from there back past
// both to BOF.
TEST_F(RecordsetTest, DeletedRowsAreSkipped) {
    CSetCards cards, other;
    OpenOn(cards);
    OpenOn(other);
    AddCards(cards, {1, 2, 3});
    cards.Requery();
    other.Requery();
    other.MoveNext();
    other.Delete(); // row 2, through another recordset
    cards.Delete(); // row 1, the current one
    EXPECT_THROW(cards.Edit(), CDatabaseException);
    cards.MoveNext();
    EXPECT_EQ(cards.m_IDNumber, 3);
    cards.MovePrev();
    EXPECT_TRUE(cards.IsBOF());
    EXPECT_FALSE(cards.FindFirst(Crit("IDNumber") == 2));
}

// A CTransaction that goes out of scope without Commit undoes its writes, so leaving early or
// throwing stores nothing.
TEST_F(RecordsetTest, TransactionsCommitOrRollBack) {
    CSetCards cards;
    OpenOn(cards);
    {
        CTransaction transaction(cards);
        AddCards(cards, {1, 2});
    }
    cards.Requery();
    EXPECT_TRUE(cards.IsEOF()) << "an uncommitted transaction rolls back";
    cards.BeginTrans();
    AddCards(cards, {3});
    // Transactions nest. Rollback undoes only the inner one with card 4, while card 3 belongs to
    // the outer one and is kept by CommitTrans.
    cards.BeginTrans();
    AddCards(cards, {4});
    cards.Rollback();
    cards.CommitTrans();
    cards.Requery();
    EXPECT_EQ(CardNumbers(cards), (std::vector<int>{3}));
}

// Three ways for Open to fail: a file that is no database, a file that isn't there, and a damaged
// one. Each has to give the reason and the full path.
TEST_F(RecordsetTest, OpeningReportsTheEngineTextAndNamesTheFile) {
    QFile junk(m_folder.File("Cards.mdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // A database cut short after its first pages: its tables are damaged, not its header.
    QFile cut(m_folder.File("Users2.mdb"));
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    // Makes sure that cutting the file to two blocks of 4096 bytes really removes content.
    ASSERT_GT(cut.size(), 3 * 4096);
    ASSERT_TRUE(cut.resize(2 * 4096));
    cut.close();

    struct Case {
        std::function<void(const QString&)> open;
        QString folder;
        QString file;
        const char* text;
    } cases[] = {
        {[](const QString& f) { OpenSet<CSetCards>(f); }, m_folder.Path(), m_folder.File("Cards.mdb"),
         "file is not a database"},
        {[](const QString& f) { OpenSet<CSetCards>(f); }, m_folder.File("missing"),
         m_folder.File("missing") + QStringLiteral("/Cards.mdb"), "Could not find file"},
        {[](const QString& f) { OpenSet<CSetUsers2>(f); }, m_folder.Path(), m_folder.File("Users2.mdb"),
         "malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            c.open(c.folder);
            ADD_FAILURE() << "opened";
        } catch (const CDatabaseException& e) {
            EXPECT_TRUE(e.m_strDescription.contains(QLatin1String(c.text)))
                << e.m_strDescription.toStdString();
            EXPECT_TRUE(e.m_strDescription.contains(c.file)) << e.m_strDescription.toStdString();
            // The path is also available by itself, so callers needn't pick it out of the
            // description.
            EXPECT_EQ(e.m_strPath, c.file);
        }
    }
}

// Letters beyond ASCII have to fold too: É with é and Œ with œ. A comparison by code point would
// put \"Œuvre\" before \"œil\" and \"Zed\" before \"adam\".
TEST_F(RecordsetTest, CapitalsOfTheCodePageFoldInFindsAndSorts) {
    CSetUsers2 users;
    OpenOn(users);
    const QStringList names = {"Œuvre", "élodie", "adam", "Émile", "Zed", "œil"};
    for (int i = 0; i < names.size(); ++i) {
        users.AddNew();
        // Keys are set by hand so that a hit can be told by its place in the list: \"Émile\" at
        // index 3 is user 13.
        users.m_UserID = 10 + i;
        users.m_LastName = names[i];
        users.Update();
    }
    users.m_strSort = SortBy("LastName");
    users.Requery();
    QStringList sorted;
    for (; !users.IsEOF(); users.MoveNext())
        sorted << users.m_LastName;
    // The order the directory in every image links them in (PhoneDirectoryTest).
    EXPECT_EQ(sorted, (QStringList{"adam", "Zed", "élodie", "Émile", "œil", "Œuvre"}));

    struct Case {
        const char* find;
        int user;
    } cases[] = {{"ÉMILE", 13}, {"ÉLODIE", 11}, {"œuvre", 10}, {"ŒIL", 15}, {"ZED", 14}};
    for (const Case& c : cases) {
        ASSERT_TRUE(users.FindFirst(Crit("LastName") == QString::fromUtf8(c.find))) << c.find;
        EXPECT_EQ(users.m_UserID, c.user) << c.find;
    }
    users.m_strSort.Clear();
    // In folds case as a single comparison does. With the sort cleared the two rows come in key
    // order, 12 before 13.
    users.m_strFilter = Crit("LastName").In({QStringLiteral("ADAM"), QStringLiteral("émile")});
    users.Requery();
    EXPECT_EQ(users.m_UserID, 12);
    users.MoveNext();
    EXPECT_EQ(users.m_UserID, 13);
}

// The files hold UTF-8, which the engine used to translate to UTF-16 for the program's order at
// every comparison. Compared as stored, every pair must still come out as the program orders the
// texts the engine reads back, for bad byte sequences as well.
TEST_F(RecordsetTest, TheTextOrderOfStoredBytesIsTheOrderOfTheTextsReadBack) {
    const QString path = m_folder.File(QStringLiteral("Order.mdb"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // SQLite takes an empty file as an empty database, so the file created above is enough to
    // start from.
    const auto db = CDatabaseFile::Acquire(path);
    db->Exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT)"));
    // The last row: a common ASCII start that parts on a letter, a sign or later text.
    const QStringList texts = {"",     "a",    "A",    "ab",     "aB",     "b",     "Z",
                               "_",    "~",    "é",    "É",      "élodie", "Émile", "Zed",
                               "Š",    "š",    "Ÿ",    "ÿ",      "Œuvre",  "œil",   "€",
                               "日本", "😀",    "😀a",   "\uFFFD", "\uFFFC", "𠀋",    "\U000F0041",
                               "Zedé", "zEDÉ", "Zed_", "ZEDZ",   "a[",     "A_",    "Zedé😀"};
    // UTF-8 bytes and UTF-16 units don't always rank alike, and the list has such pairs: 😀 begins
    // with a surrogate, below U+FFFD, but its first UTF-8 byte F0 is above the EF of U+FFFD.
    for (const QString& text : texts)
        db->Exec(QStringLiteral("INSERT INTO t (a) VALUES (?)"), {text});
    // Lone continuation, cut and overlong sequences, an encoded surrogate, bytes no lead may take,
    // five-byte and past-the-planes sequences; the last three after an ASCII start.
    const char* bad[] = {"80",       "41C3", "C328", "E282",       "F09F98",   "EDA080",
                         "C0AF",     "FE",   "FF41", "F888808080", "F4908080", "C3A980",
                         "E282AC41", "BF",   "4180", "41FF",       "5A6564C3"};
    // The cast stores the bytes as text without checking them, which is how malformed UTF-8 gets
    // into the column.
    for (const char* bytes : bad)
        db->Exec(QStringLiteral("INSERT INTO t (a) VALUES (CAST(X'%1' AS TEXT))").arg(QLatin1String(bytes)));

    std::map<int, QString> readBack;
    QSqlQuery rows(db->Database());
    ASSERT_TRUE(rows.exec(QStringLiteral("SELECT id, a FROM t")));
    while (rows.next())
        readBack[rows.value(0).toInt()] = rows.value(1).toString();
    ASSERT_EQ(readBack.size(), size_t(texts.size()) + std::size(bad));

    QSqlQuery pairs(db->Database());
    // The join of the table with itself gives every ordered pair, each text with itself included.
    // So \"greater\" needs no column of its own: it is \"less\" for the swapped pair.
    ASSERT_TRUE(pairs.exec(QStringLiteral("SELECT x.id, y.id, x.a < y.a COLLATE NOCASE1252, "
                                          "x.a = y.a COLLATE NOCASE1252 FROM t x, t y")));
    int compared = 0;
    while (pairs.next()) {
        const QString& x = readBack[pairs.value(0).toInt()];
        const QString& y = readBack[pairs.value(1).toInt()];
        const int expected = CompareFolded1252(x, y);
        EXPECT_EQ(pairs.value(2).toInt(), expected < 0 ? 1 : 0) << qPrintable(x) << " < " << qPrintable(y);
        EXPECT_EQ(pairs.value(3).toInt(), expected == 0 ? 1 : 0) << qPrintable(x) << " = " << qPrintable(y);
        ++compared;
    }
    // Guards against a query that stops early, which would otherwise pass with fewer pairs
    // compared.
    EXPECT_EQ(size_t(compared), readBack.size() * readBack.size());
}

// SQLite can take an unknown name in double quotes for a text constant. A misspelt filter such as
// this != 21 would then hold for every row instead of failing, so an error naming the column is
// required.
TEST_F(RecordsetTest, AMisspeltColumnIsAnErrorNamingIt) {
    CSetCards cards;
    OpenOn(cards);
    AddCards(cards, {21, 22});
    struct Case {
        const char* what;
        std::function<void()> use;
    } cases[] = {
        {"filter",
         [&] {
             cards.m_strFilter = Crit("IDNumbr") != 21;
             cards.Requery();
         }},
        {"sort",
         [&] {
             cards.m_strSort = SortBy("IDNumbr");
             cards.Requery();
         }},
        {"find", [&] { cards.FindFirst(Crit("IDNumber") == 21 && Crit("[IDNumbr]") == 21); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.use();
            ADD_FAILURE() << "no error";
        } catch (const CDatabaseException& e) {
            EXPECT_TRUE(e.m_strDescription.contains(QLatin1String("IDNumbr")))
                << e.m_strDescription.toStdString();
        }
        // Removes the wrong name, so that the next case fails only through its own and the requery
        // at the end can succeed.
        cards.m_strFilter.Clear();
        cards.m_strSort.Clear();
    }
    // The engine itself refuses an unknown name in the quoted form, also outside a recordset.
    EXPECT_THROW(cards.File()->Exec(QLatin1String("SELECT ") + QuoteName(QStringLiteral("IDNumbr")) +
                                    QLatin1String(" FROM ") + QuoteName(QStringLiteral("Cards"))),
                 CDatabaseException);
    cards.Requery();
    EXPECT_EQ(CardNumbers(cards), (std::vector<int>{21, 22}));
}

// The folder on disk is \"Database\" and the set asks for \"DataBase\". Open has to find it on
// file systems that tell case apart as well.
TEST_F(RecordsetTest, FolderNamesDifferingInCaseMeanOneFolder) {
    CSetTarviks2 tarviks;
    tarviks.m_strFolder = m_folder.Path();
    QDir().mkpath(m_folder.File("Database"));
    QFile::copy(m_folder.File("Tarviks2.mdb"), m_folder.File("Database/Tarviks2.mdb"));
    tarviks.m_strFolder = m_folder.File("DataBase");
    EXPECT_NO_THROW(tarviks.Open());
}

// Cards 0 to 1999 get keys 1 to 2000, and all from number 100 up are deleted. Keys 1 to 100
// remain, so the last row has key 100 and number 99 after the compaction.
TEST_F(RecordsetTest, CompactionKeepsRowsAndKeys) {
    CSetCards cards;
    OpenOn(cards);
    {
        CTransaction transaction(cards);
        for (int n = 0; n < 2000; ++n)
            AddCards(cards, {n});
        transaction.Commit();
    }
    cards.m_strFilter = Crit("IDNumber") >= 100;
    cards.Requery();
    while (!cards.IsEOF()) {
        cards.Delete();
        cards.MoveNext();
    }
    // Measured after the deletes, so the smaller size below is due to the compaction alone.
    const qint64 before = QFileInfo(m_folder.File("Cards.mdb")).size();
    CompactDatabaseFile(m_folder.File("Cards.mdb"));
    EXPECT_LT(QFileInfo(m_folder.File("Cards.mdb")).size(), before);
    cards.m_strFilter.Clear();
    cards.Requery();
    cards.MoveLast();
    EXPECT_EQ(cards.GetRecordCount(), 100);
    EXPECT_EQ(cards.m_CardID, 100);
    EXPECT_EQ(cards.m_IDNumber, 99);

    CompactDatabaseInto(m_folder.File("Cards.mdb"), m_folder.File("Temp.mdb"));
    // Closed before its file is replaced, as Windows doesn't let an open file be removed.
    cards.Close();
    CSetCards copy;
    copy.m_strFolder = m_folder.Path();
    QFile::remove(m_folder.File("Cards.mdb"));
    QFile::rename(m_folder.File("Temp.mdb"), m_folder.File("Cards.mdb"));
    copy.Open();
    AddCards(copy, {5000});
    // The counter passes through both compactions: the next key is 2001, although 100 is the
    // highest one left.
    EXPECT_EQ(copy.GetLastModifiedBookmark(), 2001);
}

} // namespace
