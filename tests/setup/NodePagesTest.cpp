// The pages of a controller's settings form: relays, zones, remote devices, the advanced page, and
// what test mode reports.
#include "database/DatabaseFile.h"
#include "database/SetTransmitters.h"
#include "memory_image/TKMemory.h"
#include "setup/ControllerFormFixture.h"
#include "setup/TabNodeAdvanced.h"
#include "setup/TabRelays.h"
#include "setup/TabRemoteDevices.h"
#include "support/ScopedState.h"
#include "views/ListCtrlEx.h"
#include "views/ReadOnlyButton.h"
#include "views/TZ.h"
#include "views/ToolTipHelper.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// The relays, remote devices, obstacle transmitters and advanced pages of controller A1's form.
class NodePagesTest : public SingleTKSettingFormTest {
public:
    // The flags are cleared last, so any flag found set later was raised by the test itself and
    // not by building the installation.
    void SetUp() override {
        SingleTKSettingFormTest::SetUp();
        ClearResetFlags();
    }
    // The switch is global, so it is turned off here whether or not the test turned it on;
    // otherwise it would stay on for the tests that follow.
    void TearDown() override {
        g_bReportMemoryErrors = false;
        SingleTKSettingFormTest::TearDown();
    }
    // The relays page keeps the zone positions it showed for the program's whole run.
    CSavedValue<std::array<int, 4>> m_zonePositions{CTabRelays::s_anLastZonePosition};
    CListCtrlEx* Usage() const { return Control<CListCtrlEx>("m_lstUsage"); }
    // Returns columns 1 to 4 of the first row whose column 0 is the title. An unknown title
    // records a failure and gives an empty list. ADD_FAILURE does this because a fatal assertion
    // cannot be used in a function that returns a value.
    QStringList UsageRow(const QString& title) const {
        CListCtrlEx* list = Usage();
        for (int row = 0; row < list->GetItemCount(); ++row) {
            if (list->GetItemText(row, 0) == title)
                return {list->GetItemText(row, 1), list->GetItemText(row, 2), list->GetItemText(row, 3),
                        list->GetItemText(row, 4)};
        }
        ADD_FAILURE() << title.toStdString();
        return {};
    }
    // Writes straight to the recordsets, past the form and without programming. IDs start at 0 on
    // each call, so a second call in one test would repeat them.
    void AddTransmitters(int count, int blocks) {
        CTransaction transaction(g_setTransmitters);
        for (int b = 0; b < blocks; ++b) {
            g_setTransmitterBlocks.AddNew();
            g_setTransmitterBlocks.m_BlockName = QStringLiteral("Block %1").arg(b);
            g_setTransmitterBlocks.Update();
        }
        for (int n = 0; n < count; ++n) {
            g_setTransmitters.AddNew();
            g_setTransmitters.m_IDNumber = n;
            g_setTransmitters.m_UserID = 1;
            g_setTransmitters.Update();
        }
        transaction.Commit();
    }
};

