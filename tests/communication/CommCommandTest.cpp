// The commands sent to the controllers: their kinds, the login and status retries, shared data, and
// the queue file they are stored in, which a damaged file must not load.
#include "communication/CommCommand.h"
#include "communication/CommandArchive.h"
#include "communication/Frame.h"
#include "communication/WireHost.h"
#include "support/Files.h"
#include "support/TempFolder.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Start-up state and the two questions the record asks, put back after each test.
class CommCommandTest : public ::testing::Test {
protected:
    // The send model's answers for node 3 of network 2.
    struct StubWireHost : IWireHost {
        bool nodeExists = false;
        bool hasCommands = false;
        // Any other address gets false, even with the flag set, so a command that asks about the
        // wrong node keeps its normal retries.
        bool NodeExists(uint8_t net, uint8_t node) override { return nodeExists && net == 2 && node == 3; }
        bool HasNodeCommand(uint8_t net, uint8_t node) override {
            return hasCommands && net == 2 && node == 3;
        }
    };

    // The flag is global; left set, it would raise the retries in tests that follow.
    void TearDown() override { g_bStartupDone = false; }

    void Network(bool startupDone, bool nodeExists, bool hasCommands) {
        g_bStartupDone = startupDone;
        host.nodeExists = nodeExists;
        host.hasCommands = hasCommands;
    }

    // Declared before scope, which holds its address: members are destroyed in reverse order, so
    // the host outlives its use.
    StubWireHost host;
    CScopedHost<IWireHost> scope{&host};

    TempFolder m_folder;
};

// Builds a command for network 2, node 3, which is address 0x23 and "B3" in the texts. The seven
// bytes differ from one another, so the data shows which of them a kind picks and in what order.
CCommCommand Kind(int kind, uint8_t net = 2, uint8_t node = 3) {
    return CCommCommand(kind, net, node, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77);
}

QByteArray DataOf(const CCommCommand& command) {
    return QByteArray(reinterpret_cast<const char*>(command.Data()), command.DataLength());
}
} // namespace

TEST_F(CommCommandTest, TableOfKinds) {
    struct Case {
        int kind;
        const char *pending, *done, *failed;
        int timeout, retries, reply;
        uint8_t dest;
        const char* data;
    } cases[] = {
        {LOGIN_COMMAND, "Polling Master B3", "Connected to B3", "Failed to poll master B3", 3000, 3, RESP_ACK,
         0x23, ""},
        {STATUS_COMMAND, "Polling B3", "Retrieved status from B3", "", 3000, 1, RESP_STATUS, 0x23, ""},
        {READ_MEMORY_COMMAND, "Reading memory on B3", "Memory on B3 read", "Failed to read memory on B3",
         3000, 5, RESP_MEMORY, 0x23, "2233445566"},
        {READ_LOG_COMMAND, "Reading event log at B3", "Event log at B3 read",
         "Failed to read event log at B3", 45000, 5, RESP_LOG, 0x23, ""},
        {POLL_COMMAND, "Sending to B3", "Sent to B3", "Failed to send to B3", 3000, 5, RESP_ACK, 0x23,
         "1122334455660000"},
        {SET_TIME_COMMAND, "Setting network time", "Network time set", "Failed to set network time", 3000, 5,
         RESP_ACK, 0x2F, "000000000000"},
        {ACK_COMMAND, "Sending ACK to B3", "ACK sent to B3", "Failed to send ACK to B3", 3000, 5, RESP_ACK,
         0x23, ""},
    };
    for (const Case& c : cases) {
        CCommCommand command = Kind(c.kind);
        EXPECT_EQ(command.ucCmd, c.kind);
        EXPECT_EQ(command.strPending, c.pending);
        EXPECT_EQ(command.strDone, c.done);
        EXPECT_EQ(command.strFailed, c.failed);
        EXPECT_EQ(command.nTimeout, c.timeout) << c.kind;
        EXPECT_EQ(command.cRetries, c.retries) << c.kind;
        EXPECT_EQ(command.nExpectedReply, c.reply) << c.kind;
        // The high half of an address is the network, the low half the node. Setting the time goes
        // to 0x2F, the whole network, while ucNodeAddress keeps the node that was named.
        EXPECT_EQ(command.ucDestAddress, c.dest) << c.kind;
        EXPECT_EQ(command.ucNodeAddress, 0x23) << c.kind;
        EXPECT_EQ(DataOf(command).toHex(), c.data) << c.kind;
        EXPECT_TRUE(command.strPayload.isEmpty());
        EXPECT_TRUE(command.pWnd.isNull());
        EXPECT_EQ(command.pNext, nullptr);
    }

    EXPECT_EQ(Kind(SET_TIME_COMMAND, 3, 0).ucDestAddress, 0x3F);
    // Kinds this constructor does not fill in. 7 is the memory write, which needs a block and is
    // built by the constructor used below.
    for (int kind : {0, 7, 8, 13}) {
        CCommCommand empty = Kind(kind);
        EXPECT_TRUE(empty.strPending.isEmpty()) << kind;
        EXPECT_EQ(empty.DataLength(), 0) << kind;
    }

    // The block starts with a five-byte header: bank 0, address 0x8000 and a count of 1, high byte
    // first, followed by the one data byte.
    CCommCommand write(WRITE_MEMORY_COMMAND, 0x23, std::vector<uint8_t>{0, 0x80, 0, 0, 1, 9});
    EXPECT_EQ(write.strPending, "Writing to memory on B3");
    EXPECT_EQ(write.strDone, "Memory on B3 written");
    EXPECT_EQ(write.strFailed, "Failed to write memory on B3");
    EXPECT_EQ(write.nTimeout, 12000);
    EXPECT_EQ(write.cRetries, 5);
    EXPECT_EQ(write.nExpectedReply, RESP_ACK);
    EXPECT_EQ(write.ucDestAddress, 0x23);
    EXPECT_EQ(DataOf(write).toHex(), "008000000109");
    // The block constructor leaves a command of the read kind without texts.
    EXPECT_TRUE(CCommCommand(READ_MEMORY_COMMAND, 0x23, std::vector<uint8_t>{1}).strPending.isEmpty());
}

