// Programming the controllers: whole images and changed runs queued, the targets restricted, failed
// stores, and what a kill while queueing or copying leaves after reopening.
#include "Installation.h"
#include "application/ProgramHelpers.h"
#include "support/ChildProcess.h"
#include "support/ScriptedMessageBox.h"

#include <unistd.h>

namespace {

// Runs GenerateNetworkData on two 128K controllers, 0x23 and 0x24, and compares three things for
// each: the image, the copy of what was last programmed, and the queued commands. Replaying the
// commands over the bytes a controller held before must yield its image, whatever was queued. A
// copy may exist only when the controller will hold its bytes once the queue is sent, since the
// next run queues just the differences from it. Other tests block a path, remove a file or end a
// child process at a chosen point, then recover and program again.
class ProgrammingTest : public InstallationTest {
protected:
    void SetUp() override {
        InstallationTest::SetUp();
        b3 = AddController(2, 3, TK_SIZE_128K, 11);
        b4 = AddController(2, 4, TK_SIZE_128K, 12);
    }

    // Keeps queue order, so an index into the result is the position among that controller's own
    // commands.
    std::vector<Row> RowsOf(uint8_t address) {
        std::vector<Row> rows;
        for (const Row& row : Rows())
            if ((row.net << 4 | row.node) == address)
                rows.push_back(row);
        return rows;
    }

    // What the controller holds after its queued commands, starting from before.
    QByteArray Programmed(uint8_t address, QByteArray before) {
        // The bytes were passed by value, so the caller's copy stays as it was and can be used
        // again.
        ApplyQueued(address, before);
        return before;
    }

    // Inverting a byte guarantees that it differs from before, which a fixed new value would not.
    // Changing the same offset twice restores it. Offsets must lie within the image.
    void ChangeImage(uint8_t net, uint8_t node, const std::vector<qint64>& offsets) {
        QByteArray bytes = ReadWholeFile(ImagePath(net, node));
        for (qint64 offset : offsets)
            bytes[offset] = char(~uint8_t(bytes[offset]));
        WriteWholeFile(ImagePath(net, node), bytes);
    }