TEST_F(NodePagesTest, EditsReachTheImageAndOnlyThatControllerIsProgrammed) {
    // The cast through uint8_t keeps bytes from 0x80 up positive where char is signed, so they
    // compare equal to the ints in a ByteMap.
    const auto base = [&](int offset) { return int(uint8_t(m_copyBase[offset])); };
    // Relay records are 8 bytes apart from 0x180, so relay C is at 0x180 + 2 * 8 = 0x190. Timing
    // mode 2 goes into the top three bits (2 << 5 = 0x40) and the lower five are kept. Digit 3 and
    // operation 2 share a byte as 0x32. The time 300 is 0x012C, high byte first. Zones take a
    // nibble each: zone 1 = 7 gives 0x70, zone 4 = 15 gives 0x0F.
    RunEditCases({
        {"relay C",
         [](auto& t) {
             t.SelectRelay(2);
             t.Choose("m_nTimingMode", 2);
             t.Choose("m_nTelephoneDigit", 3);
             t.Choose("m_nOperation", 2);
             t.Spin("m_nActivationTime")->setValue(300);
             t.Spin("m_nZone1")->setValue(7);
             t.Spin("m_nZone4")->setValue(15);
         },
         {},
         {{0x190, (base(0x190) & 0x1F) | 0x40},
          {0x191, 0x32},
          {0x192, 0x01},
          {0x193, 0x2C},
          {0x196, 0x70},
          {0x197, 0x0F}}},
    });
    // A timing byte that names no mode is kept when only the telephone digit changes.
    PokeProgrammed(0x188, 0xC5);
    // Read before the edit, because the digit takes only the high nibble of this byte: digit 7
    // must give 0x70 plus the low nibble that was there.
    const int relayB = base(0x189);
    RunEditCases({
        {"relay B digit",
         [](auto& t) {
             t.SelectRelay(1);
             // The top three bits of 0xC5 are 6, which the box has no entry for, so nothing is
             // selected. Saving must then leave the byte alone instead of storing an index of -1.
             EXPECT_EQ(t.template Control<QComboBox>("m_nTimingMode")->currentIndex(), -1);
             t.Choose("m_nTelephoneDigit", 7);
         },
         {},
         {{0x188, 0xC5}, {0x189, (relayB & 0x0F) | 0x70}}},
        {"DV3 option A",
         [](auto& t) {
             t.ClearResetFlags();
             // The option is stored inverted: clearing the box sets bit 0x10.
             t.template Control<QCheckBox>("m_chkOption3A")->setChecked(false);
         },
         {},
         {{0x35A, base(0x35A) | 0x10}},
         true,
         [](auto& t) {
             // One entry per controller, A1 first. Changing an option makes A1 need a reset and
             // leaves A2 alone.
             EXPECT_EQ(t.ResetFlags(), (std::vector<bool>{true, false}));
         }},
    });
    ByteMap name;
    PutBytes(name, 0x360, Blanked("Side gate", 24));
    ByteMap obtx1;
    // An obstacle transmitter record is 32 bytes: 8 of settings, then a 24-byte name padded with
    // blanks. Facility 5 is in the low bits of 0x95, and ID 300 follows as 01 2C. The explicit
    // length of 12 is needed because the literal contains zero bytes, where a plain C string would
    // end.
    PutBytes(obtx1, 0x1A0, QByteArray("\x95\x01\x2C\0\0\0\0\0ABCD", 12) + QByteArray(20, ' '));
    ByteMap unused;
    // ID 0 marks the record as unused, so the name is blanked along with the settings, even if one
    // is still in the edit.
    PutBytes(unused, 0x1A0, QByteArray(8, '\0') + QByteArray(24, ' '));
    ByteMap obtx2;
    PutBytes(obtx2, 0x1C0, QByteArray("\x97\x00\x07\0\0\0\0\0Back", 12) + QByteArray(20, ' '));
    ByteMap removed;
    PutBytes(removed, 0x1C0, QByteArray(8, '\0') + QByteArray(24, ' '));
    RunEditCases({
        {"DV3 name",
         [](auto& t) {
             t.ClearResetFlags();
             t.SetText("m_edName3", QStringLiteral("Side gate"));
         },
         {},
         name,
         true,
         [](auto& t) {
             // A new name changes the image but is no reason to reset a controller, unlike the
             // option above.
             EXPECT_EQ(t.ResetFlags(), (std::vector<bool>{false, false}));
         }},
        {"OBTx1",
         [](auto& t) {
             t.SetText("m_nID1", QStringLiteral("300"));
             t.SetText("m_nFacility1", QStringLiteral("5"));
             t.SetText("m_strName1", QStringLiteral("ABCD"));
         },
         {},
         obtx1},
        {"OBTx1 ID 0 with a name", [](auto& t) { t.SetText("m_nID1", QStringLiteral("0")); }, {}, unused},
        {"OBTx2",
         [](auto& t) {
             t.SetText("m_nID2", QStringLiteral("7"));
             t.SetText("m_nFacility2", QStringLiteral("7"));
             t.SetText("m_strName2", QStringLiteral("Back"));
         },
         {},
         obtx2},
        {"remove OBTx2",
         [](auto& t) {
             t.template Control<QPushButton>("m_btnRemove2")->click();
             // The question is answered by the IDYES given with this case. The name edit is
             // already empty here, inside the edit step, so the button clears the page at once.
             EXPECT_EQ(t.m_boxes.Texts(), QStringList{"Are you sure you want to remove this?"});
             EXPECT_EQ(t.template Control<QLineEdit>("m_strName2")->text(), QString());
         },
         {IDYES},
         removed},
    });

    // DV7's kind beyond its list stays as stored, and nothing is reset.
    PokeProgrammed(0x3D3, 9);
    ClearResetFlags();
    RunEditCases({{"DV7 kept",
                   [](auto& t) {
                       // With the box disabled and nothing selected, the page has no valid kind to
                       // write, so the stored 9 has to survive the save.
                       EXPECT_FALSE(t.template Control<QComboBox>("m_cbDevice7")->isEnabled());
                       EXPECT_EQ(t.template Control<QComboBox>("m_cbDevice7")->currentIndex(), -1);
                   },
                   {},
                   {{0x3D3, 9}},
                   true,
                   [](auto& t) {
                       EXPECT_EQ(t.ResetFlags(), (std::vector<bool>{false, false}));
                   }}});
}

