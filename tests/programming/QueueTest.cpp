// The command queue: its rows and command files, deletes, counts by network, clearing, the repair
// of broken rows at opening, and database errors.
#include "Installation.h"
#include "communication/Frame.h"
#include "support/ScriptedMessageBox.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// The high half of the address is the network and the low half the node, so 0x23 becomes network
// 2, node 3 in the queue's rows. Tests that care only about the address rely on the default data.
CCommCommand Write(uint8_t address, std::vector<uint8_t> data = {0, 0x80, 0x00, 0x00, 0x01, 0x5A}) {
    return CCommCommand(WRITE_MEMORY_COMMAND, address, std::move(data));
}

class QueueTest : public InstallationTest {
protected:
    // A failed ASSERT here leaves only this helper, so the calling test would go on with fewer
    // rows than it expects.
    void Add(std::initializer_list<uint8_t> addresses) {
        for (uint8_t address : addresses)
            ASSERT_TRUE(queue->AddNetCommand(Write(address)));
    }
    // Bound once to the vector in wire, so it shows what the queue writes later. WatchErrorLine
    // empties that same vector and the reference stays valid.
    const std::vector<QString>& errorLine = wire.errorLine;
    void WatchErrorLine() { wire.errorLine.clear(); }
};

TEST_F(QueueTest, AddWritesRowAndCommandFile) {
    CCommCommand command = Write(0x23);
    // 300 characters are too many for a one-byte length in the archive, which brings the longer
    // length form into the test.
    command.strPending = QString(300, QLatin1Char('x'));
    ASSERT_TRUE(queue->AddNetCommand(command));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].fileName, QString::asprintf("NetCommands%ld.dat", rows[0].id));
    EXPECT_EQ(rows[0].net, 2);
    EXPECT_EQ(rows[0].node, 3);
    EXPECT_EQ(queue->GetNetCommandCount(), 1);
    const QByteArray file = ReadWholeFile(QueueFolder() + u'/' + rows[0].fileName);
    EXPECT_EQ(file, command.ToArchive());
    // The marker 0xFF announces a 16-bit length, low byte first: 300 is 0x012C, hence 2C 01.
    EXPECT_EQ(file.left(3), QByteArray("\xFF\x2C\x01", 3));
    EXPECT_EQ(QueueFiles(), QStringList{rows[0].fileName});
}

TEST_F(QueueTest, DeleteByIdRemovesRowThenFileAndNeverCountsBelowZero) {
    Add({0x23, 0x24});
    const auto rows = Rows();
    EXPECT_TRUE(queue->DeleteNetCommand(rows[0].id));
    EXPECT_EQ(queue->GetNetCommandCount(), 1);
    EXPECT_EQ(QueueFiles(), QStringList{rows[1].fileName});
    // Deleting the same id twice reports failure, and the counter must not drop a second time for
    // it.
    EXPECT_FALSE(queue->DeleteNetCommand(rows[0].id));
    EXPECT_EQ(queue->GetNetCommandCount(), 1);

    // A file already gone does not keep its row; the count stays at 0.
    QFile::remove(QueueFolder() + u'/' + rows[1].fileName);
    // The counter is forced to 0 while one row is still there. A plain decrement in the delete
    // would now give -1.
    count = 0;
    EXPECT_TRUE(queue->DeleteNetCommand(rows[1].id));
    EXPECT_EQ(queue->GetNetCommandCount(), 0);
    EXPECT_TRUE(Rows().empty());
}