TEST_F(CommCommandTest, LoginAndStatusRetriesRaisedOnlyAfterStartUpForNodesWithQueuedCommands) {
    struct Case {
        bool startupDone, nodeExists, hasCommands;
        int login, status;
    } cases[] = {
        {false, true, true, 3, 1}, {true, true, true, 5, 5},    {true, false, true, 3, 1},
        {true, true, false, 3, 1}, {false, false, false, 3, 1},
    };
    // Login goes from 3 to 5 retries and status from 1 to 5 when all three conditions hold; one
    // false condition is enough to keep the lower number. Reading the log has 5 in either case.
    for (const Case& c : cases) {
        Network(c.startupDone, c.nodeExists, c.hasCommands);
        EXPECT_EQ(Kind(LOGIN_COMMAND).cRetries, c.login) << c.startupDone << c.nodeExists << c.hasCommands;
        EXPECT_EQ(Kind(STATUS_COMMAND).cRetries, c.status) << c.startupDone << c.nodeExists << c.hasCommands;
        EXPECT_EQ(Kind(READ_LOG_COMMAND).cRetries, 5);
    }
    // A node the send model does not know.
    Network(true, false, true);
    EXPECT_EQ(Kind(STATUS_COMMAND).cRetries, 1);
}

TEST_F(CommCommandTest, CopiesShareTheDataBlock) {
    CCommCommand source(WRITE_MEMORY_COMMAND, 0x11, std::vector<uint8_t>{0, 0x80, 0, 0, 1, 7});
    {
        CCommCommand copy = source;
        EXPECT_TRUE(copy.SharesDataWith(source));
        copy.Data()[5] = 8; // one block, as the engine relies on
        // Releasing drops the copy's hold on the block and leaves the block to the source, which
        // then shows the 8 written through the copy.
        copy.ReleaseData();
        EXPECT_EQ(copy.Data(), nullptr);
        EXPECT_EQ(copy.DataLength(), 0);
    }
    EXPECT_EQ(DataOf(source).toHex(), "008000000108");

    // g_lastCmdSent is global and guarded by this mutex, so it is held for as long as the test
    // works on the command.
    std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
    g_lastCmdSent = source;
    // Giving the source a new command must not take the block away from the command in flight.
    source = Kind(STATUS_COMMAND);
    EXPECT_EQ(DataOf(g_lastCmdSent).toHex(), "008000000108");
    g_lastCmdSent.ReleaseData();
}

