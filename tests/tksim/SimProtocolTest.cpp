// The simulator answers frames built by the program's own code, and its replies are read back by the
// program's own scanner: these tests hold the two sides of the line to one protocol.
#include "SimControl.h"
#include "SimCrc.h"
#include "SimLink.h"
#include "SimNetwork.h"
#include "communication/CommCommand.h"
#include "communication/Frame.h"
#include "communication/FrameScanner.h"
#include "database/EventLogReply.h"
#include "database/SetEventLog.h"
#include "platform/Clock.h"
#include "support/Printers.h"
#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <random>

namespace {
// Two nodes on network 1: node 1 with module type 0x50, node 2 with type 0x70, whose memory is
// 0x4000 bytes. The sizes matter to the tests that probe the end of a module.
class SimProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_net.AddNode(1, uint8_t(0x50)));
        ASSERT_TRUE(m_net.AddNode(2, uint8_t(0x70)));
    }
    // SetNow is static, so a time fixed by one test would reach the next one; the null time is set
    // after passing and failing tests alike.
    void TearDown() override { CClock::SetNow(QDateTime()); }

    // The replies to the command, as the program's scanner accepts them.
    QList<QByteArray> Ask(const CCommCommand& command) { return AskBytes(BuildPacket(command).frame); }
    // Takes raw bytes so a test can send a damaged frame. The replies are joined and fed to a
    // fresh scanner, so nothing is left over from an earlier question, but an empty list can mean
    // either silence or replies that failed the check.
    QList<QByteArray> AskBytes(const QByteArray& bytes) {
        QByteArray line;
        for (const SimExchange& exchange : m_net.Receive(bytes))
            for (const QByteArray& reply : exchange.replies)
                line += reply;
        return CFrameScanner().Feed(line);
    }
    // The one reply's address, type and data.
    QByteArray AskOne(const CCommCommand& command) {
        // Four bytes precede the address and a two-byte check ends the frame, so an
        // acknowledgement of 8 bytes leaves two, "110c". The size is checked with EXPECT because
        // ASSERT cannot be used in a function that returns a value.
        const QList<QByteArray> replies = Ask(command);
        EXPECT_EQ(replies.size(), 1);
        return replies.isEmpty() ? QByteArray() : replies[0].mid(4, replies[0].size() - 6);
    }

    CCommCommand Login(uint8_t node, const QString& password) {
        CCommCommand login(LOGIN_COMMAND, 1, node, 0, 0, 0, 0, 0, 0, 0);
        login.strPayload = password;
        return login;
    }
    // Turns a flat memory offset into the line's addressing: a bank of 32K and an address in the
    // window from 0x8000 up. Offset 0x7E00 becomes bank 0, address 0xFE00; offset 0x8123 becomes
    // bank 1, address 0x8123. The count follows, high byte first.
    static CCommCommand Read(uint8_t node, int offset, int count) {
        const int at = 0x8000 + offset % 0x8000;
        return CCommCommand(READ_MEMORY_COMMAND, 1, node, 0, uint8_t(offset / 0x8000), uint8_t(at >> 8),
                            uint8_t(at & 0xFF), uint8_t(count >> 8), uint8_t(count & 0xFF), 0);
    }
    // Uses the same addressing as Read, followed by the length and the bytes. Two bytes 01 02 at
    // 0x3FFF give the block 00 bf ff 00 02 01 02. The address byte is built here, with network 1
    // in the high four bits, because this constructor takes it whole.
    static CCommCommand Write(uint8_t node, int offset, const QByteArray& bytes) {
        const int at = 0x8000 + offset % 0x8000;
        std::vector<uint8_t> block{uint8_t(offset / 0x8000), uint8_t(at >> 8), uint8_t(at & 0xFF),
                                   uint8_t(bytes.size() >> 8), uint8_t(bytes.size() & 0xFF)};
        block.insert(block.end(), bytes.begin(), bytes.end());
        return CCommCommand(WRITE_MEMORY_COMMAND, uint8_t(0x10 | node), block);
    }
    // Builds a poll in its node-control form: one control byte, then an action for doors A to D in
    // that order.
    static CCommCommand Poll(uint8_t node, uint8_t control, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
        return CCommCommand(POLL_COMMAND, 1, node, CONTROL_NODE, control, a, b, c, d, 0);
    }
    static CCommCommand Kind(int kind, uint8_t node) {
        return CCommCommand(kind, 1, node, 0, 0, 0, 0, 0, 0, 0);
    }

    CSimNetwork m_net{1, "908070"};
};

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}
} // namespace

