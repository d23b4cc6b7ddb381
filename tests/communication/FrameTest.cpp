// The wire format of the commands: the frame CRC, node addresses, the frames built for every command
// code and the ones refused, and the set-time data.
#include "communication/Frame.h"
#include "communication/CommCommand.h"

#include <gtest/gtest.h>

namespace {
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Data block of a memory write: three leading bytes, a two-byte count with the high byte first,
// then that many data bytes. A count of 591 is 0x024F, so it goes in as 02 4F; the data bytes wrap
// round after 255.
std::vector<uint8_t> WriteBlock(int count) {
    std::vector<uint8_t> block{0, 0x80, 0x10, uint8_t(count >> 8), uint8_t(count & 0xFF)};
    for (int i = 0; i < count; ++i)
        block.push_back(uint8_t(i));
    return block;
}
} // namespace

TEST(FrameCrc, CheckValueAndEmptyInput) {
    const QByteArray digits("123456789");
    // 0x2189 is the well-known check value of CRC-16/KERMIT over these nine digits.
    EXPECT_EQ(FrameCrc(reinterpret_cast<const uint8_t*>(digits.constData()), 9), 0x2189);
    EXPECT_EQ(FrameCrc(nullptr, 0), 0);

    // Sent high byte first, so a frame carrying that value ends 21 89.
    QByteArray frame = Hex("0000000b") + digits + QByteArray(2, 0);
    // The buffer must already hold LEN and two spare bytes at the end, since LEN tells where the
    // CRC goes: 0x000b is 9 digits plus 2 CRC bytes. The call also fills in the a5 5a header over
    // the zeros. The CRC comes out as that of the digits alone, so header and LEN are not covered
    // by it.
    AppendFrameCrc(reinterpret_cast<uint8_t*>(frame.data()));
    EXPECT_EQ(frame.toHex(' '), "a5 5a 00 0b 31 32 33 34 35 36 37 38 39 21 89");
    EXPECT_TRUE(CheckFrameCrc(reinterpret_cast<const uint8_t*>(frame.constData()) + 4, 11));
    // Offset 8 is the digit 5, well inside the covered bytes, so the unchanged CRC no longer
    // matches.
    frame[8] = '0';
    EXPECT_FALSE(CheckFrameCrc(reinterpret_cast<const uint8_t*>(frame.constData()) + 4, 11));
}

// The name takes its letter from the high four bits and its number from all of the low four. The
// node number follows the low three bits, with 0 read as 8: 0x1F is node 7 but named A15, and 0x80
// is node 8 but named H0.
TEST(NodeAddress, SplitAndName) {
    struct Case {
        uint8_t address, net, node;
        const char* name;
    } cases[] = {
        {0x11, 1, 1, "A1"}, {0x23, 2, 3, "B3"}, {0x1F, 1, 7, "A15"},
        {0x18, 1, 8, "A8"}, {0x80, 8, 8, "H0"}, {0x3F, 3, 7, "C15"},
    };
    for (const Case& c : cases) {
        uint8_t net = 0, node = 0;
        SplitNodeAddress(c.address, net, node);
        EXPECT_EQ(net, c.net) << int(c.address);
        EXPECT_EQ(node, c.node) << int(c.address);
        EXPECT_EQ(NodeName(c.address), c.name);
    }
    EXPECT_EQ(MakeNodeAddress(2, 3), 0x23);
}

