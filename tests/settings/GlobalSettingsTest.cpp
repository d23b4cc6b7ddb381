// The installation-wide settings in the header: setters and getters at their bytes, refused values,
// the questions asked for each group, and copying the settings into a controller.
#include "memory_image/TKGlobalSettingsMemory.h"
#include "memory_image/TKPageFile.h"
#include "support/ImageHostScope.h"
#include "support/Printers.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempFolder.h"

#include <QFile>
#include <array>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

// A header-only settings file as the installation template holds it.
class GlobalSettingsTest : public ::testing::Test {
protected:
    // Declared first so that it is built before the folder and the settings object and destroyed
    // after both of them.
    CScopedImageDefaults m_imageHost;
    void SetUp() override {
        m_path = m_folder.File("GlobalSettings.dat");
        ASSERT_TRUE(WriteDefaultGlobalSettings(m_path));
        ASSERT_TRUE(m_settings.OpenImage(m_path, false, 0, 0, nullptr));
    }

    // Writes bytes straight into the header, as a form's setter would leave them.
    void Poke(int offset, const Bytes& bytes) {
        // Nothing is checked here, so offset plus length must stay inside the header. The file
        // keeps its old bytes until SaveHeader.
        std::memcpy(&m_settings.m_header[offset], bytes.data(), bytes.size());
    }
    Bytes Peek(const mmStruct& header, int offset, int length) const {
        return Bytes(header.begin() + offset, header.begin() + offset + length);
    }
    Bytes Peek(int offset, int length) const { return Peek(m_settings.m_header, offset, length); }

    TempFolder m_folder;
    QString m_path;
    CTKGlobalSettingsMemory m_settings;
};