TEST(SimCrc, AgreesWithTheProgram) {
    // The fixed seed gives the same inputs on each run, so a mismatch can be reproduced.
    std::mt19937 random(7);
    QList<QByteArray> inputs{QByteArray(), QByteArray("123456789"), QByteArray(600, char(0xFF))};
    for (int length : {1, 2, 17, 513}) {
        QByteArray bytes;
        for (int i = 0; i < length; ++i)
            bytes.append(char(random() & 0xFF));
        inputs << bytes;
    }
    // A known result pins the algorithm itself; comparing the two implementations alone would pass
    // if both had the same mistake.
    EXPECT_EQ(SimCrc("123456789"), 0x2189);
    for (const QByteArray& bytes : inputs)
        EXPECT_EQ(SimCrc(bytes),
                  FrameCrc(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
}

TEST_F(SimProtocolTest, LoginStatusAndRefusals) {
    // The initialisers already send the frames, in list order, to the one network; the loop below
    // only compares. A refusal is 0d with a reason: 01 checksum, 02 password, 03 address. Node 1
    // answers for a missing node, for another network and for a damaged frame meant for node 2.
    struct Case {
        const char* what;
        QByteArray reply;
        const char* expected; // address, type, data
    } cases[] = {
        {"right password", AskOne(Login(1, "908070")), "110c"},
        {"wrong password", AskOne(Login(1, "908071")), "110d02"},
        {"short password", AskOne(Login(2, "9080")), "120d02"},
        {"node that does not exist", AskOne(Kind(STATUS_COMMAND, 5)), "110d03"},
        {"other network", AskOne(CCommCommand(STATUS_COMMAND, 2, 1, 0, 0, 0, 0, 0, 0, 0)), "110d03"},
        {"bad checksum",
         [&] {
             QByteArray frame = BuildPacket(Kind(STATUS_COMMAND, 2)).frame;
             // The bit is flipped after BuildPacket has added the check, so content and check no
             // longer agree. AskOne cannot be used, as it would build a correct frame again.
             frame[7] = char(frame[7] ^ 1);
             const QList<QByteArray> replies = AskBytes(frame);
             return replies.size() == 1 ? replies[0].mid(4, replies[0].size() - 6) : QByteArray();
         }(),
         "110d01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.reply.toHex(), c.expected) << c.what;

    // Four characters are refused above because they do not match the password, not because of
    // their length: a network whose password is that short accepts them.
    CSimNetwork shortPassword(1, "1234");
    ASSERT_TRUE(shortPassword.AddNode(1, uint8_t(0x60)));
    const QList<SimExchange> exchanges = shortPassword.Receive(BuildPacket(Login(1, "1234")).frame);
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(exchanges[0].replies, QList<QByteArray>{sim::MakeFrame(0x11, RESP_ACK)});
}

TEST_F(SimProtocolTest, StatusRecord) {
    CSimNode* node = m_net.Node(2);
    node->programmedLocally = true;
    node->accessEntry = true;
    node->memoryFlags = 0x05;
    node->obstacleFlags = 0x11;
    node->framesReceived = 0x0001FFFE; // one more comes with the request
    // The four bytes differ, so the reply shows their order on the line: low word first, high byte
    // first within each word, giving 56 78 12 34.
    node->framesRefused = 0x12345678;
    const QByteArray reply = AskOne(Kind(STATUS_COMMAND, 2));
    ASSERT_EQ(reply.size(), 2 + STATUS_RECORD_SIZE);
    // The request itself is counted before the record is built: 0x0001FFFE becomes 0x0001FFFF,
    // sent as ff ff 00 01. In the byte 21, the bit 0x20 is the local-programming flag; the last
    // byte is the access entry.
    EXPECT_EQ(reply.toHex(' '), "12 09 00 00 00 00 11 00 05 00 21 ff ff 00 01 56 78 12 34 01");
}

TEST_F(SimProtocolTest, MemoryReadsAndWrites) {
    // The module type the download asks for first.
    EXPECT_EQ(AskOne(Read(1, 2, 1)).toHex(), "110a50");
    EXPECT_EQ(AskOne(Read(2, 2, 1)).toHex(), "120a70");

    const QByteArray run = Hex("0102030405");
    // Offset 0x8123 lies in bank 1, so this also checks that the simulator turns bank and address
    // back into the same flat offset.
    EXPECT_EQ(AskOne(Write(1, 0x8123, run)).toHex(), "110c");
    EXPECT_EQ(m_net.Node(1)->Memory().mid(0x8123, 5), run);
    EXPECT_EQ(AskOne(Read(1, 0x8122, 7)).toHex(), "110a"
                                                  "00010203040500");

    // The last block of a bank, as the download reads it.
    const QByteArray block = AskOne(Read(1, 0x7E00, 512));
    EXPECT_EQ(block.size(), 2 + 512);

    // The limits are tested at their edges: 0x4000 is the first offset past a 16K module, the
    // write starts on its last byte and runs one over, and 0x7FFF is one below the address window.
    struct Case {
        const char* what;
        CCommCommand command;
    } refused[] = {
        {"read past a 16K module", Read(2, 0x4000, 1)},
        {"write past a 16K module", Write(2, 0x3FFF, Hex("0102"))},
        {"address below 0x8000", CCommCommand(READ_MEMORY_COMMAND, 1, 1, 0, 0, 0x7F, 0xFF, 0, 1, 0)},
    };
    for (const Case& c : refused)
        EXPECT_EQ(AskOne(c.command).mid(1).toHex(), "0d03") << c.what;
    // The first byte of the refused write would have fitted, yet it was not stored: a block is
    // taken whole or not at all.
    EXPECT_EQ(m_net.Node(2)->Memory().mid(0x3FFF, 1).toHex(), "00");
}

TEST_F(SimProtocolTest, SetTimeAndEventLog) {
    // The command below is given no time of its own, so the 13:45 that the nodes and the log
    // record show has to come from this fixed clock.
    CClock::SetNow(QDateTime(QDate(2026, 7, 1), QTime(13, 45), QTimeZone::systemTimeZone()));
    CCommCommand setTime(SET_TIME_COMMAND, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    setTime.Data()[0] = 0x81;
    // The whole network takes it; the master answers once.
    EXPECT_EQ(Ask(setTime), QList<QByteArray>{sim::MakeFrame(0x11, RESP_ACK)});
    for (uint8_t n : {1, 2}) {
        EXPECT_EQ(m_net.Node(n)->Now().toString("yyyy-MM-dd HH:mm"), "2026-07-01 13:45") << int(n);
    }

    CSimNode* node = m_net.Node(2);
    // The first four data bytes land before the modifier 0x62 in the stored record and the last
    // two after it, as the expected bytes below show.
    node->AddLogRecord(4, 0x62, {0x12, 0x34, 0, 0, 0x04, 0});
    for (int i = 0; i < 24; ++i)
        node->AddLogRecord(7, 0x80, {});
    // With 25 records logged, a limit of 20 splits the log into one full reply and one of 5.
    m_net.SetLogRecordsPerReply(20);

    const QByteArray first = AskOne(Kind(READ_LOG_COMMAND, 2));
    // Address, type and a record count precede the records; the count here is 0x14, or 20.
    ASSERT_EQ(first.size(), 3 + 20 * LOG_RECORD_SIZE);
    EXPECT_EQ(first.left(3).toHex(), "120b14");
    // 1 July 2026 13:45: year 36, month 7 and day 1, minute of the day 825, second 0.
    EXPECT_EQ(first.mid(3, LOG_RECORD_SIZE).toHex(' '), "04 24 70 b3 90 12 34 00 00 62 04 00");
    // More records wait: the last record of the reply says so in its second context byte.
    EXPECT_EQ(int(first.at(first.size() - 1)), 1);

    // Asked again before an acknowledgement, the node sends the same records.
    EXPECT_EQ(AskOne(Kind(READ_LOG_COMMAND, 2)), first);
    // Records leave the log on the acknowledgement, not on sending, so a lost reply costs nothing:
    // 25 less the 20 just sent leaves 5.
    EXPECT_EQ(AskOne(Kind(ACK_COMMAND, 2)).toHex(), "120c");
    EXPECT_EQ(node->log.size(), 5u);
    const QByteArray last = AskOne(Kind(READ_LOG_COMMAND, 2));
    EXPECT_EQ(last.left(3).toHex(), "120b05");
    EXPECT_EQ(int(last.at(last.size() - 1)), 0) << "the log's end";
    AskOne(Kind(ACK_COMMAND, 2));
    EXPECT_EQ(AskOne(Kind(READ_LOG_COMMAND, 2)).toHex(), "120b00");
    // An acknowledgement with nothing sent removes nothing.
    node->AddLogRecord(7, 0x80, {});
    // The last reply carried no records, so the count to remove must be zero by now; a stale 5 or
    // 20 would take the new record before the program had read it.
    AskOne(Kind(ACK_COMMAND, 2));
    EXPECT_EQ(node->log.size(), 1u);
}

TEST_F(SimProtocolTest, PollControlsNodeAndDoors) {
    CSimNode* node = m_net.Node(1);
    node->obstacleFlags = 0x3F;
    EXPECT_EQ(AskOne(Poll(1, NODE_LOCK_OUT, 0, 0, 0, 0)).toHex(), "110c");
    EXPECT_TRUE(node->lockedOut);
    // A control byte of 0 leaves the node locked out while the doors change. The status then shows
    // one byte per door, 00 c1 a0 01, followed by the obstacle flags 3f and a state byte whose bit
    // 0x02 is the lock-out.
    AskOne(Poll(1, 0, DOOR_NO_ACTION, DOOR_LOCK_OPEN, DOOR_LOCK_CLOSE, DOOR_TRIGGER));
    EXPECT_EQ(AskOne(Kind(STATUS_COMMAND, 1)).mid(2, 6).toHex(' '), "00 c1 a0 01 3f 42");
    // Control bits combine in one poll: the lock-out bit goes (42 to 40), the sort is counted and
    // the obstacle flags clear. Only door B gets an action, so C and D keep a0 and 01.
    AskOne(Poll(1, NODE_UNLOCK | NODE_SORT_AND_SYNC_TZ | NODE_RESET_SUPERVISED, 0, DOOR_UNLOCK, 0, 0));
    EXPECT_FALSE(node->lockedOut);
    EXPECT_EQ(node->sorts, 1);
    EXPECT_EQ(AskOne(Kind(STATUS_COMMAND, 1)).mid(2, 6).toHex(' '), "00 00 a0 01 00 40");
    // Unlike the polls before it, a reset also clears the doors that were given no action, and the
    // rest of the state byte.
    AskOne(Poll(1, NODE_RESET, 0, 0, 0, 0));
    EXPECT_EQ(node->resets, 1);
    EXPECT_EQ(AskOne(Kind(STATUS_COMMAND, 1)).mid(2, 6).toHex(' '), "00 00 00 00 00 00");

    // Built by hand because Poll fixes the control type to CONTROL_NODE. With the priority type
    // the next byte is the access setting, not a set of node control bits.
    CCommCommand priority(POLL_COMMAND, 1, 1, CONTROL_PRIORITY_ACCESS, 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(AskOne(priority).toHex(), "110c");
    EXPECT_EQ(node->priorityAccess, 1);
}

TEST_F(SimProtocolTest, LiveEventFrames) {
    CSimControl control(m_net, nullptr);
    // Doors count from 0 in live events, so B is 01 and d is 03, in either letter case. Numbers go
    // high byte first: 193 is c1 and 300 is 012c.
    struct Case {
        const char* command;
        // Entry codes travel with their last digit first, filled up with f to eight digits: 2580
        // becomes ffff0852 and 12345678 becomes 87654321.
        const char* frame; // address, type, data
    } cases[] = {
        {"event 2 door B 3", "1208"
                             "1001030000"},
        {"event 2 door d 193 300", "1208"
                                   "1003c1012c"},
        {"event 1 denied card 0x41 300", "1108"
                                         "2141012c"},
        {"event 1 denied transmitter 0x41 300", "1108"
                                                "2041012c"},
        {"event 1 unknown code 2580", "1108"
                                      "32ffff0852"},
        {"event 1 denied code 12345678", "1108"
                                         "2287654321"},
        {"event priority 1", "1108"
                             "1101"},
    };
    for (const Case& c : cases) {
        QString error;
        const QByteArray frame = control.EventFrame(QString(c.command).split(' '), error);
        ASSERT_TRUE(error.isEmpty()) << c.command << ": " << error.toStdString();
        // Passing the frame through the scanner checks its framing and CRC as well, before the
        // content is compared.
        const QList<QByteArray> accepted = CFrameScanner().Feed(frame);
        ASSERT_EQ(accepted.size(), 1) << c.command;
        EXPECT_EQ(accepted[0].mid(4, accepted[0].size() - 6).toHex(), c.frame) << c.command;
    }
    // One fault per line: a node that is not in the network, a door past D, a code with a letter,
    // an unknown event. The frame must stay empty, so a caller has nothing to send.
    for (const char* bad :
         {"event 3 door A 1", "event 1 door E 1", "event 1 denied code 12a", "event 1 glow"}) {
        QString error;
        EXPECT_TRUE(control.EventFrame(QString(bad).split(' '), error).isEmpty()) << bad;
        EXPECT_TRUE(error.startsWith("error: ")) << bad;
    }
}

// A controller that lost its memory says so in its status reply (the local-programming bit), as one
// reset at its keypad does, until the program, having heard it, writes to it.
TEST_F(SimProtocolTest, ANodeThatLostItsMemorySaysSoUntilTheProgramWritesIt) {
    TempFolder folder;
    const QString kept = folder.File("kept");
    ASSERT_TRUE(m_net.SaveMemories(kept));
    // Memories are kept in one file per node, so removing this one makes node 2 alone lose its
    // contents; the load still succeeds.
    ASSERT_TRUE(QFile::remove(kept + "/node2.bin"));
    ASSERT_TRUE(m_net.LoadMemories(kept));
    // Byte 10 of the answer, counting address and type, holds the local-programming bit 0x20.
    // Calling this is itself the status request that lets a later write clear the bit, so an added
    // or moved call changes what the test proves.
    auto local = [&](uint8_t node) {
        return (uint8_t(AskOne(Kind(STATUS_COMMAND, node)).at(10)) & 0x20) != 0;
    };
    EXPECT_FALSE(local(1)) << "node 1 kept its memory";
    // A write before the program has asked leaves the bit for it to see.
    EXPECT_EQ(AskOne(Write(2, 0x100, QByteArray(4, char(9)))).toHex(), "120c");
    EXPECT_TRUE(local(2));
    EXPECT_TRUE(local(2)) << "reading it does not clear it";
    // The same write as before, but now the status has been reported, and this time it clears the
    // bit.
    EXPECT_EQ(AskOne(Write(2, 0x100, QByteArray(4, char(9)))).toHex(), "120c");
    EXPECT_FALSE(local(2));
}

// The demonstration's doors: the logs hold records the program can read from the start, and each
// step is a live event with, where a controller logs it, its record.
TEST_F(SimProtocolTest, TheDemonstrationsDoorsLogAndReport) {
    CSimControl control(m_net, nullptr);
    for (const QString& answer : control.DemoSeed())
        EXPECT_TRUE(answer.startsWith("ok ")) << answer.toStdString();
    // Decoded fields from both nodes' logs in one list, node 1's first, so the indexes below
    // depend on the order of the nodes and of their records.
    struct Row {
        uint8_t node, type, door, mod;
        int id;
    };
    QList<Row> rows;
    for (uint8_t n : {1, 2}) {
        for (const QByteArray& record : m_net.Node(n)->log) {
            QStringList messages;
            const CLogRow row = DecodeLogRecord(
                uint8_t(0x10 | n), reinterpret_cast<const uint8_t*>(record.constData()), 0, messages);
            EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
            // The two ID bytes are joined high byte first: card 4242 is 0x1092, or 16 * 256 + 146.
            rows.append({n, row.type, row.door, row.mod, row.id0 * 256 + row.id1});
        }
    }
    // Has to stop the test on failure, since the checks below index three rows.
    ASSERT_EQ(rows.size(), 3);
    // An open request at A1's door A, card 4242 refused at A2's door B, an open request at its door B.
    EXPECT_EQ(rows[0].type, 7);
    EXPECT_EQ(rows[0].door, 1);
    EXPECT_EQ(rows[1].node, 2);
    EXPECT_EQ(rows[1].type, 4);
    // The low four bits are the door, counted from 1 in the log, so 2 is B; the bit 0x10 marks the
    // refusal. Live events count the same door as 1.
    EXPECT_EQ(rows[1].door, 0x12) << "door B, refused";
    EXPECT_EQ(rows[1].mod, 15) << "a card";
    EXPECT_EQ(rows[1].id, 4242);
    EXPECT_EQ(rows[2].door, 2);

    QStringList events;
    for (int step = 0; step < CSimControl::DemoStepCount(); ++step)
        events << control.DemoStep(step).first();
    // Door A of A1 opens and closes; A2 refuses card 4242 (facility byte 1: door B).
    EXPECT_TRUE(events[0].contains("11 08 10 00 01 00 00")) << events[0].toStdString();
    EXPECT_TRUE(events[1].contains("11 08 10 00 00 00 00")) << events[1].toStdString();
    EXPECT_TRUE(events[2].contains("12 08 21 01 10 92")) << events[2].toStdString();
    // The seed left three records; the steps add three more.
    EXPECT_EQ(m_net.Node(1)->log.size() + m_net.Node(2)->log.size(), 6u);
}

// "log N fill" promises exit-button open requests on doors A-D in turn: the program's own decoding
// and texts read them so, not as the telephone system's post key.
TEST_F(SimProtocolTest, FilledRecordsAreExitButtonRequestsOnEachDoor) {
    CSimControl control(m_net, nullptr);
    ASSERT_EQ(control.Execute("log 2 fill 5"), "ok 5 records");
    ASSERT_EQ(m_net.Node(2)->log.size(), 5u);
    // Five records go once round the four doors and start again: doors 1, 2, 3, 4, 1.
    for (int i = 0; i < 5; ++i) {
        QStringList messages;
        const CLogRow row = DecodeLogRecord(
            0x12, reinterpret_cast<const uint8_t*>(m_net.Node(2)->log[size_t(i)].constData()), 0, messages);
        EXPECT_TRUE(messages.isEmpty()) << i;
        EXPECT_EQ(row.type, 7) << i;
        EXPECT_EQ(row.door, i % 4 + 1) << i;
        // The texts are formed from type and modifier alone here; the modifier is what tells an
        // exit button from other sources of an open request.
        CSetEventLog texts;
        texts.m_Type = row.type;
        texts.m_Mod = row.mod;
        QString time, door, modifier, event;
        texts.FormatRow(time, door, modifier, event);
        EXPECT_EQ(modifier, QStringLiteral("Request to exit")) << i;
        EXPECT_EQ(event, QStringLiteral("Open request")) << i;
    }
}

TEST_F(SimProtocolTest, ControlCommands) {
    CSimControl control(m_net, nullptr);
    TempFolder folder;
    const QString dump = folder.File("node2.bin");
    // A byte other than the blank fill, so the dump is compared with contents that were really
    // changed.
    m_net.Node(2)->Memory()[0x1234] = char(0x77);

    EXPECT_EQ(control.Execute("set 2 local 1"), "ok");
    EXPECT_EQ(control.Execute("set 2 access on"), "ok");
    EXPECT_EQ(control.Execute("set 2 door C 160"), "ok");
    // Eleven bytes in hex with separators take 11 * 3 - 1 = 32 characters. Door C is the third
    // door byte, 160 or a0, and the final 20 is the local-programming bit.
    EXPECT_EQ(AskOne(Kind(STATUS_COMMAND, 2)).toHex(' ').left(32), "12 09 00 00 a0 00 00 00 00 00 20");
    EXPECT_TRUE(AskOne(Kind(STATUS_COMMAND, 2)).endsWith('\x01'));
    EXPECT_EQ(control.Execute("log 2 fill 3"), "ok 3 records");
    EXPECT_EQ(control.Execute("dump 2 " + dump), "ok 16384 bytes");
    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), m_net.Node(2)->Memory());

    // Covers an unknown node, setting, number and command; "dump 4 x" fails because node 4 is not
    // in this network.
    for (const char* bad : {"set 9 local 1", "set 2 colour 1", "log 2 fill x", "dump 4 x", "frobnicate"})
        EXPECT_TRUE(control.Execute(bad).startsWith("error: ")) << bad;

    // An image is taken as the module's bytes; its length must be a module size.
    CSimNetwork images(2, "908070");
    QByteArray image(0x10000, 0);
    // Offset 2 holds the module type, and 0x60 goes with the image's 64K.
    image[2] = char(0x60);
    image[0x9000] = char(0x42);
    EXPECT_TRUE(images.AddNode(1, image));
    EXPECT_FALSE(images.AddNode(2, QByteArray(0x10001, 0)));
    EXPECT_FALSE(images.AddNode(3, uint8_t(0x45)));
    // Type 0x50 is accepted in SetUp, so here it is the node number that is refused.
    EXPECT_FALSE(images.AddNode(9, uint8_t(0x50)));
    // Written out because Read addresses network 1. Bank 1 at address 0x9000 is offset 0x8000 +
    // 0x1000 = 0x9000, where the image holds 42; the reply comes from 0x21, network 2, node 1.
    const QList<SimExchange> exchanges =
        images.Receive(BuildPacket(CCommCommand(READ_MEMORY_COMMAND, 2, 1, 0, 1, 0x90, 0x00, 0, 1, 0)).frame);
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(exchanges[0].replies, QList<QByteArray>{sim::MakeFrame(0x21, RESP_MEMORY, Hex("42"))});
}

TEST(SimFaults, HowAFrameGoesOut) {
    const QByteArray frame = sim::MakeFrame(0x11, RESP_ACK);
    struct Case {
        const char* what;
        SimFaults faults;
        int writes;     // writes planned
        bool intact;    // bytes unchanged
        int firstPause; // ms before the first write
        // PlanSend uses up the counters in the faults it is given: of two drops one is left.
        // Silence comes first and leaves the drop count at 1, and lateMs outlives the single late
        // frame it was used for.
        SimFaults after;
    } cases[] = {
        {"plain", {}, 1, true, 0, {}},
        {"dropped", {.drop = 2}, 0, true, 0, {.drop = 1}},
        {"corrupted", {.corrupt = 1}, 1, false, 0, {}},
        {"late", {.lateMs = 250, .late = 1}, 1, true, 250, {.lateMs = 250}},
        {"split", {.split = true}, int(frame.size()), true, 0, {.split = true}},
        {"silent", {.drop = 1, .silent = true}, 0, true, 0, {.drop = 1, .silent = true}},
    };
    for (Case& c : cases) {
        const std::vector<SimWrite> writes = PlanSend(c.faults, frame);
        ASSERT_EQ(int(writes.size()), c.writes) << c.what;
        QByteArray sent;
        for (const SimWrite& write : writes)
            sent += write.bytes;
        // A dropped frame plans no writes, so there is no first write to look at.
        if (c.writes > 0) {
            EXPECT_EQ(sent == frame, c.intact) << c.what;
            EXPECT_EQ(sent.size(), frame.size()) << c.what;
            EXPECT_EQ(writes[0].pauseMs, c.firstPause) << c.what;
            // A corrupted frame fails the program's check; an intact one passes.
            EXPECT_EQ(CFrameScanner().Feed(sent).size(), c.intact ? 1 : 0) << c.what;
        }
        EXPECT_EQ(c.faults.drop, c.after.drop) << c.what;
        EXPECT_EQ(c.faults.corrupt, c.after.corrupt) << c.what;
        EXPECT_EQ(c.faults.late, c.after.late) << c.what;
    }
    // 9600 baud 8N1 is 960 bytes a second.
    EXPECT_EQ(WireTimeUs(9600, 960), 1000000);
    // A rate of 0 means no pacing, and must not end in a division by zero.
    EXPECT_EQ(WireTimeUs(0, 960), 0);
}

TEST_F(SimProtocolTest, RepliesOfOneNodeAndAShareOfAllAreLostOrRepeated) {
    CSimControl control(m_net, nullptr);
    // Counts replies that pass the scanner. Each question also moves the network's fault counters
    // on, so the order of the calls below matters.
    auto replies = [&](uint8_t node, int times) {
        int got = 0;
        for (int i = 0; i < times; ++i)
            got += int(Ask(Kind(STATUS_COMMAND, node)).size());
        return got;
    };
    struct Case {
        const char* command;
        int node1;  // status replies of node 1 out of 100
        int node2;  // of node 2
        // Corruption differs from loss: at 25 percent all 200 replies are still sent, but only
        // about 150 pass the check. A mute without a count lasts until it is lifted, while "mute 2
        // 3" loses three replies.
        int intact; // of both, whole after the CRC check
    } cases[] = {
        {"fault mute 2 3", 100, 97, 197},           {"fault mute 2", 100, 0, 100},
        {"fault mute 2 off", 100, 100, 200},        {"fault rate drop 10 5", 90, 90, 180},
        {"fault rate corrupt 25 5", 100, 100, 150}, {"fault repeat on", 200, 200, 400},
    };
    for (const Case& c : cases) {
        // Faults stay set in the network, so without this each case would add to the one before.
        ASSERT_EQ(control.Execute("fault clear"), "ok") << c.command;
        ASSERT_EQ(control.Execute(c.command), "ok") << c.command;
        // The scanner drops what fails the CRC; count what was sent through the raw exchange.
        int sent1 = 0, sent2 = 0, whole = 0;
        for (int i = 0; i < 100; ++i)
            for (uint8_t node : {1, 2})
                for (const SimExchange& exchange :
                     m_net.Receive(BuildPacket(Kind(STATUS_COMMAND, node)).frame))
                    for (const QByteArray& reply : exchange.replies) {
                        (node == 1 ? sent1 : sent2)++;
                        // A scanner per reply keeps a corrupted frame from affecting how the next
                        // one is read.
                        whole += int(CFrameScanner().Feed(reply).size());
                    }
        // A share is near its percentage, not exact.
        EXPECT_NEAR(sent1, c.node1, 8) << c.command;
        EXPECT_NEAR(sent2, c.node2, 8) << c.command;
        // Twice the tolerance of one node, as this counts the replies of both.
        EXPECT_NEAR(whole, c.intact, 16) << c.command;
    }
    // Counting from node 2's next write: a status reply before it still goes.
    ASSERT_EQ(control.Execute("fault clear"), "ok");
    // Two replies are to be lost, starting with the next write. The status before it is answered,
    // the write's reply is the first loss, and of the two status replies after it one is lost and
    // one arrives.
    ASSERT_EQ(control.Execute("fault mute 2 2 write"), "ok");
    EXPECT_EQ(replies(2, 1), 1);
    EXPECT_TRUE(Ask(Write(2, 0x100, QByteArray(4, char(1)))).isEmpty());
    EXPECT_EQ(replies(2, 2), 1);
    EXPECT_EQ(replies(1, 1), 1);
    // The answer to the second write from now goes twice, whichever node it is for; no other.
    ASSERT_EQ(control.Execute("fault clear"), "ok");
    ASSERT_EQ(control.Execute("fault repeat after 2"), "ok");
    const QByteArray ack2 = sim::MakeFrame(0x12, RESP_ACK);
    // This is the first write, to node 1, and the status after it does not count; the second
    // write, to node 2, is therefore the one answered twice.
    EXPECT_EQ(Ask(Write(1, 0x100, QByteArray(4, char(1)))).size(), 1);
    EXPECT_EQ(replies(2, 1), 1);
    EXPECT_EQ(Ask(Write(2, 0x100, QByteArray(4, char(1)))), (QList<QByteArray>{ack2, ack2}));
    EXPECT_EQ(Ask(Write(2, 0x100, QByteArray(4, char(1)))).size(), 1);
    for (const char* bad : {"fault mute 9", "fault mute 2 x", "fault rate drop 101", "fault rate lose 5",
                            "fault repeat after 0", "fault repeat twice"})
        EXPECT_TRUE(control.Execute(bad).startsWith("error: ")) << bad;
}

TEST(SimMemory, BlankFillAndMemoriesKeptBetweenRuns) {
    TempFolder folder;
    const QString kept = folder.File("kept");
    {
        CSimNetwork first(1, "908070");
        first.SetBlankFill(0xEE);
        ASSERT_TRUE(first.AddNode(1, uint8_t(0x70)));
        ASSERT_TRUE(first.AddNode(2, uint8_t(0x70)));
        // Three bytes at the start are not fill, the third being the module type; the count below
        // shows that the rest of the 16K is.
        EXPECT_EQ(first.Node(2)->Memory().left(4), QByteArray::fromHex("205570ee"));
        EXPECT_EQ(first.Node(2)->Memory().count(char(0xEE)), 0x4000 - 3);
        ASSERT_TRUE(first.LoadMemories(kept)); // nothing kept yet: blank
        first.Node(2)->Memory()[0x2000] = char(0x42);
        ASSERT_TRUE(first.SaveMemories(kept));
    }
    CSimNetwork second(1, "908070");
    ASSERT_TRUE(second.AddNode(1, uint8_t(0x70)));
    ASSERT_TRUE(second.AddNode(2, uint8_t(0x70)));
    ASSERT_TRUE(second.AddNode(3, uint8_t(0x60)));
    ASSERT_TRUE(second.LoadMemories(kept));
    EXPECT_EQ(second.Node(2)->Memory()[0x2000], char(0x42));
    // The second network sets no fill of its own, so this EE was read from the file.
    EXPECT_EQ(second.Node(2)->Memory()[5], char(0xEE));
    // A node with no kept memory, or kept memory of another module size, starts blank.
    EXPECT_EQ(second.Node(3)->Memory().count(char(0)), 0x10000 - 3);
    CSimNetwork resized(1, "908070");
    ASSERT_TRUE(resized.AddNode(2, uint8_t(0x60)));
    ASSERT_TRUE(resized.LoadMemories(kept));
    EXPECT_EQ(resized.Node(2)->Memory().size(), 0x10000);
    // The kept file had 42 at this offset; a size that does not match means none of it is used,
    // not even the part that would fit.
    EXPECT_EQ(resized.Node(2)->Memory()[0x2000], char(0));
}