TEST(BuildPacket, FramesOfEveryCode) {
    CCommCommand login(LOGIN_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0);
    // A password travels as six bytes in reverse order: 908070 is sent as 070809. A shorter one
    // gets zero bytes in front, and of a longer one the first six characters are used.
    login.strPayload = "908070";
    CCommCommand shortLogin = login;
    shortLogin.strPayload = "1234";
    CCommCommand longLogin = login;
    longLogin.strPayload = "12345678";
    // The 0x99 must not show up in the frame: a memory read sends the five arguments after it.
    CCommCommand readMemory(READ_MEMORY_COMMAND, 2, 3, 0x99, 1, 0xFE, 0x00, 0x02, 0x00, 0);
    CCommCommand poll(POLL_COMMAND, 1, 2, CONTROL_NODE, 0, DOOR_NO_ACTION, DOOR_LOCK_OPEN, 0, 0, 0);
    // The nonzero arguments prove that a log read sends five zero bytes whatever the command
    // holds.
    CCommCommand readLog(READ_LOG_COMMAND, 1, 4, 1, 2, 3, 4, 5, 6, 0);
    CCommCommand ack(ACK_COMMAND, 1, 4, 0, 0, 0, 0, 0, 0, 0);
    CCommCommand write(WRITE_MEMORY_COMMAND, 0x12, std::vector<uint8_t>{1, 0x83, 0x00, 0, 2, 0xAA, 0xBB});

    struct Case {
        const char* what;
        // A reference is enough even for the temporary in the first case: brace initialization of
        // the array extends its life to that of the array, so it can be used again after the loop.
        const CCommCommand& command;
        // LEN counts address, type, data and the two CRC bytes, so it is the number of data bytes
        // plus 4: 4 for the status request, 11 for the write with 7.
        const char* body; // from LEN to the last data byte
    } cases[] = {
        {"status to A1", CCommCommand(STATUS_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0), "00041102"},
        {"login reversed", login, "000a1101303730383039"},
        {"4-character password", shortLogin, "000a1101000034333231"},
        {"only six characters", longLogin, "000a1101363534333231"},
        {"read memory", readMemory,
         "00092303"
         "01fe000200"},
        {"poll", poll,
         "000a1205"
         "010000020000"},
        {"read log", readLog,
         "00091404"
         "0000000000"},
        {"ack", ack, "0004140c"},
        {"write memory", write,
         "000b1207"
         "01830000"
         "02aabb"},
    };
    for (const Case& c : cases) {
        FrameBuild built = BuildPacket(c.command);
        ASSERT_TRUE(built.Ok()) << c.what;
        QByteArray expected = Hex("a55a") + Hex(c.body) + QByteArray(2, 0);
        AppendFrameCrc(reinterpret_cast<uint8_t*>(expected.data()));
        EXPECT_EQ(built.frame.toHex(' '), expected.toHex(' ')) << c.what;
    }
    // The loop takes its CRC from AppendFrameCrc; this frame is spelled out in full so that the
    // CRC bytes are also compared with fixed values.
    EXPECT_EQ(BuildPacket(cases[0].command).frame.toHex(' '), "a5 5a 00 04 11 02 af 5b");
}

TEST(BuildPacket, RefusedFrames) {
    // Count 591 is LEN 600, the largest frame sent; one more is refused.
    FrameBuild largest = BuildPacket(CCommCommand(WRITE_MEMORY_COMMAND, 0x11, WriteBlock(591)));
    ASSERT_TRUE(largest.Ok());
    // 600 bytes counted by LEN, plus the header and LEN itself, 4 bytes.
    EXPECT_EQ(largest.frame.size(), 604);
    EXPECT_EQ(largest.frame.mid(2, 2).toHex(), "0258");

    struct Case {
        const char* what;
        CCommCommand command;
        // CorruptPacket and MissingData share one text, so the code has to be compared as well to
        // tell them apart.
        FrameBuild::Error error;
        const char* text;
    } cases[] = {
        {"LEN 601", CCommCommand(WRITE_MEMORY_COMMAND, 0x11, WriteBlock(592)), FrameBuild::CorruptPacket,
         "Corrupt packet."},
        {"count beyond block", CCommCommand(WRITE_MEMORY_COMMAND, 0x11, {0, 0x80, 0, 0, 9, 1}),
         FrameBuild::MissingData, "Corrupt packet."},
        {"empty write", CCommCommand(WRITE_MEMORY_COMMAND, 0x11, std::vector<uint8_t>{}),
         FrameBuild::MissingData, "Corrupt packet."},
        {"kind outside the table", CCommCommand(9, 1, 1, 0, 0, 0, 0, 0, 0, 0), FrameBuild::UnknownCode, ""},
    };
    for (Case& c : cases) {
        FrameBuild built = BuildPacket(c.command);
        EXPECT_EQ(built.error, c.error) << c.what;
        EXPECT_TRUE(built.frame.isEmpty()) << c.what;
        EXPECT_EQ(built.ErrorText(), c.text) << c.what;
    }
    CCommCommand released(READ_MEMORY_COMMAND, 1, 1, 0, 0, 0x80, 0, 0, 1, 0);
    // Once its data is released, a command that was otherwise complete is refused like an empty
    // write.
    released.ReleaseData();
    EXPECT_EQ(BuildPacket(released).error, FrameBuild::MissingData);
}