TEST_F(NodePagesTest, RelayPageOperationBoxAndActivationTime) {
    ASSERT_NE(OpenForm(m_a1), nullptr);
    auto* operation = Control<QComboBox>("m_nOperation");
    EXPECT_EQ(Control<QListWidget>("m_lstRelay")->currentRow(), 0);
    // Only relay A was given a name when the controller was added, so nothing follows the label of
    // relay C.
    EXPECT_EQ(Control<QListWidget>("m_lstRelay")->item(2)->text(), QStringLiteral("[A1C] "));
    EXPECT_FALSE(operation->isEnabled());
    SelectRelay(2);
    EXPECT_TRUE(operation->isEnabled());
    SelectRelay(0);
    EXPECT_FALSE(operation->isEnabled());

    QSpinBox* activation = Spin("m_nActivationTime");
    activation->setValue(65535);
    // 65535 is the largest value the two-byte field can hold, and stepping past it wraps round to
    // 0.
    activation->stepUp();
    EXPECT_EQ(activation->value(), 0);

    // Not a number: the message, and nothing of relay A is stored.
    const QByteArray relayA = ReadWholeFile(ImagePath(1)).mid(0x180, 8);
    // A valid change made next to the bad number: if the page stored field by field, this digit
    // would slip through.
    Choose("m_nTelephoneDigit", 4);
    // Setting the text on the inner line edit bypasses the spin box's validator, which would stop
    // these letters if they were typed.
    activation->findChild<QLineEdit*>()->setText(QStringLiteral("abc"));
    m_boxes.AllowOkBoxes();
    SelectRelay(1);
    EXPECT_EQ(m_boxes.Texts(),
              QStringList{"Invalid Activation Time - no data saved.\nEnter a number between 0 and 65535"});
    // The comparison uses the settings held in the document, because leaving a relay stores there
    // before anything reaches the file.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(m_doc.m_nodeSettings.m_header.data()) + 0x180, 8),
              relayA);
}

TEST_F(NodePagesTest, ZoneRowsShowTheInstallationZonesAndResetEveryController) {
    // Zone 7: not on Saturdays and Sundays, 08:00-12:30 and 13:00-17:45.
    QByteArray global = ReadWholeFile(GlobalPath());
    // Zone records are 20 bytes long, so zone 7 starts at 0x4B8 + 140 = 0x544.
    const int zone7 = 0x4B8 + 20 * 7;
    // A set bit excludes a day: the two bits in 0x41 become the two unchecked boxes below.
    global[zone7 + 1] = char(0x41);
    const uint8_t periods[8] = {8, 0, 12, 30, 13, 0, 17, 45};
    for (int i = 0; i < 8; ++i)
        global[zone7 + 4 + i] = char(periods[i]);
    // The file must be changed before the form opens, or the page would show the zone as it was.
    WriteWholeFile(GlobalPath(), global);

    ASSERT_NE(OpenForm(m_a1), nullptr);
    EXPECT_EQ(ResetFlags(), (std::vector<bool>{false, false}));
    Spin("m_nZone2")->setValue(7);
    // Both flags rise as soon as the zone number changes, with no Apply in between.
    EXPECT_EQ(ResetFlags(), (std::vector<bool>{true, true}));
    QString days;
    for (int k = 0; k < 8; ++k)
        days += Control<CReadOnlyButton>(QStringLiteral("day2_%1").arg(k).toLatin1().constData())->isChecked()
                    ? QLatin1Char('x')
                    : QLatin1Char('-');
    EXPECT_EQ(days, QStringLiteral("xxxxx--x"));
    // Hour and minute pairs become minutes since midnight: 12:30 is 12 * 60 + 30 = 750 and 17:45
    // is 1065. The four zeros are the periods that zone 7 does not use.
    EXPECT_EQ(Control<CTZ>("bar2")->GetPeriods(), (std::array<int, 8>{480, 750, 780, 1065, 0, 0, 0, 0}));

    // Zone 0 means no zone, so the row must drop what zone 7 showed and not keep it on display.
    Spin("m_nZone2")->setValue(0);
    for (int k = 0; k < 8; ++k) {
        auto* box = Control<CReadOnlyButton>(QStringLiteral("day2_%1").arg(k).toLatin1().constData());
        EXPECT_FALSE(box->isChecked() || box->isEnabled());
    }
    EXPECT_EQ(Control<CTZ>("bar2")->GetPeriods(), (std::array<int, 8>{}));
}

