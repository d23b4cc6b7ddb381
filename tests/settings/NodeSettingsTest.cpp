// A controller's own settings in its header: setters and getters at their bytes, refused values,
// the event-log size against the free pages, and rebuilds without room.
#include "memory_image/TKNodeSettingsMemory.h"
#include "support/ImageHostScope.h"
#include "support/Printers.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempFolder.h"

#include <QFile>
#include <array>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;
using Patch = std::pair<int, Bytes>; // header offset, bytes expected there

Bytes Text(const char* text) {
    return Bytes(text, text + std::strlen(text));
}

// Names and modem strings fill their 24 bytes with blanks, not zeros; resize would also cut a
// longer text.
Bytes Field24(const char* text) {
    Bytes field = Text(text);
    field.resize(24, ' ');
    return field;
}

// Each test works on a newly created controller image. Setters change the header in memory; the
// file's header follows only with SaveHeader, and several tests depend on the two being different.
class NodeSettingsTest : public ::testing::Test {
protected:
    CScopedImageDefaults m_imageHost;
    // Creates the image anew under the same path, so a test can call it again to start over or to
    // get another size: 0x50 leaves 126 pages free, 0x60 leaves 62.
    void Open(uint8_t sizeCode) {
        m_path = m_folder.File("Tarvik7.dat");
        ASSERT_TRUE(m_node.OpenImage(m_path, true, sizeCode, 5, "230"));
    }
    void SetUp() override { Open(0x50); }

    void Poke(int offset, const Bytes& bytes) {
        std::memcpy(&m_node.m_header[offset], bytes.data(), bytes.size());
    }
    Bytes Peek(int offset, int length) const {
        return Bytes(m_node.m_header.begin() + offset, m_node.m_header.begin() + offset + length);
    }
    // Reads through a handle of its own, so it shows what is on disk and not m_header. A read past
    // the end yields fewer bytes and fails the comparison.
    Bytes FileBytes(qint64 offset, int length) const {
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        file.seek(offset);
        QByteArray bytes = file.read(length);
        return Bytes(bytes.begin(), bytes.end());
    }
    // Takes pages for another chain until only `left` are free.
    void LeaveFreePages(int left) {
        // Can only take pages: if the free count is already at or below left, it does nothing.
        // Chain 8 receives them, so the event log's own chain is not lengthened.
        while (m_node.GetFreePageCount() > left)
            ASSERT_TRUE(m_node.AppendPage(8));
    }
    // Hands back the variable after the call, not the setter's success: a refused size 4 also
    // returns 4. The nullptr declines the optional fourth result.
    int SetEventLogSize(int setting, int usedPages = 0) {
        m_node.GetSetEventLogSize(&setting, false, usedPages, nullptr);
        return setting;
    }

    TempFolder m_folder;
    QString m_path;
    CTKNodeSettingsMemory m_node;
};