TEST_F(CommCommandTest, QueueFileRoundTripAndLayout) {
    // Bank 1, address 0x9234, count 3, then the three bytes.
    std::vector<uint8_t> block{1, 0x92, 0x34, 0, 3, 0xDE, 0xAD, 0xBF};
    CCommCommand written(WRITE_MEMORY_COMMAND, 0x23, block);
    const QString path = m_folder.File("NetCommands7.dat");
    ASSERT_TRUE(written.Save(path));

    QByteArray expected;
    for (const char* text :
         {"Writing to memory on B3", "Memory on B3 written", "Failed to write memory on B3"}) {
        // One length byte is enough for texts shorter than 255 characters.
        expected += char(strlen(text));
        expected += text;
    }
    // Numbers of four bytes are stored low byte first: 12000 is 0x2EE0 and appears as e0 2e 00 00.
    expected += QByteArray::fromHex("00"               // payload
                                    "07000000"         // code
                                    "e02e0000"         // 12000 ms
                                    "05"               // retries
                                    "0c000000"         // expected reply
                                    "08000000"         // data length
                                    "0192340003deadbf" // data
                                    "00000000"         // window
                                    "23");             // destination
    EXPECT_EQ(ReadWholeFile(path).toHex(' '), expected.toHex(' '));

    // Starts as another kind at another address, so the fields that match afterwards must have
    // come from the file.
    CCommCommand loaded = Kind(STATUS_COMMAND, 1, 1);
    // The number passed in becomes nNetCommandID; the record itself does not hold it.
    ASSERT_TRUE(loaded.Load(path, 7));
    EXPECT_EQ(loaded.nNetCommandID, 7);
    EXPECT_EQ(loaded.strPending, written.strPending);
    EXPECT_EQ(loaded.strDone, written.strDone);
    EXPECT_EQ(loaded.strFailed, written.strFailed);
    EXPECT_EQ(loaded.ucCmd, WRITE_MEMORY_COMMAND);
    EXPECT_EQ(loaded.nTimeout, 12000);
    EXPECT_EQ(loaded.cRetries, 5);
    EXPECT_EQ(loaded.nExpectedReply, RESP_ACK);
    EXPECT_EQ(loaded.ucDestAddress, 0x23);
    EXPECT_EQ(loaded.ucNodeAddress, 0x11); // not in the file
    EXPECT_EQ(DataOf(loaded), DataOf(written));
    // The frames agree although ucNodeAddress differs, so a loaded command goes out as the saved
    // one would.
    EXPECT_EQ(BuildPacket(loaded).frame, BuildPacket(written).frame);
}

TEST_F(CommCommandTest, CountedStrings) {
    struct Case {
        int length;
        const char* prefix;
    } cases[] = {{0, "00"},       {254, "fe"},        {255, "ffff00"},
                 {300, "ff2c01"}, {0xFFFD, "fffdff"}, {0xFFFE, "fffffffeff0000"}};
    // Up to 254 the length is one byte. From 255 it is ff and two bytes, low byte first, so 300
    // becomes ff 2c 01. From 0xFFFE it is ff ff ff and four bytes, because ff fe ff marks wide
    // text and must not arise from a length.
    for (const Case& c : cases) {
        CArchiveWriter out;
        out.WriteString(QString(c.length, QChar(0x20AC)));
        const QByteArray bytes = out.Bytes();
        const QByteArray prefix = QByteArray::fromHex(c.prefix);
        EXPECT_EQ(bytes.left(prefix.size()).toHex(), prefix.toHex()) << c.length;
        // The euro sign is one byte in Windows-1252, so the text takes as many bytes as it has
        // characters.
        EXPECT_EQ(bytes.size(), prefix.size() + c.length) << c.length;
        EXPECT_EQ(bytes.mid(prefix.size()).count(char(0x80)), c.length); // Windows-1252 euro sign
        CArchiveReader in(bytes);
        QString text;
        ASSERT_TRUE(in.ReadString(text)) << c.length;
        EXPECT_EQ(text, QString(c.length, QChar(0x20AC)));
        EXPECT_EQ(in.Remaining(), 0);
    }
}