    long b3 = 0;
    long b4 = 0;
};

TEST_F(ProgrammingTest, FirstProgramQueuesWholeImagesAndTheSecondNothing) {
    ASSERT_TRUE(GenerateNetworkData(Services(), 0));
    EXPECT_EQ(dataToProgram, 0);
    // A command carries at most 500 bytes and does not cross a 32768-byte bank. A bank therefore
    // takes 65 commands of 500 and one of 268, which is 66. Four banks make 264 per controller,
    // and two controllers 528.
    EXPECT_EQ(queue->GetNetCommandCount(), 528);
    EXPECT_EQ(QueueFiles().size(), 528);
    const auto rows = RowsOf(0x23);
    ASSERT_EQ(rows.size(), 264u);
    const QByteArray image = ReadWholeFile(ImagePath(2, 3));
    // The installation-wide settings went into the image before it was cut.
    EXPECT_EQ(image.mid(0x678, 13), QByteArray("Harbour House"));
    // Each line is a command index and its first five bytes: bank, address high and low, length
    // high and low. Banks start at address 0x8000. Command 66 starts 65 * 500 = 0x7EF4 bytes in,
    // at 0xFEF4, with 0x010C = 268 bytes left; command 67 opens bank 1 at 0x8000 again.
    const int heads[][6] = {
        {0, 0, 0x80, 0x00, 0x01, 0xF4}, {65, 0, 0xFE, 0xF4, 0x01, 0x0C}, {66, 1, 0x80, 0x00, 0x01, 0xF4}};
    for (const auto& head : heads) {
        CCommCommand command(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        ASSERT_TRUE(
            command.Load(QueueFolder() + u'/' + rows[size_t(head[0])].fileName, rows[size_t(head[0])].id));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(command.Data()[i], head[i + 1]) << "command " << head[0] + 1 << " byte " << i;
    }
    // Starting from zeros, the replay must supply the whole image, so a skipped or misplaced block
    // shows up as a difference.
    EXPECT_EQ(Programmed(0x23, QByteArray(TK_MEMORY_128K, '\0')), image);
    EXPECT_EQ(Programmed(0x24, QByteArray(TK_MEMORY_128K, '\0')), ReadWholeFile(ImagePath(2, 4)));
    EXPECT_EQ(ReadWholeFile(CopyPath(2, 3)), image);
    EXPECT_EQ(ReadWholeFile(CopyPath(2, 4)), ReadWholeFile(ImagePath(2, 4)));

    // The flag is raised again so that the second run is seen to clear it even with nothing to
    // queue. The queue is not emptied, so its count must stay at 528.
    dataToProgram = 1;
    ASSERT_TRUE(GenerateNetworkData(Services(), 0));
    EXPECT_EQ(queue->GetNetCommandCount(), 528);
    EXPECT_EQ(Rows().size(), 528u);
    EXPECT_EQ(ReadWholeFile(CopyPath(2, 3)), image);
    EXPECT_EQ(dataToProgram, 0);
}

TEST_F(ProgrammingTest, ChangedBytesGoAsRunsAndAMissingCopySendsTheWholeImage) {
    ASSERT_TRUE(GenerateNetworkData(Services(), 0));
    // Empties the queue but leaves the copies, so the next run compares against them.
    queue->ClearNetCommands();
    ChangeImage(2, 3, {0x12345});
    // The first pair has 59 unchanged bytes between its ends and is bridged into one run; the
    // second has 60 and is split. The two pairs thus pin the limit from both sides.
    ChangeImage(2, 4, {0x3000, 0x303C, 0x5000, 0x503D});
    // Read before programming, which replaces the copies. These are the bytes the controllers
    // still hold.
    const QByteArray old3 = ReadWholeFile(CopyPath(2, 3));
    const QByteArray old4 = ReadWholeFile(CopyPath(2, 4));
    ASSERT_TRUE(GenerateNetworkData(Services(), 0));
    ASSERT_EQ(RowsOf(0x23).size(), 1u);
    EXPECT_EQ(RowsOf(0x24).size(), 3u); // 61 bytes at 0x3000, then 0x5000 and 0x503D alone
    EXPECT_EQ(Programmed(0x23, old3), ReadWholeFile(ImagePath(2, 3)));
    EXPECT_EQ(Programmed(0x24, old4), ReadWholeFile(ImagePath(2, 4)));
    EXPECT_EQ(ReadWholeFile(CopyPath(2, 3)), ReadWholeFile(ImagePath(2, 3)));

    queue->ClearNetCommands();
    // Without a copy nothing is known of what the controller holds, so no difference can be formed
    // and all 264 commands go, although the image did not change.
    QFile::remove(CopyPath(2, 4));
    ASSERT_TRUE(GenerateNetworkData(Services(), 0));
    EXPECT_EQ(RowsOf(0x23).size(), 0u);
    EXPECT_EQ(RowsOf(0x24).size(), 264u);
}

// However the old copy stood against the image, the commands bring a controller holding the old
// copy to the image and the new copy is the image, byte for byte.
TEST_F(ProgrammingTest, TheNewCopyIsTheImageWhateverTheOldCopyHeld) {
    ASSERT_TRUE(GenerateNetworkData(Services(), 0));
    const QString copy = CopyPath(2, 3);
    const QString aside = copy + QStringLiteral(".tmp");
    struct Case {
        const char* name;
        std::vector<qint64> changed; // image bytes inverted before the Program
        qsizetype copyLength;        // the old copy cut or grown to this; 0 leaves it whole
        bool staleAside; // while queueing, the copy goes and other bytes lie under its temporary name
    };
    // The first case changes both sides of the 0x1000 boundary, the last byte of a page and the
    // last byte of the image. The short copy ends one byte into a page, so the rest of that page
    // has nothing to compare with.
    const Case cases[] = {
        {"bytes at page edges", {0x0FFF, 0x1000, 0x8FFF, 0x1FFFF}, 0, false},
        {"a copy shorter than the image", {}, 0x9001, false},
        {"a copy longer than the image", {0x4000}, TK_MEMORY_128K + 0x100, false},
        {"a copy replaced while queueing", {0x1000}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        queue->ClearNetCommands();
        // Taken before the change, so it is what the previous round left in the controller.
        QByteArray old = ReadWholeFile(ImagePath(2, 3));
        ChangeImage(2, 3, c.changed);
        if (c.copyLength != 0)
            old.resize(c.copyLength, '\xA5');
        WriteWholeFile(copy, old);
        bool replaced = false;
        // At the first store the old copy vanishes and inverted bytes appear under the temporary
        // name. The finished copy must still be the image, so it can be built from neither of
        // them.
        if (c.staleAside)
            wire.beforeStore = [&](uint8_t) {
                if (replaced)
                    return;
                replaced = true;
                QByteArray other = old;
                for (char& byte : other)
                    byte = char(~uint8_t(byte));
                QFile::remove(copy);
                WriteWholeFile(aside, other);
            };
        const bool queued = GenerateNetworkData(Services(), 0);
        // The hook captures locals of this round while the wire host outlives them, so it is
        // removed before an ASSERT can leave the test.
        wire.beforeStore = nullptr;
        ASSERT_TRUE(queued);
        EXPECT_EQ(replaced, c.staleAside);
        const QByteArray image = ReadWholeFile(ImagePath(2, 3));
        QByteArray held = old;
        // Bytes the old copy did not cover are unknown in the controller. They get 0x5A, unlike
        // the 0xA5 used to lengthen a copy, and the commands must overwrite them. A copy that was
        // too long is cut to the image's size.
        held.resize(image.size(), '\x5A');
        EXPECT_EQ(Programmed(0x23, held), image);
        EXPECT_EQ(ReadWholeFile(copy), image);
        EXPECT_FALSE(QFile::exists(aside));
        EXPECT_TRUE(RowsOf(0x24).empty());
    }
}

TEST_F(ProgrammingTest, UnlistedNetworkAndSingleControllerLeaveOtherCopiesAlone) {
    const long c1 = AddController(3, 1, TK_SIZE_64K, 13);
    listedNets = {2};
    ASSERT_TRUE(GenerateNetworkData(Services(), 0));
    // An unlisted network is passed over without failing the run. It also gets no copy, since a
    // copy would claim bytes that were never queued.
    EXPECT_TRUE(RowsOf(0x31).empty());
    EXPECT_FALSE(QFile::exists(CopyPath(3, 1)));

    listedNets = {2, 3};
    queue->ClearNetCommands();
    ChangeImage(2, 4, {0x4000});
    dataToProgram = 1;
    ASSERT_TRUE(GenerateNetworkData(Services(), c1));
    // A 64K image has two banks of 66 commands.
    EXPECT_EQ(RowsOf(0x31).size(), 132u);
    EXPECT_TRUE(RowsOf(0x24).empty());
    // The copy of 0x24 must still lack its change, or a later run would find no difference and
    // never send it.
    EXPECT_NE(ReadWholeFile(CopyPath(2, 4)), ReadWholeFile(ImagePath(2, 4)));
    EXPECT_EQ(dataToProgram, 0);

    // An id that matches no controller row is an error, not an empty success.
    EXPECT_FALSE(GenerateNetworkData(Services(), 999));
}

TEST_F(ProgrammingTest, ProgramTargetRestrictsToItsNode) {
    // One target: network 2, node 4. The target is global, and a successful run sets its count
    // back to 0, so it restricts one run only.
    g_programTarget = {1, 2, 4};
    ASSERT_TRUE(GenerateNetworkData(Services(), 0));
    EXPECT_TRUE(RowsOf(0x23).empty());
    EXPECT_EQ(RowsOf(0x24).size(), 264u);
    EXPECT_EQ(g_programTarget.m_nCount, 0);

    // No controller has node 7, so the run fails, and both the target and the flag stay as they
    // were.
    g_programTarget = {1, 2, 7};
    dataToProgram = 1;
    EXPECT_FALSE(GenerateNetworkData(Services(), 0));
    EXPECT_EQ(g_programTarget.m_nCount, 1);
    EXPECT_EQ(dataToProgram, 1);
    // The failed run kept the global target; left set, it would restrict the tests that follow.
    ResetProgramTarget();
}

TEST_F(ProgrammingTest, FailedStoreQueuesNothingOfThatControllerAndKeepsItsCopy) {
    // A folder where the fifth command file goes makes that store fail.
    ASSERT_TRUE(QDir(QueueFolder()).mkdir(QStringLiteral("NetCommands5.dat.tmp")));
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    EXPECT_FALSE(GenerateNetworkData(Services(), 0));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Error adding command to com command queue.")});
    // The four commands stored before the failure must go as well: no row remains, and the
    // blocking folder is the one entry left in the queue's folder.
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(queue->GetNetCommandCount(), 0);
    EXPECT_EQ(QueueFiles(), QStringList{QStringLiteral("NetCommands5.dat.tmp")});
    // With no copy made, the retry below still sends the whole image.
    EXPECT_FALSE(QFile::exists(CopyPath(2, 3)));
    EXPECT_EQ(dataToProgram, 1);

    ASSERT_TRUE(QDir(QueueFolder()).rmdir(QStringLiteral("NetCommands5.dat.tmp")));
    ASSERT_TRUE(GenerateNetworkData(Services(), 0));
    EXPECT_EQ(Programmed(0x23, QByteArray(TK_MEMORY_128K, '\0')), ReadWholeFile(ImagePath(2, 3)));
}

// A command file that cannot take its own name fails its store like one that cannot be written:
// nothing is queued and no file of the batch is left behind.
TEST_F(ProgrammingTest, ACommandFileThatCannotBeNamedQueuesNothing) {
    const QString blocker = QStringLiteral("NetCommands5.dat");
    ASSERT_TRUE(QDir(QueueFolder()).mkdir(blocker));
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    EXPECT_FALSE(GenerateNetworkData(Services(), 0));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Error adding command to com command queue.")});
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(queue->GetNetCommandCount(), 0);
    EXPECT_EQ(QueueFiles(), QStringList{blocker});
    // Cleaning up the failed batch must leave alone an entry it did not create.
    EXPECT_TRUE(QDir(QueueFolder() + u'/' + blocker).exists());
    EXPECT_FALSE(QFile::exists(CopyPath(2, 3)));
    EXPECT_EQ(dataToProgram, 1);
    ASSERT_TRUE(QDir(QueueFolder()).rmdir(blocker));
}

TEST_F(ProgrammingTest, KilledWhileQueueingLosesNothingAfterReopening) {
    ASSERT_TRUE(GenerateNetworkData(Services(), 0));
    ASSERT_TRUE(queue->DeleteAllNetCommands());
    // Seven single bytes 0x1000 apart are too far from each other to share a run, so they need
    // seven commands and the fifth store falls inside the batch.
    ChangeImage(2, 3, {0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000});
    const QByteArray old3 = ReadWholeFile(CopyPath(2, 3));
    // Closed before the child starts, so that parent and child do not share one open table; each
    // opens its own.
    set.Close();

    ASSERT_EQ(ExitOfChild([&] {
                  int stores = 0;
                  wire.beforeStore = [&](uint8_t) {
                      // _exit skips destructors and exit handlers, so nothing is tidied up, much
                      // as in a kill. The exit code 0 shows that the fifth store was reached;
                      // running to the end would give 1.
                      if (++stores == 5)
                          _exit(0);
                  };
                  OpenQueue();
                  GenerateNetworkData(Services(), 0);
                  return 1;
              }),
              0);

    OpenQueue();
    // The batch was never committed, so no row counts as lost. The command files already written
    // belong to no row and are removed.
    EXPECT_TRUE(queue->Recover().empty());
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(QueueFiles().isEmpty());
    // The copy still describes what the controller holds, so the next run finds the same seven
    // differences again.
    EXPECT_EQ(ReadWholeFile(CopyPath(2, 3)), old3);
    ASSERT_TRUE(GenerateNetworkData(Services(), 0));
    EXPECT_EQ(RowsOf(0x23).size(), 7u);
    EXPECT_EQ(Programmed(0x23, old3), ReadWholeFile(ImagePath(2, 3)));
}

// The controller took the first programming, then its image changed and the Program that queued the
// change was interrupted between committing the rows and naming the new copy, or could not write it.
// Program again must bring the controller to the image.
class InterruptedCopyTest : public ProgrammingTest {
protected:
    void SetUp() override {
        ProgrammingTest::SetUp();
        ASSERT_TRUE(GenerateNetworkData(Services(), 0));
        ASSERT_TRUE(queue->DeleteAllNetCommands());
        original = ReadWholeFile(ImagePath(2, 3));
        // Stands for the controller's memory, to which the queued commands are applied later.
        memory = original;
        ChangeImage(2, 3, {0x1000, 0x2000, 0x5000});
    }
    // Puts the image back to its original bytes while three changed runs are still queued. Against
    // the old copy there would be no difference, nothing would follow those runs, and the
    // controller would end with the changed bytes. With the copy gone, the whole image follows the
    // three runs and the replay ends at the original.
    void ExpectRevertRestoresTheController() {
        EXPECT_FALSE(QFile::exists(CopyPath(2, 3)));
        EXPECT_EQ(RowsOf(0x23).size(), 3u);
        WriteWholeFile(ImagePath(2, 3), original);
        dataToProgram = 1;
        ASSERT_TRUE(GenerateNetworkData(Services(), 0));
        ApplyQueued(0x23, memory);
        EXPECT_EQ(memory, original);
        EXPECT_EQ(ReadWholeFile(CopyPath(2, 3)), original);
        EXPECT_TRUE(RowsOf(0x24).empty());
    }
    QByteArray original;
    QByteArray memory;
};

// Killed between the commit of the rows and the names of the new copies, then opened again as
// opening does it: the copy recorded with the rows takes its name, so Program again sends only the
// rows already committed, not the whole image. A committed row lost at that opening still makes
// its controller go whole: the copy named first is then forgotten.
TEST_F(InterruptedCopyTest, KilledBetweenTheCommitAndTheCopysNameKeepsTheNewCopy) {
    struct Case {
        const char* name;
        bool loseARow; // one of the committed command files is gone at the opening
        size_t rowsAfterRerun;
    };
    // With a row lost, two of the three committed rows remain, and the whole image adds 264 behind
    // them.
    const Case cases[] = {{"rows whole", false, 3}, {"a row lost", true, 2 + 264}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round left the copy and image at the changed bytes, so each round first
        // sets them back to where the fixture's SetUp left them.
        ASSERT_TRUE(queue->DeleteAllNetCommands());
        WriteWholeFile(CopyPath(2, 3), original);
        WriteWholeFile(ImagePath(2, 3), original);
        ChangeImage(2, 3, {0x1000, 0x2000, 0x5000});
        set.Close();
        ASSERT_EQ(ExitOfChild([&] {
                      OpenQueue();
                      // Must follow OpenQueue, because the services keep a pointer to the queue
                      // object that existed when they were made.
                      CProgrammingServices services = Services();
                      services.updateQueueCount = [] { _exit(0); }; // right after the commit
                      GenerateNetworkData(services, 0);
                      return 1;
                  }),
                  0);
        const QByteArray changed = ReadWholeFile(ImagePath(2, 3));
        // At the commit the old copy is already gone and the new one still bears its temporary
        // name. A stop here therefore leaves no copy under the real name that disagrees with the
        // queue.
        EXPECT_FALSE(QFile::exists(CopyPath(2, 3)));
        ASSERT_TRUE(QFile::exists(CopyPath(2, 3) + QStringLiteral(".tmp")));

        OpenQueue();
        if (c.loseARow) {
            // Removes the file of the middle of the three rows, leaving a row that points to
            // nothing.
            ASSERT_TRUE(QFile::remove(QueueFolder() + u'/' + RowsOf(0x23)[1].fileName));
        }
        // Recover calls back with the nodes that lost rows, so that their copies are forgotten
        // before those rows go.
        const std::vector<uint8_t> lost = queue->Recover(
            [this](const std::vector<uint8_t>& nodes) { return ForgetLastProgrammed(Services(), nodes); });
        EXPECT_EQ(lost, c.loseARow ? std::vector<uint8_t>{0x23} : std::vector<uint8_t>{});
        EXPECT_FALSE(QFile::exists(CopyPath(2, 3) + QStringLiteral(".tmp")));
        if (c.loseARow) {
            EXPECT_FALSE(QFile::exists(CopyPath(2, 3)));
        } else {
            EXPECT_EQ(ReadWholeFile(CopyPath(2, 3)), changed);
            EXPECT_EQ(RowsOf(0x23).size(), 3u);
        }
        EXPECT_EQ(ReadWholeFile(CopyPath(2, 4)), ReadWholeFile(ImagePath(2, 4)));

        dataToProgram = 1;
        ASSERT_TRUE(GenerateNetworkData(Services(), 0));
        EXPECT_EQ(RowsOf(0x23).size(), c.rowsAfterRerun);
        EXPECT_TRUE(RowsOf(0x24).empty());
        EXPECT_EQ(ReadWholeFile(CopyPath(2, 3)), changed);
        // Replays onto the bytes held before the interruption. In the second case the two
        // remaining runs come first and the whole image behind them supplies the lost one.
        QByteArray held = original;
        ApplyQueued(0x23, held);
        EXPECT_EQ(held, changed);
    }
}

TEST_F(InterruptedCopyTest, NewCopyCannotBeWritten) {
    const QString blocker = CopyPath(2, 3) + QStringLiteral(".tmp");
    // A folder with something in it can neither be opened as a file nor be removed as an empty
    // folder.
    ASSERT_TRUE(QDir().mkpath(blocker + QStringLiteral("/in the way")));
    // The run still succeeds, because the rows are committed; a missing copy only costs a whole
    // image next time.
    ASSERT_TRUE(GenerateNetworkData(Services(), 0));
    // Cleared so that the run inside the check can write its copy.
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    ExpectRevertRestoresTheController();
}

TEST_F(ProgrammingTest, AControllerThatCannotBeReadIsNamedAndTheWorkFails) {
    ASSERT_TRUE(GenerateNetworkData(Services(), 0));
    ASSERT_TRUE(queue->DeleteAllNetCommands());
    struct Case {
        const char* what;
        // Unreadable is not the same as missing: a missing copy means sending the whole image,
        // while one that cannot be read stops this controller with a message naming the path.
        QString path; // made a folder: present but unreadable
        QString shown;
    } cases[] = {
        {"copy", CopyPath(2, 3),
         QStringLiteral("TK/II B3 was not programmed: unable to read ") + CopyPath(2, 3)},
        {"image", ImagePath(2, 3),
         QStringLiteral("TK/II B3 was not programmed: unable to read ") + ImagePath(2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = ReadWholeFile(c.path);
        ASSERT_TRUE(QFile::remove(c.path));
        ASSERT_TRUE(QDir().mkpath(c.path + QStringLiteral("/in the way")));
        // Gives the other controller one byte to send. The byte is inverted again in the second
        // round, so it differs from the copy the first round left.
        ChangeImage(2, 4, {0x4000});
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        dataToProgram = 1;
        EXPECT_FALSE(GenerateNetworkData(Services(), 0));
        EXPECT_EQ(boxes.Texts(), QStringList{c.shown});
        // The flag stays up because one controller is still not programmed.
        EXPECT_EQ(dataToProgram, 1);
        EXPECT_TRUE(RowsOf(0x23).empty());
        EXPECT_EQ(RowsOf(0x24).size(), 1u); // the others still go
        ASSERT_TRUE(QDir(c.path).removeRecursively());
        WriteWholeFile(c.path, bytes);
        ASSERT_TRUE(queue->DeleteAllNetCommands());
    }
}

TEST_F(ProgrammingTest, RowsLostAtOpeningSendTheirControllerWhole) {
    ASSERT_TRUE(GenerateNetworkData(Services(), 0));
    const auto rows = RowsOf(0x24);
    QFile::remove(QueueFolder() + u'/' + rows[10].fileName);
    // Called without a callback, Recover just reports the node; forgetting its copy is then left
    // to the caller.
    const std::vector<uint8_t> lost = queue->Recover();
    EXPECT_EQ(lost, std::vector<uint8_t>{0x24});
    ForgetLastProgrammed(Services(), lost);
    EXPECT_TRUE(QFile::exists(CopyPath(2, 3)));
    EXPECT_FALSE(QFile::exists(CopyPath(2, 4)));
    // Drops what is left of the first batch, so the rows counted below come from the new run
    // alone.
    queue->ClearNetCommands();
    ASSERT_TRUE(GenerateNetworkData(Services(), 0));
    EXPECT_TRUE(RowsOf(0x23).empty());
    EXPECT_EQ(Programmed(0x24, QByteArray(TK_MEMORY_128K, '\0')), ReadWholeFile(ImagePath(2, 4)));
}

TEST_F(ProgrammingTest, RowsLostAtOpeningGoOnlyOnceTheirCopyIsGone) {
    ASSERT_TRUE(GenerateNetworkData(Services(), 0));
    QFile::remove(QueueFolder() + u'/' + RowsOf(0x24)[10].fileName);
    size_t rowsWhileForgetting = 0;
    auto forget = [&](const std::vector<uint8_t>& lost) {
        // Counts the rows while the copy is being forgotten. If the row went first and the process
        // stopped there, the copy would still claim the lost bytes and they would never be sent
        // again.
        rowsWhileForgetting = Rows().size();
        return ForgetLastProgrammed(Services(), lost);
    };
    // A copy that cannot be removed: the row stays for the next opening.
    const QByteArray copy4 = ReadWholeFile(CopyPath(2, 4));
    ASSERT_TRUE(QFile::remove(CopyPath(2, 4)));
    ASSERT_TRUE(QDir().mkpath(CopyPath(2, 4) + QStringLiteral("/in the way")));
    EXPECT_EQ(queue->Recover(forget), std::vector<uint8_t>{0x24});
    // Nothing was dropped: the row without a file is the reminder that makes the next Recover try
    // again.
    EXPECT_EQ(Rows().size(), 528u);

    ASSERT_TRUE(QDir(CopyPath(2, 4)).removeRecursively());
    WriteWholeFile(CopyPath(2, 4), copy4);
    EXPECT_EQ(queue->Recover(forget), std::vector<uint8_t>{0x24});
    EXPECT_EQ(rowsWhileForgetting, 528u);
    // Only the row without a file goes, 528 - 1 = 527; the controller's other rows stay queued.
    EXPECT_EQ(Rows().size(), 527u);
    EXPECT_FALSE(QFile::exists(CopyPath(2, 4)));
    EXPECT_TRUE(QFile::exists(CopyPath(2, 3)));
}

} // namespace