// Each case compares the entire header with a copy that has only the expected bytes patched in, so
// a setter that also touches a neighbouring field fails even when its own bytes are right.
TEST_F(GlobalSettingsTest, SettersWriteTheirBytesAndNothingElse) {
    struct Case {
        const char* name;
        std::function<void(CTKGlobalSettingsMemory&)> set;
        int offset;
        Bytes expected;
    } cases[] = {
        {"transmitter facility",
         [](auto& m) {
             // The value exceeds a byte: 0x1A7 must arrive as its low byte 0xA7, without spilling
             // into the site code at 0x00B.
             int v = 0x1A7;
             m.GetSetTransmitterFacilityCode(&v, false);
         },
         0x00A,
         {0xA7}},
        {"site code",
         [](auto& m) {
             int v = 0x1234;
             m.GetSetSiteCode(&v, false);
         },
         0x00B,
         {0x12, 0x34}},
        {"card facility 1",
         [](auto& m) {
             int v = 11;
             m.GetSetCardFacilityCode(&v, 1, false);
         },
         0x01C,
         {11}},
        {"card facility 4",
         [](auto& m) {
             // Card facility codes count from 1, one byte each from 0x01C, so code 4 lands at
             // 0x01C + 3 = 0x01F.
             int v = 44;
             m.GetSetCardFacilityCode(&v, 4, false);
         },
         0x01F,
         {44}},
        {"card facility 5 is no field",
         [](auto& m) {
             // Number 5 would fall on 0x020, just behind the four codes, so the setter has to
             // ignore it. The empty byte list makes the expected header equal to the untouched
             // one.
             int v = 55;
             m.GetSetCardFacilityCode(&v, 5, false);
         },
         0,
         {}},
        {"talk time",
         [](auto& m) {
             int v = 90;
             m.GetSetTalkTime(&v, false);
         },
         0x0EA,
         {90}},
        {"code length",
         [](auto& m) {
             int v = 2;
             m.GetSetDirectoryCodeLength(&v, false);
         },
         0x0EE,
         {2}},
        {"pbx digit",
         [](auto& m) {
             int v = 10;
             m.GetSetPbxDialingDigit(&v, false);
         },
         0x0EF,
         {10}},
        {"post key",
         [](auto& m) {
             int v = 4;
             m.GetSetPostKey(&v, false);
         },
         0x0F0,
         {4}},
        {"brightness",
         [](auto& m) {
             int v = 3;
             m.GetSetDisplayBrightness(&v, false);
         },
         0x0F3,
         {3}},
        {"downlight",
         [](auto& m) {
             // Two 16-bit values lie side by side, on before off and high byte first: 450 is
             // 0x01C2 and 1320 is 0x0528.
             uint16_t on = 450, off = 1320;
             m.GetSetDownlightTime(&on, &off, false);
         },
         0x140,
         {0x01, 0xC2, 0x05, 0x28}},
        {"door schedule keeps 4 bits",
         [](auto& m) {
             // The schedules take a byte each from 0x470, so index 15 is 0x47F. Only the low four
             // bits survive: 0x1F becomes 0x0F.
             uint8_t v = 0x1F;
             m.GetSetDoorSchedule(&v, 15, false);
         },
         0x47F,
         {0x0F}},
        {"holiday 23",
         [](auto& m) {
             uint8_t r[2] = {7, 4};
             m.GetSetHoliday(r, 23, false);
         },
         0x488 + 46,
         {7, 4}},
        {"expiring holiday 1",
         [](auto& m) {
             uint8_t r[3] = {12, 25, 9};
             m.GetSetExpiringHoliday(r, 1, false);
         },
         0x783,
         {12, 25, 9}},
        {"brightfob 7",
         [](auto& m) {
             // Records are 32 bytes long from 0x1E0: index 7 starts at 0x1E0 + 7 x 32 = 0x2C0 and
             // ends at 0x2DF. The array is uninitialised until fill sets it.
             std::array<uint8_t, 32> r;
             r.fill(0xA5);
             m.GetSetBrightfobTransmitter(r.data(), 7, false);
         },
         0x2C0, Bytes(32, 0xA5)},
        {"priority password of two",
         [](auto& m) {
             // A short password is right-aligned in its six bytes, and the front is filled with
             // zero bytes, not with the character '0'.
             QString t = "42";
             m.GetSetPriorityAccessPassword(&t, false);
         },
         0x7C8,
         {0, 0, 0, 0, '4', '2'}},
        {"priority password of six",
         [](auto& m) {
             QString t = "135790";
             m.GetSetPriorityAccessPassword(&t, false);
         },
         0x7C8,
         {'1', '3', '5', '7', '9', '0'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reopening drops what the previous case left in memory, so each case starts from the
        // default header.
        ASSERT_TRUE(m_settings.OpenImage(m_path, false, 0, 0, nullptr));
        mmStruct expected = m_settings.m_header;
        std::copy(c.expected.begin(), c.expected.end(), expected.begin() + c.offset);
        c.set(m_settings);
        EXPECT_EQ(m_settings.m_header, expected);
    }
}

TEST_F(GlobalSettingsTest, GettersReadWhatTheHeaderHolds) {
    // One run of four bytes feeds three getters: 0xFE is the transmitter facility, 0xABCD the site
    // code, and 0xC0 has both bit 7 and the directory start bit 6 set. The last getter must return
    // 1, not 0x40 or 0xC0.
    Poke(0x00A, {0xFE, 0xAB, 0xCD, 0xC0});
    Poke(0x01C, {1, 2, 3, 0xF4});
    Poke(0x140, {0x02, 0x58, 0x04, 0xB0});
    Poke(0x7C8, {0, 0, 0, 'a', 'b', 'c'});
    int value = -1;
    m_settings.GetSetTransmitterFacilityCode(&value, true);
    EXPECT_EQ(value, 0xFE);
    m_settings.GetSetSiteCode(&value, true);
    EXPECT_EQ(value, 0xABCD);
    m_settings.GetSetDirectoryStartsMiddle(&value, true);
    EXPECT_EQ(value, 1);
    m_settings.GetSetCardFacilityCode(&value, 4, true);
    EXPECT_EQ(value, 0xF4);
    uint16_t on = 0, off = 0;
    m_settings.GetSetDownlightTime(&on, &off, true);
    EXPECT_EQ(on, 600);
    EXPECT_EQ(off, 1200);
    QString password;
    m_settings.GetSetPriorityAccessPassword(&password, true);
    EXPECT_EQ(password, "abc");
}

// The result is bit 7 of the old byte plus 0x40 for a non-zero value. From 0xBF with value 1 that
// is 0x80 + 0x40 = 0xC0, from 0xFF with value 0 it is 0x80, and a value of 7 counts the same as 1.
TEST_F(GlobalSettingsTest, DirectoryStartBitKeepsBitSevenAndClearsTheRest) {
    struct Case {
        uint8_t before;
        int value;
        uint8_t after;
    } cases[] = {{0x00, 1, 0x40}, {0xBF, 1, 0xC0}, {0xFF, 0, 0x80}, {0x3F, 0, 0x00}, {0x00, 7, 0x40}};
    for (const Case& c : cases) {
        Poke(0x00D, {c.before});
        int value = c.value;
        m_settings.GetSetDirectoryStartsMiddle(&value, false);
        EXPECT_EQ(m_settings.m_header[0x00D], c.after) << int(c.before) << " " << c.value;
    }
}

TEST_F(GlobalSettingsTest, PriorityPasswordOfSevenIsRefusedAndKeepsTheOldOne) {
    Poke(0x7C8, {0, 0, '1', '2', '3', '4'});
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    QString password = "1234567";
    EXPECT_FALSE(m_settings.GetSetPriorityAccessPassword(&password, false));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Boxes()[0].text, "Priority Access password can only be up to 6 characters long.");
    EXPECT_EQ(boxes.Boxes()[0].type, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(Peek(0x7C8, 6), (Bytes{0, 0, '1', '2', '3', '4'}));
    m_settings.GetSetPriorityAccessPassword(&password, true);
    EXPECT_EQ(password, "1234");
}

// A zero month or a zero day marks an unused entry and gives empty text. Month 13 with day 1 keeps
// the day but has an empty month name, hence ", 1".
TEST_F(GlobalSettingsTest, HolidayTexts) {
    struct Case {
        Bytes entry; // month, day
        const char* text;
    } cases[] = {
        {{7, 4}, "July, 4"}, {{1, 31}, "January, 31"}, {{12, 0}, ""},
        {{0, 5}, ""},        {{13, 1}, ", 1"}, // a damaged month names nothing rather than reading past the
                                               // list
    };
    for (const Case& c : cases) {
        Poke(0x488 + 2 * 5, c.entry);
        EXPECT_EQ(m_settings.FormatHoliday(5), QString::fromLatin1(c.text)) << c.text;
    }
}

// The year is 1990 plus the code: 9 gives 1999, 10 gives 2000 and 99 gives 2089. A zero in any of
// the three bytes means no entry and gives empty text, whereas a full entry that is no calendar
// date gives the text asking for deletion. Code 34 is 2024, a leap year, so February 29 is valid;
// code 33 is 2023, so it is not.
TEST_F(GlobalSettingsTest, ExpiringHolidayYearCodesAndTexts) {
    struct Case {
        Bytes entry; // month, day, year code
        const char* text;
    } cases[] = {
        {{12, 25, 9}, "Saturday, December, 25, 1999"},
        {{12, 25, 10}, "Monday, December, 25, 2000"},
        {{12, 25, 99}, "Sunday, December, 25, 2089"},
        {{1, 1, 0}, ""},
        {{0, 1, 20}, ""},
        {{1, 0, 20}, ""},
        {{2, 29, 34}, "Thursday, February, 29, 2024"},
        {{2, 29, 33}, "Invalid - Please Delete"},
        {{2, 30, 12}, "Invalid - Please Delete"},
        {{13, 1, 12}, "Invalid - Please Delete"},
    };
    for (const Case& c : cases) {
        Poke(0x780 + 3 * 23, c.entry);
        EXPECT_EQ(m_settings.FormatExpiringHoliday(23), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST_F(GlobalSettingsTest, WithoutAskingAChangeIsReportedAndKept) {
    {
        ScriptedMessageBox none;
        EXPECT_EQ(m_settings.ConfirmChanges(false), 0);
        EXPECT_EQ(m_settings.ConfirmChanges(true), 0);
    }
    int talkTime = 33;
    m_settings.GetSetTalkTime(&talkTime, false);
    ScriptedMessageBox boxes;
    // With false no box is shown: the change stays in the header and only the result 1 tells the
    // caller about it.
    EXPECT_EQ(m_settings.ConfirmChanges(false), 1);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(m_settings.m_header[0x0EA], 33);
}

// One change in every group; the answers alternate. Each group is asked once, in the stated order,
// and No puts back exactly that group's saved bytes.
TEST_F(GlobalSettingsTest, EveryGroupIsAskedInOrderAndNoRestoresIt) {
    const mmStruct saved = m_settings.m_header;
    struct Group {
        int offset;
        Bytes changed;
        const char* question;
        int answer;
    } groups[] = {
        {0x00A, {0x11}, "The transmitter facility code has changed.\nSave the changes?", IDYES},
        {0x00B, {0x01, 0x02}, "The system site code has changed.\nSave the changes?", IDNO},
        {0x00D, {0x40}, "The system setup has changed.\nSave the changes?", IDYES},
        {0x01E, {0x33}, "The card reader facility code settings has changed.\nSave the changes?", IDNO},
        {0x0EE, {0x01}, "The directory code length has changed.\nSave the changes?", IDYES},
        {0x0EF, {0x05}, "The pbx dialing digit has changed.\nSave the changes?", IDNO},
        {0x0EA, {0x1E}, "The Talk Time has changed.\nSave the changes?", IDYES},
        {0x0F0, {0x02}, "The post key setting has changed.\nSave the changes?", IDNO},
        {0x0F3, {0x03}, "The Veltor Access display brightness has changed.\nSave the changes?", IDYES},
        {0x15F, {0x01}, "The Downlight On/Off time has changed.\nSave the changes?", IDNO},
        {0x2DF, {0x44}, "The Brightfob setting has changed.\nSave the changes?", IDYES},
        // Group 3's door schedule and group 9's buttons: the groups question first, then the
        // button schedule again because its bytes were kept.
        {0x408, {0x05}, "The validation group settings have changed.\nSave the changes?", IDYES},
        {0x436, {0x99}, "The global button schedule settings has changed.\nSave the changes?", IDNO},
        {0x4B7, {0x1F}, "The holiday settings has changed.\nSave the changes?", IDYES},
        {0x5F7, {0x01}, "The timer zone settings has changed.\nSave the changes?", IDNO},
        {0x7C7, {0x22}, "The Expiring Holiday settings have changed.\nSave the changes?", IDYES},
        {0x7CD, {'9'}, "The Priority Access password has changed.\nSave the changes?", IDNO},
    };
    ScriptedMessageBox boxes;
    QStringList questions;
    for (const Group& g : groups) {
        Poke(g.offset, g.changed);
        boxes.Answer(g.answer);
        questions << QString::fromLatin1(g.question);
    }
    Poke(0x012, {9, 9, 9, 9}); // default buttons go back with the button schedule

    EXPECT_EQ(m_settings.ConfirmChanges(true), 1);
    EXPECT_EQ(boxes.Texts(), questions);
    for (const auto& box : boxes.Boxes())
        EXPECT_EQ(box.type, unsigned(MB_YESNO | MB_ICONQUESTION));

    mmStruct expected = saved;
    for (const Group& g : groups) {
        if (g.answer == IDYES)
            std::copy(g.changed.begin(), g.changed.end(), expected.begin() + g.offset);
    }
    EXPECT_EQ(m_settings.m_header, expected);
}

// Bytes 6 and 7 of a validation group hold its button schedule, and both questions look at them. A
// No to the first question restores the whole group, so nothing is left for the button schedule
// question; only one answer is scripted.
TEST_F(GlobalSettingsTest, AButtonScheduleRestoredWithItsGroupsIsNotAskedAgain) {
    Poke(0x3F6, {0x45, 0x61});
    ScriptedMessageBox boxes;
    boxes.Answer(IDNO);
    EXPECT_EQ(m_settings.ConfirmChanges(true), 0);
    EXPECT_EQ(boxes.Texts(), QStringList{"The validation group settings have changed.\nSave the changes?"});
    EXPECT_EQ(Peek(0x3F6, 2), (Bytes{0x23, 0x78}));
}

// 4660 is 0x1234. The No puts only the site code back to 0, while the later Yes keeps the talk
// time, which alone makes the result 1.
TEST_F(GlobalSettingsTest, SiteCodeAndTalkTimeAnsweredNoAndYes) {
    int siteCode = 4660, talkTime = 45;
    m_settings.GetSetSiteCode(&siteCode, false);
    m_settings.GetSetTalkTime(&talkTime, false);
    ScriptedMessageBox boxes;
    boxes.Answer(IDNO);
    boxes.Answer(IDYES);
    EXPECT_EQ(m_settings.ConfirmChanges(true), 1);
    EXPECT_EQ(boxes.Texts(), (QStringList{"The system site code has changed.\nSave the changes?",
                                          "The Talk Time has changed.\nSave the changes?"}));
    EXPECT_EQ(Peek(0x00B, 2), (Bytes{0, 0}));
    EXPECT_EQ(m_settings.m_header[0x0EA], 45);
}

// The installation's settings are the source, saved to disk with recognisable bytes, and a
// controller image is the target, filled in memory with different ones. Expected builds the header
// that CopyGlobalSettings should leave in the target.
class CopyGlobalSettingsTest : public GlobalSettingsTest {
protected:
    void SetUp() override {
        GlobalSettingsTest::SetUp();
        // Every installation-wide field gets a value of its own, and so do bytes that are not
        // installation-wide (these must not travel).
        for (int offset = 0x006; offset < 0x7F8; ++offset) {
            // The value depends on the offset, so a field copied from or to a neighbouring place
            // shows up: 0x00A holds 10 x 7 + 3 = 73 and 0x00B holds 80. The pattern wraps at a
            // byte and repeats every 256 offsets.
            if (offset < 0x020 || offset >= 0x0E0) // the allocator's tables stay as they are
                m_settings.m_header[offset] = uint8_t(offset * 7 + 3);
        }
        // This has to follow the loop, which fills the same two bytes. Their four nibbles 4, 5, 6
        // and 1 become the controller's default buttons.
        Poke(0x3F6, {0x45, 0x61}); // validation group 0's button schedule
        // CopyGlobalSettings is given the path and not this object, so unsaved bytes would never
        // reach it.
        ASSERT_TRUE(m_settings.SaveHeader());

        m_imagePath = m_folder.File("Tarvik1.dat");
        ASSERT_TRUE(m_image.OpenImage(m_imagePath, true, 0x50, 3, "230"));
        for (int g = 0; g < 16; ++g)
            PokeImage(m_image, 0x3F0 + 8 * g,
                      {0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, uint8_t(0x10 + g), uint8_t(0x20 + g)});
        PokeImage(m_image, 0x470, Bytes(16, 0x0C));
        PokeImage(m_image, 0x012, {1, 1, 1, 1});
    }
    static void PokeImage(CTKMemory& image, int offset, const Bytes& bytes) {
        std::memcpy(&image.m_header[offset], bytes.data(), bytes.size());
    }

    // What the controller image must hold after the copy.
    mmStruct Expected(const mmStruct& before, bool keepOwnButtons, const QByteArray& name) const {
        const mmStruct& global = m_settings.m_header;
        mmStruct expected = before;
        auto copy = [&](int first, int last) {
            std::copy(global.begin() + first, global.begin() + last + 1, expected.begin() + first);
        };
        copy(0x00A, 0x00D);
        copy(0x01C, 0x01F);
        copy(0x0EA, 0x0EA);
        copy(0x0EE, 0x0F0);
        copy(0x0F3, 0x0F3);
        copy(0x140, 0x15F);
        copy(0x1E0, 0x2DF);
        copy(0x488, 0x5F7);
        copy(0x780, 0x7CD);
        // The default buttons are derived from group 0's schedule bytes 0x45 and 0x61, one nibble
        // per channel, and not copied from 0x012 in the settings file, which holds pattern bytes.
        // They are set whatever the flag says.
        expected[0x012] = 0x4;
        expected[0x013] = 0x5;
        expected[0x014] = 0x6;
        expected[0x015] = 0x1;
        // Six bytes per group are copied when the controller keeps its own buttons, all eight
        // otherwise.
        for (int g = 0; g < 16; ++g)
            copy(0x3F0 + 8 * g, 0x3F0 + 8 * g + (keepOwnButtons ? 5 : 7));
        std::copy(name.begin(), name.end(), expected.begin() + 0x678);
        return expected;
    }

    QString m_imagePath;
    CTKPageFile m_image;
};

TEST_F(CopyGlobalSettingsTest, TheControllersOwnFlagDecidesWhoseButtonScheduleStays) {
    for (bool keepOwn : {false, true}) {
        SCOPED_TRACE(keepOwn);
        ASSERT_TRUE(m_image.OpenImage(m_imagePath, false, 0, 0, nullptr));
        // Reopening the image discarded the bytes set in SetUp, so the controller's own schedules
        // are put in again.
        for (int g = 0; g < 16; ++g)
            PokeImage(m_image, 0x3F0 + 8 * g + 6, {uint8_t(0x10 + g), uint8_t(0x20 + g)});
        const mmStruct before = m_image.m_header;
        // The name is longer than its 24 bytes and is cut there: the blank after Apartments is the
        // 24th character.
        ASSERT_TRUE(CopyGlobalSettings(m_image, m_path, keepOwn, "Harbour View Apartments North Wing"));
        EXPECT_EQ(m_image.m_header, Expected(before, keepOwn, "Harbour View Apartments "));
    }
}

TEST_F(CopyGlobalSettingsTest, AShortNameIsBlankPaddedAndAMissingFileCopiesNothing) {
    mmStruct before = m_image.m_header;
    ASSERT_TRUE(CopyGlobalSettings(m_image, m_path, false, "Mill"));
    const QByteArray padded("Mill                    ");
    EXPECT_EQ(Peek(m_image.m_header, 0x678, 24), Bytes(padded.begin(), padded.end()));
    before = m_image.m_header;
    // Without a source file the name must not be written either, although it is passed separately.
    EXPECT_FALSE(CopyGlobalSettings(m_image, m_folder.File("Missing.dat"), false, "Other"));
    EXPECT_EQ(m_image.m_header, before);
}

TEST_F(GlobalSettingsTest, DefaultButtonsComeFromValidationGroupOne) {
    // 0x3FE starts bytes 6 and 7 of group 1, whose record begins at 0x3F0 + 8. Channels 1 to 4
    // read the nibbles 9, 5, 2 and 0xC in turn; channels 0 and 5 are outside that range and give
    // 0.
    Poke(0x3FE, {0x95, 0x2C});
    const int expected[] = {0, 9, 5, 2, 0xC, 0};
    for (int channel = 0; channel <= 5; ++channel)
        EXPECT_EQ(GetDefaultButton(m_settings, channel), expected[channel]) << channel;
}
} // namespace