TEST_F(QueueTest, AnAcknowledgedDeleteThatCannotBeCommittedLeavesTheCommandQueued) {
    Add({0x23, 0x23});
    const auto rows = Rows();
    CNetCommandQueue::CPendingDelete pending;
    // Starts the delete without making it final. Until FinishDelete the row is hidden from the
    // queue's own reads, but the change can still be rolled back and the command file has to
    // survive.
    ASSERT_TRUE(queue->BeginDeleteNetCommand(rows[0].id, pending));
    // Already gone for the reads of the queue.
    long next = 0;
    ASSERT_TRUE(queue->NextNodeCommand(2, 3, next));
    EXPECT_EQ(next, rows[1].id);
    EXPECT_EQ(queue->GetNetCommandCount(), 1);
    {
        // Another program reading the file: the commit cannot take it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(DatabaseFolder() + QStringLiteral("/NetCommands.mdb"));
        ASSERT_TRUE(db.open());
        QSqlQuery read(db);
        ASSERT_TRUE(read.exec(QStringLiteral("BEGIN")));
        // In SQLite a plain BEGIN takes no lock. The first row read by this SELECT does, and the
        // transaction holds it until the ROLLBACK below, so FinishDelete meets a locked file.
        ASSERT_TRUE(read.exec(QStringLiteral("SELECT COUNT(*) FROM NetCommands")) && read.next());
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        queue->FinishDelete(pending);
        EXPECT_EQ(boxes.Count(), 1);
        read.finish();
        read.exec(QStringLiteral("ROLLBACK"));
    }
    // Qt wants no QSqlDatabase or QSqlQuery of a connection alive when it is removed, which is why
    // both live in the block that ends above.
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    // The command is sent again, and its next acknowledgement deletes it.
    EXPECT_EQ(Rows().size(), 2u);
    // The failed commit must restore the counter along with the row, from 1 back to 2, or it would
    // disagree with the table from then on.
    EXPECT_EQ(queue->GetNetCommandCount(), 2);
    ASSERT_TRUE(queue->NextNodeCommand(2, 3, next));
    EXPECT_EQ(next, rows[0].id);
    EXPECT_EQ(QueueFiles(), (QStringList{rows[0].fileName, rows[1].fileName}));
    ASSERT_TRUE(queue->BeginDeleteNetCommand(rows[0].id, pending));
    queue->FinishDelete(pending);
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(QueueFiles(), QStringList{rows[1].fileName});
}

TEST_F(QueueTest, DeletingANodeOrAllBlanksTheErrorLineOnlyWhenSomethingWasThere) {
    Add({0x23, 0x31, 0x23, 0x24});
    WatchErrorLine();
    // Network 2 has commands, but none for node 5. The call must therefore leave the error line
    // and all four rows alone.
    queue->DeleteNodeCommands(2, 5);
    EXPECT_TRUE(errorLine.empty());
    EXPECT_EQ(Rows().size(), 4u);

    queue->DeleteNodeCommands(2, 3);
    ASSERT_EQ(errorLine.size(), 1u);
    // Blanking is a write of 25 spaces, one write for the whole call even though two commands for
    // node 3 were deleted.
    EXPECT_EQ(errorLine[0], QString(25, QLatin1Char(' ')));
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].net << 4 | rows[0].node, 0x31);
    EXPECT_EQ(rows[1].net << 4 | rows[1].node, 0x24);
    EXPECT_EQ(QueueFiles(), (QStringList{rows[0].fileName, rows[1].fileName}));
    EXPECT_EQ(queue->GetNetCommandCount(), 2);

    EXPECT_TRUE(queue->DeleteAllNetCommands());
    // The recorded writes add up from WatchErrorLine on: one from the node delete and one from
    // this delete of everything.
    EXPECT_EQ(errorLine.size(), 2u);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(QueueFiles().isEmpty());
    EXPECT_EQ(queue->GetNetCommandCount(), 0);
}

TEST_F(QueueTest, ClearEmptiesTableAndFolderWithStrayFiles) {
    Add({0x23, 0x24});
    // No row names this file, so a clear that only walked the table would leave it behind.
    WriteWholeFile(QueueFolder() + QStringLiteral("/NetCommands77.dat"), "stray");
    EXPECT_TRUE(queue->ClearNetCommands());
    EXPECT_EQ(queue->GetNetCommandCount(), 0);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(QueueFiles().isEmpty());
}