TEST(BuildPacket, RecordsSentTypeAndLockOut) {
    BuildPacket(CCommCommand(STATUS_COMMAND, 2, 5, 0, 0, 0, 0, 0, 0, 0));
    // Building a frame is enough to update this global record; nothing is sent here. One load
    // gives type, net and node of the same command.
    SentType sent = g_ucLastSentType.load();
    EXPECT_EQ(sent.type, STATUS_COMMAND);
    EXPECT_EQ(sent.net, 2);
    EXPECT_EQ(sent.node, 5);

    // An acknowledgement leaves the record alone.
    BuildPacket(CCommCommand(ACK_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(g_ucLastSentType.load().type, STATUS_COMMAND);

    BuildPacket(CCommCommand(POLL_COMMAND, 1, 3, CONTROL_NODE, NODE_LOCK_OUT, 0, 0, 0, 0, 0));
    EXPECT_TRUE(g_bNodeLockedOut[3].load());
    EXPECT_EQ(g_ucLastSentType.load().type, POLL_COMMAND);
    BuildPacket(
        CCommCommand(POLL_COMMAND, 1, 3, CONTROL_NODE, NODE_UNLOCK | NODE_SORT_AND_SYNC_TZ, 0, 0, 0, 0, 0));
    // The unlock takes effect although another flag is set in the same byte, and it leaves the
    // global flag cleared for later tests.
    EXPECT_FALSE(g_bNodeLockedOut[3].load());
}

TEST(SetTime, StandardOrLocalTimePlusOffset) {
    const QTimeZone zone("Europe/Berlin");
    // The zone comes from the time zone data of the machine; without it the expected hours below
    // would mean nothing.
    ASSERT_TRUE(zone.isValid());
    // 12:00 UTC on 1 July 2026 is 14:00 summer time, 13:00 standard time.
    const QDateTime now(QDate(2026, 7, 1), QTime(12, 0), QTimeZone::utc());
    struct Case {
        // 0x80 picks standard time, 0x81 local time with summer time; the first byte sent is 0x80
        // for both. The offset is in hours and may change the date: 14:00 plus 11 is 1:00 on 2
        // July.
        uint8_t choice;
        int8_t offset;
        std::array<uint8_t, 6> data;
    } cases[] = {
        {0x80, -2, {0x80, 0, 11, 1, 7, 26}},
        {0x81, -2, {0x80, 0, 12, 1, 7, 26}},
        {0x80, 0, {0x80, 0, 13, 1, 7, 26}},
        {0x81, 11, {0x80, 0, 1, 2, 7, 26}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetTimeData(now, zone, c.choice, c.offset), c.data)
            << int(c.choice) << " " << int(c.offset);

    CCommCommand setTime(SET_TIME_COMMAND, 3, 0, 0, 0, 0, 0, 0, 0, 0);
    setTime.Data()[0] = 0x80;
    // The signed offset is stored as a plain byte, -2 as 0xFE.
    setTime.Data()[1] = uint8_t(-2);
    FrameBuild built = BuildPacket(setTime);
    ASSERT_TRUE(built.Ok());
    // Node 0 of net 3 goes out as address 3f. The comparison stops after the first data byte
    // because the rest depends on the time, which BuildPacket is not given.
    EXPECT_EQ(built.frame.mid(2, 5).toHex(), "000a3f0680");
}