TEST_F(NodePagesTest, RemoteDevicesOpenedAndSavedUnchangedChangeNothing) {
    ASSERT_NE(OpenForm(m_a1), nullptr);
    auto* page = m_form->m_pTabRemoteDevices;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ToolTips()->GetText(Control<QComboBox>("m_cbChannel3")),
              QStringLiteral("Channel control for device 3"));
    EXPECT_EQ(page->ToolTips()->GetText(Control<QCheckBox>("m_chkOption5D")),
              QStringLiteral("Option D for device 5"));
    EXPECT_EQ(Control<QComboBox>("m_cbChannel1")->itemText(4), QStringLiteral("Buttons"));
    Apply();
    EXPECT_EQ(ReadWholeFile(ImagePath(1)), m_imageBase);
    EXPECT_EQ(ResetFlags(), (std::vector<bool>{false, false}));
    // Saving an untouched page must not mark the document as having data to program either.
    EXPECT_FALSE(m_doc.GetDataToProgram());
}

TEST_F(NodePagesTest, AdvancedPageShowsTheMemoryAndTheVersion) {
    struct Case {
        const char* name;
        const char* firmware;
        int transmitters;
        QString row;
        QStringList shown;
        QString version;
    };
    const Case cases[] = {
        {"no access entry", "5.1a", 0, "Directory Codes", {"0", "0", "0", "1"}, "TK/II: 5.1a"},
        {"475 transmitters", "0.1a", 475, "Transmitters", {"0", "475", "475", "2"}, "TK/II: Unknown"},
        {"old firmware", "5.0e", 0, "Used by System [kb]", {"-", "2", "2", "2"}, "TK/II: Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray image = ReadWholeFile(ImagePath(1));
        // The image holds the version as three characters without the dot, so "5.1a" is written as
        // "51a". Replacing three bytes with three keeps every later offset in place.
        image.replace(0x0E, 3, QByteArray(c.firmware).remove(1, 1));
        WriteWholeFile(ImagePath(1), image);
        // The 475 transmitters stay in the database for the last case, which reads a different
        // row.
        if (c.transmitters)
            AddTransmitters(c.transmitters, 1);
        ASSERT_NE(OpenForm(m_a1), nullptr);
        EXPECT_EQ(UsageRow(c.row), c.shown);
        EXPECT_EQ(Control<QLabel>("m_stVersion")->text(), c.version);
        // isHidden tells whether the note itself was hidden. isVisible would also be false merely
        // because another tab is in front.
        EXPECT_EQ(!Control<QLabel>("m_stVersionNote")->isHidden(),
                  c.version == QLatin1String("TK/II: Unknown"));
        EXPECT_EQ(Control<QLabel>("m_stModuleSize")->text(), QStringLiteral("Large, 128K"));
        EXPECT_EQ(Control<QProgressBar>("m_barMemory")->maximum(), 128);
    }
    auto* tabs = Control<QTabWidget>("m_tabs");
    EXPECT_EQ(tabs->tabText(7), QStringLiteral("Advanced"));
    EXPECT_FALSE(Usage()->isEnabled());
}

// In test mode a table that does not add up to the allocator's figure is reported, unless data
// still waits to be programmed.
TEST_F(NodePagesTest, TestModeReportsAMismatchOnlyWhenNothingWaits) {
    AddTransmitters(475, 1);
    g_bReportMemoryErrors = true;
    m_boxes.AllowOkBoxes();
    for (const bool waiting : {true, false}) {
        SCOPED_TRACE(waiting);
        // Set before the form opens, since the report is expected as part of opening it.
        m_doc.SetDataToProgram(waiting);
        m_boxes.Clear();
        ASSERT_NE(OpenForm(m_a1), nullptr);
        int sum = 0;
        // Rows 0 to 6 are the parts, with their pages in column 4. Row 7 holds the total to
        // compare with, in column 2.
        for (int row = 0; row < 7; ++row)
            sum += Usage()->GetItemText(row, 4).toInt();
        const QString used = Usage()->GetItemText(7, 2);
        const QString report =
            QStringLiteral("INVALID FREE PAGE COUNT CALCULATION\n\nThe total pages used should be "
                           "%1.\n\nBut total pages used is %2.")
                .arg(sum)
                .arg(used);
        // The whole text is matched with the figures read from the table, so a report with other
        // numbers does not count.
        EXPECT_EQ(m_boxes.Texts().contains(report), !waiting) << m_boxes.Texts().join('|').toStdString();
    }
}

} // namespace