TEST_F(QueueTest, CountsByNetworkAndTestsNodes) {
    Add({0x23, 0x24, 0x23, 0x51});
    const struct {
        uint8_t net, node;
        int netCount;
        bool hasNode;
    } cases[] = {{2, 3, 3, true}, {2, 4, 3, true}, {2, 5, 3, false}, {5, 1, 1, true}, {3, 3, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(queue->CountNetCommands(c.net), c.netCount) << int(c.net);
        EXPECT_EQ(queue->HasNodeCommand(c.net, c.node), c.hasNode) << int(c.net) << int(c.node);
    }
    // A walk of the send model narrowed the recordset; the tests above restored every row.
    set.m_strFilter = Crit("Net") == 5;
    // With the recordset narrowed to network 5, counting just its current rows would find nothing
    // for network 2. The count must still be 3.
    set.Requery();
    EXPECT_EQ(queue->CountNetCommands(2), 3);
}

TEST_F(QueueTest, OpeningRemovesBrokenRowsAndLeftoverFiles) {
    Add({0x23, 0x23, 0x24, 0x31, 0x45, 0x46, 0x47});
    auto rows = Rows();
    const QString outside = folder.File(QStringLiteral("Keep.dat"));
    WriteWholeFile(outside, "not ours");
    // Row 2 lost its file, row 3's file is cut short, row 4 names a file outside the folder.
    QFile::remove(QueueFolder() + u'/' + rows[1].fileName);
    const QByteArray whole = ReadWholeFile(QueueFolder() + u'/' + rows[2].fileName);
    // Two bytes are missing at the end, so the file exists and starts correctly but cannot be read
    // as a whole command.
    WriteWholeFile(QueueFolder() + u'/' + rows[2].fileName, whole.left(whole.size() - 2));
    set.FindFirst(Crit("NetCommandID") == qint64(rows[3].id));
    set.Edit();
    set.m_FileName = QStringLiteral("../Keep.dat");
    set.Update();
    // Row 6's file holds another command, row 7's a write for another node.
    CCommCommand other = Write(0x46);
    other.ucCmd = READ_MEMORY_COMMAND;
    WriteWholeFile(QueueFolder() + u'/' + rows[5].fileName, other.ToArchive());
    // This file is a complete write command. Only the comparison of its address 0x48 with the
    // row's 0x47 can reject it.
    WriteWholeFile(QueueFolder() + u'/' + rows[6].fileName, Write(0x48).ToArchive());
    // Leftovers of an interrupted store.
    WriteWholeFile(QueueFolder() + QStringLiteral("/NetCommands900.dat"), Write(0x23).ToArchive());
    WriteWholeFile(QueueFolder() + QStringLiteral("/NetCommands901.dat.tmp"), "part");

    // The result lists the addresses of the five removed rows in row order. 0x23 is there for the
    // second row although the first row for 0x23 stays, and the leftover file for 0x23 adds no
    // entry of its own.
    EXPECT_EQ(queue->Recover(), (std::vector<uint8_t>{0x23, 0x24, 0x31, 0x46, 0x47}));
    const auto left = Rows();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].id, rows[0].id);
    EXPECT_EQ(left[1].id, rows[4].id);
    EXPECT_EQ(QueueFiles(), (QStringList{rows[0].fileName, rows[4].fileName}));
    // The row naming this file was removed, but deleting its file as well would have reached
    // outside the queue folder.
    EXPECT_EQ(ReadWholeFile(outside), QByteArray("not ours"));
}

TEST_F(QueueTest, DatabaseErrorIsShownAndNothingIsKept) {
    // With the recordset closed the row cannot be added. The failure must show one box, leave the
    // counter alone and leave no command file without a row.
    set.Close();
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    EXPECT_FALSE(queue->AddNetCommand(Write(0x23)));
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(queue->GetNetCommandCount(), 0);
    EXPECT_TRUE(QueueFiles().isEmpty());
}

} // namespace