TEST_F(NodeSettingsTest, SettersWriteTheirBytesAndNothingElse) {
    using Node = CTKNodeSettingsMemory;
    // Expected changes are a list because a value may be stored in more than one place; an empty
    // list means the header must not change at all.
    struct Case {
        const char* name;
        std::function<void(Node&)> set;
        std::vector<Patch> expected;
    } cases[] = {
        {"button offset",
         [](Node& m) {
             int v = 3;
             m.GetSetAccessOutButtonOffset(&v, false);
         },
         {{0x006, {1}}}},
        {"access out format",
         [](Node& m) {
             int v = 0x12;
             m.GetSetAccessOutFormat(&v, false);
         },
         {{0x007, {2}}}},
        {"access out mode",
         [](Node& m) {
             int v = 0x25;
             m.GetSetAccessOutMode(&v, false);
         },
         {{0x009, {5}}}},
        {"facility 65535",
         [](Node& m) {
             // 65535 is the largest code accepted. The low byte is kept at 0x008 in addition to
             // the full code, high byte first, at 0x0F1, and both places have to be written
             // together.
             int v = 65535;
             m.GetSetAccessOutFacilityCode(&v, false);
         },
         {{0x008, {0xFF}}, {0x0F1, {0xFF, 0xFF}}}},
        {"facility 0x1234",
         [](Node& m) {
             int v = 0x1234;
             m.GetSetAccessOutFacilityCode(&v, false);
         },
         {{0x008, {0x34}}, {0x0F1, {0x12, 0x34}}}},
        {"keypad strikes",
         [](Node& m) {
             int v = 0x103;
             m.GetSetKeypadStrikes(&v, false);
         },
         {{0x011, {3}}}},
        {"door ajar",
         [](Node& m) {
             int v = 200;
             m.GetSetDoorAjarTime(&v, false);
         },
         {{0x017, {200}}}},
        {"radio and anti-pass-back share a byte",
         [](Node& m) {
             // Each setter must leave the other's half alone. 0x13 is cut to 3 and goes to the
             // high nibble, 0x1E is cut to 0x0E and goes to the low one, giving 0x3E.
             int apb = 0x13, radio = 0x1E;
             m.GetSetAntiPassBackTime(&apb, false);
             m.GetSetIntegralRadioDirection(&radio, false);
         },
         {{0x01B, {0x3E}}}},
        {"programming password of eight",
         [](Node& m) {
             QString t = "12345678";
             m.GetSetProgrammingPassword(&t, false);
         },
         {{0x160, Text("12345678")}}},
        {"remote password of two",
         [](Node& m) {
             QString t = "ab";
             m.GetSetRemoteAccessPassword(&t, false);
         },
         {{0x168, {0, 0, 0, 0, 0, 0, 'a', 'b'}}}},
        {"rs232 record",
         [](Node& m) {
             uint8_t r[8] = {1, 3, 5, 7, 9, 11, 13, 15};
             m.GetSetRS232Settings(r, false);
         },
         {{0x170, {1, 3, 5, 7, 9, 11, 13, 15}}}},
        {"rs232 device only",
         [](Node& m) {
             // The device is the second byte of the eight-byte record; a 0xEE in the header would
             // reveal that other bytes were written too.
             uint8_t r[8] = {0xEE, 4, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
             m.GetSetRS232Device(r, false);
         },
         {{0x171, {4}}}},
        {"timing mode latch on relay B",
         [](Node& m) {
             // Relay records are eight bytes long from 0x180, so relay B, index 1, starts at
             // 0x188. The mode is one bit of its first byte, here 0x20 for mode 3.
             int v = 3;
             m.GetSetRelayTimingMode(&v, 1, false);
         },
         {{0x188, {0x20}}}},
        {"timing mode 7 sets nothing",
         [](Node& m) {
             int v = 7;
             m.GetSetRelayTimingMode(&v, 1, false);
         },
         {}},
        {"telephone digit keeps the operation",
         [](Node& m) {
             // Byte 1 of a relay holds two fields: 4 stays in the low nibble while the digit 0x13,
             // cut to 3, goes to the high one, so the result is 0x34.
             int op = 4;
             uint16_t digit = 0x13;
             m.GetSetRelayOperation(&op, 0, false);
             m.GetSetRelayTelephoneDigit(&digit, 0, false);
         },
         {{0x181, {0x34}}}},
        {"operation above 15 keeps the telephone digit",
         [](Node& m) {
             // A new image already has 9 as relay A's telephone digit; the extra bit of 0x1F must
             // not run into it, so 0x9F is left.
             int v = 0x1F;
             m.GetSetRelayOperation(&v, 0, false);
         },
         {{0x181, {0x9F}}}},
        {"activation time of relay D",
         [](Node& m) {
             // The time is bytes 2 and 3 of the record, high byte first: relay D starts at 0x198,
             // so it lands at 0x19A.
             uint16_t v = 0x0102;
             m.GetSetRelayActivationTime(&v, 3, false);
         },
         {{0x19A, {0x01, 0x02}}}},
        {"time zones of relay C",
         [](Node& m) {
             // Four zones take a nibble each in bytes 6 and 7. Values 1, 2, 3 and 0x14 pack into
             // 0x12 0x34, the last one cut to 4; index 4 is one past the end and its value 5 must
             // vanish.
             for (int j = 0; j <= 4; ++j) {
                 uint16_t v = uint16_t(j == 3 ? 0x14 : j + 1);
                 m.GetSetRelayTimeZone(&v, 2, j, false);
             }
         },
         {{0x196, {0x12, 0x34}}}},
        {"relay 4 is no relay",
         [](Node& m) {
             int v = 2;
             m.GetSetRelayOperation(&v, 4, false);
         },
         {}},
        {"obstacle transmitter 1",
         [](Node& m) {
             std::array<uint8_t, 32> r;
             r.fill(0x5A);
             m.GetSetObstacleTransmitter(r.data(), 1, false);
         },
         {{0x1C0, Bytes(32, 0x5A)}}},
        {"network address",
         [](Node& m) {
             // The address is kept in two adjacent bytes, and the setter has to update both.
             int v = 9;
             m.GetSetNetworkAddress(&v, false);
         },
         {{0x2E1, {9, 9}}}},
        {"remote device 7 name",
         [](Node& m) {
             QString t = "Gate";
             m.GetSetRemoteDeviceName(&t, 7, false);
         },
         {{0x3D8, Field24("Gate")}}},
        {"controller name cut to 24",
         [](Node& m) {
             // Names are 24 bytes apart from 0x678, and a longer one is cut to fit instead of
             // running into the next.
             QString t = "North Entrance Lobby Door West";
             m.GetSetName(&t, 1, false);
         },
         {{0x690, Text("North Entrance Lobby Doo")}}},
        {"termination string",
         [](Node& m) {
             QString t = "ATZ";
             m.GetSetModemString(&t, 2, false);
         },
         {{0x768, Field24("ATZ")}}},
        {"priority door bit",
         [](Node& m) {
             int v = 1;
             m.GetSetPriorityAccessDoor(&v, 0x04, false);
         },
         {{0x7CE, {0x04}}}},
        {"size code cannot be set",
         [](Node& m) {
             int v = 0x40;
             m.GetMemorySizeCode(&v, false);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_node.OpenImage(m_path, false, 0, 0, nullptr));
        mmStruct expected = m_node.m_header;
        for (const Patch& p : c.expected)
            std::copy(p.second.begin(), p.second.end(), expected.begin() + p.first);
        c.set(m_node);
        EXPECT_EQ(m_node.m_header, expected);
    }
}

TEST_F(NodeSettingsTest, GettersReadWhatTheHeaderHolds) {
    Poke(0x0F1, {0xAB, 0xCD});
    Poke(0x160, {0, 0, 0, 0, 0, 0, 0, 0});
    Poke(0x168, {0, 0, 'x', 'y', 'z', '1', '2', '3'});
    Poke(0x678, Field24("Plaza"));
    Bytes lobby = Field24("Lobby");
    // A zero inside the padding ends the text early; the blank before it must be trimmed as well.
    lobby[6] = 0;
    Poke(0x6D8, lobby);
    Poke(0x01B, {0x4B});
    Poke(0x181, {0x72});
    // 0x0A has bits 0x02 and 0x08 set, so asking for 0x04 gives 0 and asking for 0x08 gives 1, not
    // 8.
    Poke(0x7CE, {0x0A});
    // The two copies of the address differ here to show which one is read: the getter returns 6,
    // the second.
    Poke(0x2E1, {3, 6});

    int value = -1;
    m_node.GetSetAccessOutFacilityCode(&value, true);
    EXPECT_EQ(value, 0xABCD);
    m_node.GetSetIntegralRadioDirection(&value, true);
    EXPECT_EQ(value, 0x0B);
    m_node.GetSetAntiPassBackTime(&value, true);
    EXPECT_EQ(value, 4);
    m_node.GetSetRelayOperation(&value, 0, true);
    EXPECT_EQ(value, 2);
    uint16_t digit = 0;
    m_node.GetSetRelayTelephoneDigit(&digit, 0, true);
    EXPECT_EQ(digit, 7);
    m_node.GetSetNetworkAddress(&value, true);
    EXPECT_EQ(value, 6);
    m_node.GetSetPriorityAccessDoor(&value, 0x04, true);
    EXPECT_EQ(value, 0);
    m_node.GetSetPriorityAccessDoor(&value, 0x08, true);
    EXPECT_EQ(value, 1);
    m_node.GetMemorySizeCode(&value, true);
    EXPECT_EQ(value, 0x50);

    QString text;
    m_node.GetSetProgrammingPassword(&text, true);
    EXPECT_EQ(text, "");
    m_node.GetSetRemoteAccessPassword(&text, true);
    EXPECT_EQ(text, "xyz123");
    m_node.GetSetName(&text, 0, true);
    EXPECT_EQ(text, "Plaza");
    m_node.GetSetName(&text, 4, true);
    EXPECT_EQ(text, "Lobby");
    m_node.GetFirmwareVersion(&text);
    EXPECT_EQ(text, "2.30");
}

// Modes 1, 2 and 3 are the single bits 0x80, 0x40 and 0x20, and no bit means mode 0. The lower
// five bits do not count, so 0x9F is still mode 1. Two or more mode bits at once match no mode,
// and value is still the -1 it had before the call.
TEST_F(NodeSettingsTest, TimingModeGetKnowsOneBitOnly) {
    struct Case {
        uint8_t byte0;
        int expected;
    } cases[] = {{0x00, 0}, {0x1F, 0}, {0x80, 1}, {0x9F, 1}, {0x40, 2}, {0x20, 3}, {0xC0, -1}, {0xE0, -1}};
    for (const Case& c : cases) {
        Poke(0x190, {c.byte0});
        int value = -1;
        m_node.GetSetRelayTimingMode(&value, 2, true);
        EXPECT_EQ(value, c.expected) << int(c.byte0);
    }
}

// Each value is just one past its limit: 65536 after 65535, nine characters after eight. Comparing
// the whole header also covers the facility code's second place, which a half-finished refusal
// could leave changed.
TEST_F(NodeSettingsTest, RefusedValuesLeaveTheHeaderAndSayWhy) {
    using Node = CTKNodeSettingsMemory;
    struct Case {
        std::function<bool(Node&)> set;
        const char* message;
    } cases[] = {
        {[](Node& m) {
             int v = 65536;
             return m.GetSetAccessOutFacilityCode(&v, false);
         },
         "Access Out Facility code must be less than 65536"},
        {[](Node& m) {
             QString t = "123456789";
             return m.GetSetProgrammingPassword(&t, false);
         },
         "Programming Password can only be up to 8 characters long"},
        {[](Node& m) {
             QString t = "abcdefghi";
             return m.GetSetRemoteAccessPassword(&t, false);
         },
         "Remote Access Password can only be up to 8 characters long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const mmStruct before = m_node.m_header;
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        EXPECT_FALSE(c.set(m_node));
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Boxes()[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(boxes.Boxes()[0].type, unsigned(MB_OK | MB_ICONERROR));
        EXPECT_EQ(m_node.m_header, before);
    }
}

// This getter also writes: on meeting the old string it puts the new one into the header, so
// reading can change the image in memory.
TEST_F(NodeSettingsTest, ObsoleteSecondModemStringIsReplacedWhenRead) {
    Poke(0x750, Field24("ATS0=0Q0&W0Z"));
    QString text;
    m_node.GetSetModemString(&text, 1, true);
    EXPECT_EQ(text, "ATS0=0Q0N0&W0Z");
    EXPECT_EQ(Peek(0x750, 24), Field24("ATS0=0Q0N0&W0Z"));
}

// A 6-page log on a fresh 128 KB image: pages 2 to 7 of bank 0, linked both ways, the first
// marked for the controller; 120 pages stay free.
TEST_F(NodeSettingsTest, EventLogSettingOneOnAFreshImage) {
    // 128 KB are 128 pages of 1024 bytes; the two that are not free are pages 0 and 1, so the log
    // starts at page 2.
    ASSERT_EQ(m_node.GetFreePageCount(), 126);
    // Setting the size writes only the setting and the number derived from its page count to the
    // header; the pages are taken in ConfirmChanges.
    EXPECT_EQ(SetEventLogSize(1), 1);
    EXPECT_EQ(Peek(0x018, 3), (Bytes{1, 0x01, 0xF7})); // 6 x 84 - 1 = 503
    EXPECT_EQ(Peek(0x0DC, 4), (Bytes{0, 0, 0, 0})) << "the chain is built when the change is confirmed";

    ScriptedMessageBox boxes;
    boxes.Answer(IDYES);
    EXPECT_EQ(m_node.ConfirmChanges(false), 1);
    EXPECT_EQ(boxes.Texts(),
              QStringList{"The size of the Event Log setting has changed.\nSave the changes?"});
    EXPECT_EQ(boxes.Boxes()[0].type, unsigned(MB_YESNO | MB_ICONQUESTION));

    EXPECT_EQ(m_node.GetFreePageCount(), 120);
    ASSERT_TRUE(m_node.SaveHeader(&m_node.m_file));
    EXPECT_EQ(FileBytes(0x018, 3), (Bytes{1, 0x01, 0xF7}));
    EXPECT_EQ(FileBytes(0x020, 8), (Bytes{0x80, 24, 0, 0, 0x00, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(FileBytes(0x0DC, 4), (Bytes{0x80, 2, 6, 0}));
    for (int page = 2; page <= 7; ++page) {
        SCOPED_TRACE(page);
        // For page 3 the links are 4 forwards and 2 backwards. Page 7 has no forward link and page
        // 2 no backward one; the mark at byte 8 is only on page 2.
        Bytes expected(1024, 0);
        if (page < 7) {
            expected[0] = 0x80;
            expected[1] = uint8_t(page + 1);
        }
        expected[2] = 0x7F;
        expected[5] = uint8_t(page == 2 ? 0 : page - 1);
        expected[8] = page == 2 ? 0xFF : 0;
        EXPECT_EQ(FileBytes(page * 0x400, 1024), expected);
    }
    EXPECT_EQ(FileBytes(8 * 0x400, 16), Bytes(16, 0)) << "the next page is still free";
}

TEST_F(NodeSettingsTest, EventLogSettingFourNeedsSixtyPages) {
    Open(0x60); // 62 free pages
    LeaveFreePages(59);
    // Building the log needs 60 free pages, so with 59 it fails and must not keep any it took.
    EXPECT_FALSE(m_node.AllocateEventLog(4));
    EXPECT_EQ(m_node.GetFreePageCount(), 59);
    EXPECT_EQ(Peek(0x0DC, 4), (Bytes{0, 0, 0, 0}));

    // The size check is looser by one page, as a missing log counts as one: 59 free would pass, so
    // 58 are needed to see the refusal.
    LeaveFreePages(58);
    const mmStruct before = m_node.m_header;
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    EXPECT_EQ(SetEventLogSize(4), 4);
    EXPECT_EQ(boxes.Texts(), QStringList{"Not enough memory to allocate the requested Event Log."});
    EXPECT_EQ(m_node.m_header, before);
}

// Room for a size = free pages - pages promised to other chains + pages of the present log (a
// missing log counts as one).
TEST_F(NodeSettingsTest, SizeCheckWeighsFreeUsedAndPresentPages) {
    // Settings 1, 2 and 3 need 6, 12 and 24 pages. With 6 free and 1 promised there are 6 - 1 + 1
    // = 6, just enough; with 2 promised there are 5. The last case has 30 - 8 + 1 = 23, one short
    // of 24.
    struct Case {
        int freePages;
        int usedPages;
        int setting;
        bool accepted;
    } cases[] = {
        {6, 0, 1, true},   {6, 1, 1, true},  {6, 2, 1, false},  {11, 0, 2, true},
        {10, 0, 2, false}, {23, 0, 3, true}, {30, 8, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.freePages << " free, " << c.usedPages << " used, setting " << c.setting);
        Open(0x60);
        LeaveFreePages(c.freePages);
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        int setting = c.setting;
        EXPECT_EQ(m_node.GetSetEventLogSize(&setting, false, c.usedPages, nullptr), c.accepted);
        EXPECT_EQ(m_node.m_header[0x018], c.accepted ? c.setting : 0);
        EXPECT_EQ(boxes.Count(), c.accepted ? 0 : 1);
    }
}

// The size check counts a missing log as one page, so 59 free pages let setting 4 through; building
// the log then fails. The header must not announce a log that is not there.
TEST_F(NodeSettingsTest, AFailedRebuildLeavesNoLogAnnounced) {
    Open(0x60);
    LeaveFreePages(59);
    EXPECT_EQ(SetEventLogSize(4), 4);
    ScriptedMessageBox boxes;
    boxes.Answer(IDYES);
    boxes.AllowOkBoxes();
    // Failure to build is told by the box and the zeroed size; the result is 1 here too.
    EXPECT_EQ(m_node.ConfirmChanges(true), 1);
    EXPECT_EQ(boxes.Texts(), (QStringList{"The size of the Event Log setting has changed.\nSave the changes?",
                                          "Error creating new Event Log"}));
    EXPECT_EQ(Peek(0x018, 3), (Bytes{0, 0, 0}));
    EXPECT_EQ(Peek(0x0DC, 4), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(m_node.GetFreePageCount(), 59);
}

// When pages were taken between setting the size and confirming it, the old log stays, and so does
// its description in the header.
TEST_F(NodeSettingsTest, ARebuildWithoutRoomKeepsTheOldLog) {
    Open(0x60);
    SetEventLogSize(1);
    {
        ScriptedMessageBox boxes;
        boxes.Answer(IDYES);
        ASSERT_EQ(m_node.ConfirmChanges(false), 1);
    }
    ASSERT_TRUE(m_node.SaveHeader(&m_node.m_file));
    LeaveFreePages(54);
    const Bytes head = Peek(0x0DC, 4);
    EXPECT_EQ(SetEventLogSize(4), 4); // 54 free + 6 in the log
    // This page breaks the sum after the size was accepted: 53 + 6 = 59, one less than setting 4
    // needs.
    ASSERT_TRUE(m_node.AppendPage(8));

    ScriptedMessageBox boxes;
    boxes.Answer(IDYES);
    boxes.AllowOkBoxes();
    m_node.ConfirmChanges(true);
    EXPECT_EQ(boxes.Texts().last(), "Error creating new Event Log");
    EXPECT_EQ(Peek(0x018, 3), (Bytes{1, 0x01, 0xF7}));
    EXPECT_EQ(Peek(0x0DC, 4), head);
    EXPECT_EQ(m_node.GetFreePageCount(), 53);
}

// The saved header names a 12-page log, an unsaved rebuild made it 6 pages; a later rebuild without
// room must describe those 6 pages, not the 12 the controller would write into.
TEST_F(NodeSettingsTest, ARebuildWithoutRoomNamesTheLogThatIsThereNotTheSavedOne) {
    Open(0x60);
    ScriptedMessageBox boxes;
    // One object spans three confirmations, so an answer is queued before each, and only the last
    // text is compared at the end.
    boxes.AllowOkBoxes();
    SetEventLogSize(2);
    boxes.Answer(IDYES);
    ASSERT_EQ(m_node.ConfirmChanges(false), 1);
    ASSERT_TRUE(m_node.SaveHeader(&m_node.m_file));
    SetEventLogSize(1);
    boxes.Answer(IDYES);
    ASSERT_EQ(m_node.ConfirmChanges(false), 1); // not saved
    // Chain 15 is the event log. It now has 6 pages in memory while the saved header still names
    // 12.
    ASSERT_EQ(m_node.GetChainPageCount(15), 6);
    const Bytes head = Peek(0x0DC, 4);

    LeaveFreePages(54);
    EXPECT_EQ(SetEventLogSize(4), 4); // 54 free + 6 in the log
    ASSERT_TRUE(m_node.AppendPage(8));
    boxes.Answer(IDYES);
    m_node.ConfirmChanges(false);
    EXPECT_EQ(boxes.Texts().last(), "Error creating new Event Log");
    EXPECT_EQ(Peek(0x018, 3), (Bytes{1, 0x01, 0xF7})); // 6 x 84 - 1
    EXPECT_EQ(Peek(0x0DC, 4), head);
    EXPECT_EQ(m_node.GetFreePageCount(), 53);
}

TEST_F(NodeSettingsTest, MaxTakesTheFreePagesNotPromisedElsewhere) {
    int smallest = 1000;
    // Setting 5 takes whatever is left: 126 free less 26 promised is 100 pages. The missing log is
    // not counted as a page for this, or it would be 101.
    int setting = 5;
    ASSERT_TRUE(m_node.GetSetEventLogSize(&setting, false, 26, &smallest));
    EXPECT_EQ(Peek(0x018, 3), (Bytes{5, 0x20, 0xCF})); // 100 x 84 - 1 = 8399
    // Here it does count: the 100 pages replace the one assumed for the missing log, so 99 come
    // off the 126 and 27 remain.
    EXPECT_EQ(smallest, 126 - (100 - 1));

    ScriptedMessageBox boxes;
    boxes.Answer(IDYES);
    EXPECT_EQ(m_node.ConfirmChanges(false), 1);
    EXPECT_EQ(m_node.GetChainPageCount(15), 100);
    EXPECT_EQ(m_node.GetFreePageCount(), 26);
}

TEST_F(NodeSettingsTest, MaxWithNothingFreeIsRefused) {
    struct Case {
        int freePages;
        int usedPages;
    } cases[] = {{0, 0}, {5, 5}, {5, 9}};
    // Free less promised is 0, 0 and -4; none of them may turn into an empty or negative log size.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freePages);
        Open(0x60);
        LeaveFreePages(c.freePages);
        const mmStruct before = m_node.m_header;
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        int setting = 5;
        EXPECT_FALSE(m_node.GetSetEventLogSize(&setting, false, c.usedPages, nullptr));
        EXPECT_EQ(boxes.Texts(), QStringList{"Not enough memory to allocate the requested Event Log."});
        EXPECT_EQ(m_node.m_header, before);
    }
}

TEST_F(NodeSettingsTest, SettingZeroGivesThePagesBack) {
    SetEventLogSize(3);
    {
        ScriptedMessageBox boxes;
        boxes.Answer(IDYES);
        m_node.ConfirmChanges(false);
    }
    ASSERT_EQ(m_node.GetFreePageCount(), 102);
    ASSERT_TRUE(m_node.SaveHeader(&m_node.m_file));
    EXPECT_EQ(SetEventLogSize(0), 0);
    EXPECT_EQ(Peek(0x018, 3), (Bytes{0, 0, 0}));
    ScriptedMessageBox boxes;
    boxes.Answer(IDYES);
    m_node.ConfirmChanges(false);
    EXPECT_EQ(m_node.GetFreePageCount(), 126);
    EXPECT_EQ(Peek(0x0DC, 4), (Bytes{0, 0, 0, 0}));
    // 0x800 is page 2, the first page of the old log. No SaveHeader comes after the confirmation,
    // so the start of the page is cleared in the file by the confirmation itself.
    EXPECT_EQ(FileBytes(0x800, 16), Bytes(16, 0));
}

// The form may confirm again before the header is saved: the log built the first time is the one
// to replace, not the one the file's header still names.
TEST_F(NodeSettingsTest, ConfirmingTwiceBeforeSavingBuildsOneLog) {
    SetEventLogSize(1);
    ScriptedMessageBox boxes;
    boxes.Answer(IDYES);
    // Two answers are needed because the file still has the old size, so the second call finds the
    // change again.
    boxes.Answer(IDYES);
    EXPECT_EQ(m_node.ConfirmChanges(true), 1);
    EXPECT_EQ(m_node.ConfirmChanges(false), 1);
    EXPECT_EQ(m_node.GetChainPageCount(15), 6);
    // 120 and not 114: the second build released the first log's six pages, and the new chain
    // begins at page 2 again.
    EXPECT_EQ(m_node.GetFreePageCount(), 120);
    EXPECT_EQ(Peek(0x0DC, 4), (Bytes{0x80, 2, 6, 0}));
}

// Pages are taken only after a Yes, so a No just has to restore the three size bytes, and all 126
// pages remain free.
TEST_F(NodeSettingsTest, AnsweringNoPutsTheOldSizeBack) {
    SetEventLogSize(2);
    ScriptedMessageBox boxes;
    boxes.Answer(IDNO);
    EXPECT_EQ(m_node.ConfirmChanges(true), 0);
    EXPECT_EQ(Peek(0x018, 3), (Bytes{0, 0, 0}));
    EXPECT_EQ(m_node.GetFreePageCount(), 126);
}

// One change in every group; the answers alternate. Each group is asked in the stated order, and No
// puts back exactly that group's saved bytes.
TEST_F(NodeSettingsTest, EveryGroupIsAskedInOrderAndNoRestoresIt) {
    const mmStruct saved = m_node.m_header;
    struct Group {
        int offset;
        Bytes changed;
        const char* question;
        int answer;
    } groups[] = {
        {0x018, {2, 0x03, 0xEF}, "The size of the Event Log setting has changed.\nSave the changes?", IDNO},
        {0x006, {1}, "The access out button offset setting has changed.\nSave the changes?", IDYES},
        {0x0F2, {0x07}, "The access out facility code has changed.\nSave the changes?", IDNO},
        {0x007, {2}, "The access out format has changed.\nSave the changes?", IDYES},
        {0x009, {1}, "The access out mode has changed.\nSave the changes?", IDNO},
        {0x011, {4}, "The Keypad Strikes and Out has changed.\nSave the changes?", IDYES},
        {0x45F, {0x11}, "The local button schedule settings have changed.\nSave the changes?", IDNO},
        {0x017, {30}, "The door ajar time has changed.\nSave the changes?", IDYES},
        {0x01B, {0x21}, "The integral radio direction setting has changed.\nSave the changes?", IDNO},
        {-1, {}, "The anti-pass back time has changed.\nSave the changes?", IDYES},
        {0x167, {'1'}, "The programming password for this TK/II has changed.\nSave the changes?", IDNO},
        {0x168, {'9'}, "The remote access password for this TK/II has changed.\nSave the changes?", IDYES},
        {0x171, {4}, "The type of device assigned to the RS232 port has changed.\nSave the changes?", IDNO},
        {0x184, {1}, "The relay settings have changed.\nSave the changes?", IDNO}, // relay A: bytes 4-5 count
        {0x19F, {7}, "The relay settings have changed.\nSave the changes?", IDYES}, // relay D
        {0x1DF, {'x'}, "The Obstacle transmitter setting has changed.\nSave the changes?", IDNO},
        {0x3EF, {'y'}, "The remote device settings have changed.\nSave changes?", IDYES},
        {0x47F, {0x0F}, "The Door Schedules have changed\nSave changes?", IDNO},
        {0x678, {'I'}, "The name for the installation has changed.\nSave the changes?", IDYES},
        {0x6A7, {'C'}, "The name for this TK/II has changed.\nSave the changes?", IDNO},
        {0x6D8, {'A'}, "The name for channel A has changed.\nSave the changes?", IDYES},
        {0x707, {'B'}, "The name for channel B has changed.\nSave the changes?", IDNO},
        {0x708, {'c'}, "The name for channel C has changed.\nSave the changes?", IDYES},
        {0x737, {'D'}, "The name for channel D has changed.\nSave the changes?", IDNO},
        {0x738, {'1'}, "Modem init string 1 has changed.\nSave the changes?", IDYES},
        {0x767, {'2'}, "Modem init string 2 has changed.\nSave the changes?", IDNO},
        {0x768, {'3'}, "Modem termination string has changed.\nSave the changes?", IDYES},
        {0x7CE, {0x02}, "The door assignment to the Priority Access has changed.\nSave the changes?", IDNO},
    };
    // Not compared: the rest of the RS-232 record, the own record, the firmware version.
    Poke(0x170, {9});
    Poke(0x2E2, {7});
    Poke(0x00E, {'3'});

    ScriptedMessageBox boxes;
    QStringList questions;
    // The row with offset -1 changes nothing itself: the byte 0x21 at 0x01B, poked one row
    // earlier, alters both the radio direction and the anti-pass-back time, and each has its own
    // question and answer.
    for (const Group& g : groups) {
        if (g.offset >= 0)
            Poke(g.offset, g.changed);
        boxes.Answer(g.answer);
        questions << QString::fromLatin1(g.question);
    }
    EXPECT_EQ(m_node.ConfirmChanges(true), 1);
    EXPECT_EQ(boxes.Texts(), questions);

    mmStruct expected = saved;
    for (const Group& g : groups) {
        if (g.offset >= 0 && g.answer == IDYES)
            std::copy(g.changed.begin(), g.changed.end(), expected.begin() + g.offset);
    }
    expected[0x01B] = 0x20; // radio direction (low nibble) back, anti-pass-back (high nibble) kept
    // Answering No for the device restores only 0x171, so the first byte of the record keeps its
    // new value.
    expected[0x170] = 9;
    expected[0x2E2] = 7;
    expected[0x00E] = '3';
    EXPECT_EQ(m_node.m_header, expected);
    EXPECT_EQ(m_node.GetFreePageCount(), 126);
}

// Relays are asked about in order, and the first Yes ends the questions, keeping the remaining
// ones as they are. Here A is put back, B is kept with its time of 9, and C keeps 0x33 without a
// question, so two answers are enough.
TEST_F(NodeSettingsTest, RelaysAreAskedUntilOneIsKept) {
    Poke(0x180, {0x80});
    Poke(0x18A, {0x00, 0x09});
    Poke(0x196, {0x33});
    ScriptedMessageBox boxes;
    boxes.Answer(IDNO);
    boxes.Answer(IDYES);
    EXPECT_EQ(m_node.ConfirmChanges(true), 1);
    EXPECT_EQ(boxes.Count(), 2);
    EXPECT_EQ(Peek(0x180, 8), (Bytes{0, 0x90, 0, 2, 0, 0, 0, 0}));
    EXPECT_EQ(Peek(0x188, 8), (Bytes{0, 0x50, 0, 9, 0, 0, 0, 0}));
    EXPECT_EQ(Peek(0x190, 8), (Bytes{0, 0, 0, 2, 0, 0, 0x33, 0})) << "not asked once relay B was kept";
}

TEST_F(NodeSettingsTest, WithoutAskingOnlyTheEventLogSizeIsAsked) {
    {
        ScriptedMessageBox none;
        EXPECT_EQ(m_node.ConfirmChanges(false), 0);
        EXPECT_EQ(m_node.ConfirmChanges(true), 0);
    }
    Poke(0x011, {9});
    Poke(0x188, {0x40});
    {
        ScriptedMessageBox none;
        EXPECT_EQ(m_node.ConfirmChanges(false), 1);
    }
    // Changing the log size is asked about even with false: a Yes takes pages at once, not only
    // header bytes. The other two changes are still pending and stay in place without a question.
    SetEventLogSize(1);
    ScriptedMessageBox boxes;
    boxes.Answer(IDYES);
    EXPECT_EQ(m_node.ConfirmChanges(false), 1);
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(m_node.m_header[0x011], 9);
    EXPECT_EQ(m_node.m_header[0x188], 0x40);
    EXPECT_EQ(m_node.GetChainPageCount(15), 6);
}
} // namespace