TEST_F(CommCommandTest, LoadRefusesDamagedFiles) {
    CCommCommand good(WRITE_MEMORY_COMMAND, 0x23, std::vector<uint8_t>{0, 0x80, 0, 0, 1, 5});
    const QByteArray bytes = good.ToArchive();
    const qsizetype lengthAt = bytes.size() - 4 - 1 - 6 - 4; // before the block, window and address

    // Overwrites the stored data length, low byte first, and leaves the block as it is, so that
    // the two disagree.
    auto withLength = [&](uint32_t length) {
        QByteArray damaged = bytes;
        for (int i = 0; i < 4; ++i)
            damaged[lengthAt + i] = char((length >> (8 * i)) & 0xFF);
        return damaged;
    };
    // The largest block that may load: bank 15 is the last of 512 KB, and 0xFE0C plus a count of
    // 0x01F4 = 500 ends exactly at the end of the bank.
    std::vector<uint8_t> largest(MAX_WRITE_BLOCK, 1);
    largest[0] = 15;
    largest[1] = 0xFE;
    largest[2] = 0x0C;
    largest[3] = 0x01;
    largest[4] = 0xF4;
    CCommCommand atLimit(WRITE_MEMORY_COMMAND, 0x23, largest);
    // The good record with one field changed, written as the queue writes it.
    auto variant = [&](const std::function<void(CCommCommand&)>& change) {
        // The copy shares its data block with good, so a change must go through SetData; writing
        // through Data() would alter good as well.
        CCommCommand changed = good;
        change(changed);
        return changed.ToArchive();
    };
    auto block = [&](std::vector<uint8_t> data) {
        return variant([&](CCommCommand& c) { c.SetData(data); });
    };

    // The cases cover the archive first (lengths, cut-off bytes, text markers), then the fields
    // (code, reply, address), then the block's own header. The count must match the bytes behind
    // the header, and the run must stay between 0x8000 and 0xFFFF of one bank: one byte at 0xFFFF
    // loads, two do not.
    struct Case {
        const char* what;
        QByteArray bytes;
        bool loads;
    } cases[] = {
        {"as written", bytes, true},
        {"largest run", atLimit.ToArchive(), true},
        {"block longer than a run",
         CCommCommand(WRITE_MEMORY_COMMAND, 0x23, std::vector<uint8_t>(MAX_WRITE_BLOCK + 1, 1)).ToArchive(),
         false},
        {"length past the end", withLength(200), false},
        {"negative length", withLength(0xFFFFFFFF), false},
        {"cut short", bytes.left(bytes.size() - 1), false},
        {"empty", QByteArray(), false},
        {"text longer than the file", QByteArray::fromHex("ff0010") + bytes, false},
        {"wide text marker", QByteArray::fromHex("fffeff05") + bytes.mid(24), false},
        {"read-memory code", variant([](CCommCommand& c) { c.ucCmd = READ_MEMORY_COMMAND; }), false},
        {"status reply expected", variant([](CCommCommand& c) { c.nExpectedReply = RESP_STATUS; }), false},
        {"network 0", variant([](CCommCommand& c) { c.ucDestAddress = 0x03; }), false},
        {"network 9", variant([](CCommCommand& c) { c.ucDestAddress = 0x93; }), false},
        {"node 0", variant([](CCommCommand& c) { c.ucDestAddress = 0x20; }), false},
        {"whole network", variant([](CCommCommand& c) { c.ucDestAddress = 0x2F; }), false},
        {"no block", block({}), false},
        {"header only", block({0, 0x80, 0, 0, 0}), false},
        {"count above the block", block({0, 0x80, 0, 0, 2, 5}), false},
        {"count below the block", block({0, 0x80, 0, 0, 1, 5, 6}), false},
        {"bank past 512 KB", block({16, 0x80, 0, 0, 1, 5}), false},
        {"address below the bank window", block({0, 0x7F, 0xFF, 0, 1, 5}), false},
        {"run across the bank's end", block({0, 0xFF, 0xFF, 0, 2, 5, 6}), false},
        {"last byte of a bank", block({0, 0xFF, 0xFF, 0, 1, 5}), true},
    };
    for (const Case& c : cases) {
        const QString path = m_folder.File("NetCommands1.dat");
        WriteWholeFile(path, c.bytes);
        CCommCommand target = Kind(POLL_COMMAND);
        // A refused file must leave the record as it was, so the whole record is compared and not
        // single fields.
        const QByteArray before = target.ToArchive();
        EXPECT_EQ(target.Load(path, 1), c.loads) << c.what;
        if (!c.loads) {
            EXPECT_EQ(target.ToArchive(), before) << c.what << ": record changed";
            // The number is not part of the archive and needs a check of its own.
            EXPECT_EQ(target.nNetCommandID, 0) << c.what;
        }
    }

    CCommCommand untouched = Kind(POLL_COMMAND);
    EXPECT_FALSE(untouched.Load(m_folder.File("missing.dat"), 4));
    // A missing file is refused in the same way: the poll command still has its 8 data bytes.
    EXPECT_EQ(untouched.DataLength(), 8);
}
