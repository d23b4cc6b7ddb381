// The further pages of the global settings form: edits and refusals, holidays, the directory,
// display messages, and the factory reset.
#include "GlobalSettingsFixture.h"
#include "database/DefaultDisplayMessages.h"
#include "platform/Clock.h"
#include "setup/TabBrightfobTransmitters.h"
#include "setup/TabButtonSchedule.h"
#include "setup/TabFacilityCodes.h"
#include "setup/TabHolidays.h"
#include "setup/TabTelephoneEntry.h"
#include "support/ScriptedDialogs.h"
#include "views/DlgEditDisplayMessage.h"
#include "views/IntEdit.h"
#include "views/ListCtrlEx.h"

#include <QListWidget>
#include <QSpinBox>

namespace {

class GlobalSettingsPagesTest : public GlobalSettingsFormTest {
public:
    void SetUp() override {
        GlobalSettingsFormTest::SetUp();
        CClock::SetNow(QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
    }
    void TearDown() override {
        CClock::SetNow(QDateTime());
        GlobalSettingsFormTest::TearDown();
    }

    // Types text into a box as the operator does, replacing what it holds.
    static void Type(QLineEdit* box, const QString& text) {
        box->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClicks(box, text);
    }
    template <class T>
    T* On(QWidget* page, int id) const {
        return Control<T>(page, QStringLiteral("id%1").arg(id));
    }
    void ChooseDate(int day, int month, int year) const {
        QWidget* page = m_form->m_pTabHolidays;
        On<QComboBox>(page, 1090)->setCurrentIndex(month - 1);
        On<QComboBox>(page, 1099)->setCurrentIndex(day - 1);
        On<QComboBox>(page, 1105)->setCurrentIndex(year - 2002);
    }
    // Program without emptying the queue; whether anything was queued for A1.
    bool ProgramQueuesForA1() {
        CNetCommandQueue queue = DocumentQueue(m_doc);
        const CProgrammingServices services = DocumentProgrammingServices(m_doc, queue);
        m_doc.SetDataToProgram(true);
        EXPECT_TRUE(ProgramControllers(services, 0));
        return m_doc.HasNodeCommand(1, 1);
    }
    int DirectoryRows() {
        CSetPhoneEntries2 set;
        set.m_strFolder = g_setPhoneEntries2.m_strFolder;
        set.Open();
        int rows = 0;
        for (; !set.IsEOF(); set.MoveNext())
            ++rows;
        return rows;
    }
};

TEST_F(GlobalSettingsPagesTest, EditsReachGlobalSettingsAndEveryControllerAtTheirBytes) {
    struct Case {
        const char* name;
        std::function<void(GlobalSettingsPagesTest&, CNetworkSettingDlg&)> edit;
        ByteMap bytes;
    };
    const auto base = [&](int offset) { return int(uint8_t(m_globalBase[offset])); };
    ByteMap relayC{{0x14, 6}};
    for (int g = 0; g < 16; ++g)
        relayC[0x3F7 + 8 * g] = 0x60 | (base(0x3F7 + 8 * g) & 0x0F);
    ByteMap fob{{0x200, 0x93}, {0x201, 0x12}, {0x202, 0x34}};
    for (int i = 3; i < 32; ++i)
        fob[0x200 + i] = i >= 8 && i < 12 ? "ABCD"[i - 8] : 0;
    const Case cases[] = {
        {"system site code",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             Type(t.On<CIntEdit>(f.m_pTabFacilityCodes, 1273), QStringLiteral("4660"));
         },
         {{0x0B, 0x12}, {0x0C, 0x34}}},
        {"facility codes",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             Type(t.On<CIntEdit>(f.m_pTabFacilityCodes, 1127), QStringLiteral("7"));
             const int cards[4] = {1139, 1146, 1274, 1157};
             for (int n = 0; n < 4; ++n)
                 Type(t.On<CIntEdit>(f.m_pTabFacilityCodes, cards[n]), QString::number(n + 1));
         },
         {{0x0A, 7}, {0x1C, 1}, {0x1D, 2}, {0x1E, 3}, {0x1F, 4}}},
        {"relay C top and right",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             t.On<QComboBox>(f.m_pTabButtonSchedule, 1047)->setCurrentIndex(6);
         },
         relayC},
        {"Brightfob row 2",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             Type(t.On<CIntEdit>(f.m_pTabBrightfobTransmitters, 1515), QStringLiteral("4660"));
             Type(t.On<CIntEdit>(f.m_pTabBrightfobTransmitters, 1514), QStringLiteral("3"));
             QTest::keyClicks(t.On<QLineEdit>(f.m_pTabBrightfobTransmitters, 1133), QStringLiteral("ABCD"));
         },
         fob},
        {"Brightfob row without ID",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             QTest::keyClicks(t.On<QLineEdit>(f.m_pTabBrightfobTransmitters, 1142), QStringLiteral("Ghost"));
         },
         {}},
        {"expiring holiday",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             t.ChooseDate(24, 12, 2030);
             t.On<QPushButton>(f.m_pTabHolidays, 1452)->click();
             QListWidget* list = f.m_pTabHolidays->ExpiringHolidays();
             ASSERT_EQ(list->count(), 1);
             EXPECT_EQ(list->item(0)->text(), QStringLiteral("Tuesday, December, 24, 2030"));
         },
         {{0x780, 0x0C}, {0x781, 0x18}, {0x782, 0x28}}},
        {"downlight",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             Type(t.On<QLineEdit>(f.m_pTabHolidays, 1260), QStringLiteral("0630"));
             Type(t.On<QLineEdit>(f.m_pTabHolidays, 1261), QStringLiteral("2215"));
         },
         {{0x140, 0x01}, {0x141, 0x86}, {0x142, 0x05}, {0x143, 0x37}}},
        {"telephone entry",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             QWidget* page = f.m_pTabTelephoneEntry;
             t.On<QSpinBox>(page, 1270)->setValue(30);
             t.On<QComboBox>(page, 1263)->setCurrentIndex(3);
             t.On<QComboBox>(page, 1265)->setCurrentIndex(1);
             t.On<QComboBox>(page, 1264)->setCurrentIndex(1);
             t.On<QComboBox>(page, 1272)->setCurrentIndex(3);
             t.On<QComboBox>(page, 1267)->setCurrentIndex(4);
             Type(t.On<QLineEdit>(page, 1619), QStringLiteral("1234"));
         },
         {{0xEA, 0x1E},
          {0xEE, 0x03},
          {0xEF, 0x01},
          {0x0D, 0x40 | (base(0x0D) & 0x80)},
          {0xF3, 0x03},
          {0xF0, 0x04},
          {0x7C8, 0},
          {0x7C9, 0},
          {0x7CA, '1'},
          {0x7CB, '2'},
          {0x7CC, '3'},
          {0x7CD, '4'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenForm();
        c.edit(*this, *m_form);
        Apply();
        Program();
        EXPECT_EQ(m_boxes.Texts(), QStringList());
        ByteMap expected;
        for (const auto& [offset, value] : c.bytes)
            if (base(offset) != value)
                expected[offset] = value;
        EXPECT_EQ(Show(Diff(m_globalBase, ReadWholeFile(GlobalPath()))), Show(expected));
        EXPECT_EQ(Show(Diff(m_a1Base, ReadWholeFile(CopyPath(1)))), Show(expected));
        EXPECT_EQ(Show(Diff(m_a2Base, ReadWholeFile(CopyPath(2)))), Show(expected));
        if (std::string(c.name) == "Brightfob row without ID") {
            OpenForm();
            EXPECT_EQ(On<QLineEdit>(m_form->m_pTabBrightfobTransmitters, 1142)->text(), QString());
        }
        Restore();
    }
}

TEST_F(GlobalSettingsPagesTest, RefusalsChangeNothing) {
    m_boxes.AllowOkBoxes();
    struct Case {
        const char* name;
        std::function<void(GlobalSettingsPagesTest&, CNetworkSettingDlg&)> edit;
        const char* message;
        std::function<void(GlobalSettingsPagesTest&, CNetworkSettingDlg&)> check;
    };
    const Case cases[] = {
        {"card facility 300",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             Type(t.On<CIntEdit>(f.m_pTabFacilityCodes, 1146), QStringLiteral("300"));
         },
         "Please enter an integer between 0 and 255.",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             CIntEdit* box = t.On<CIntEdit>(f.m_pTabFacilityCodes, 1146);
             EXPECT_EQ(box->text(), QStringLiteral("0"));
             EXPECT_EQ(box->selectedText(), QStringLiteral("0"));
         }},
        {"Brightfob facility 16",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             Type(t.On<CIntEdit>(f.m_pTabBrightfobTransmitters, 1516), QStringLiteral("16"));
         },
         "Please enter an integer between 0 and 15.",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             EXPECT_EQ(t.On<CIntEdit>(f.m_pTabBrightfobTransmitters, 1516)->text(), QStringLiteral("0"));
         }},
        {"emptied facility box",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             Type(t.On<CIntEdit>(f.m_pTabFacilityCodes, 1273), QString());
         },
         "Please enter an integer.", nullptr},
        {"31 April",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             t.ChooseDate(31, 4, 2030);
             t.On<QPushButton>(f.m_pTabHolidays, 1025)->click();
         },
         "Invalid date selection.",
         [](GlobalSettingsPagesTest&, CNetworkSettingDlg& f) {
             EXPECT_EQ(f.m_pTabHolidays->Holidays()->count(), 0);
         }},
        {"29 February 2027",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             t.ChooseDate(29, 2, 2027);
             t.On<QPushButton>(f.m_pTabHolidays, 1452)->click();
         },
         "Invalid date selection.",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             EXPECT_EQ(f.m_pTabHolidays->ExpiringHolidays()->count(), 0);
             // With a leap year it is taken.
             t.ChooseDate(29, 2, 2028);
             t.On<QPushButton>(f.m_pTabHolidays, 1452)->click();
             EXPECT_EQ(f.m_pTabHolidays->ExpiringHolidays()->count(), 1);
             delete f.m_pTabHolidays->ExpiringHolidays()->takeItem(0);
         }},
        {"today as an expiring holiday",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             t.ChooseDate(17, 12, 2026);
             t.On<QPushButton>(f.m_pTabHolidays, 1452)->click();
         },
         "Expiring holidays must be newer than the current date.",
         [](GlobalSettingsPagesTest&, CNetworkSettingDlg& f) {
             EXPECT_EQ(f.m_pTabHolidays->ExpiringHolidays()->count(), 0);
         }},
        {"downlight 25:00",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             Type(t.On<QLineEdit>(f.m_pTabHolidays, 1260), QStringLiteral("2500"));
         },
         "Please enter the downlight times as HH:MM, from 00:00 to 23:59.", nullptr},
        {"password of seven",
         [](GlobalSettingsPagesTest& t, CNetworkSettingDlg& f) {
             Type(t.On<QLineEdit>(f.m_pTabTelephoneEntry, 1619), QStringLiteral("1234567"));
         },
         "Priority Access password can only be up to 6 characters long.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenForm();
        m_boxes.Clear();
        c.edit(*this, *m_form);
        if (c.check)
            c.check(*this, *m_form);
        Apply();
        EXPECT_EQ(m_boxes.Texts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(Show(Diff(m_globalBase, ReadWholeFile(GlobalPath()))), Show({}));
        Restore();
    }
}

TEST_F(GlobalSettingsPagesTest, AButtonValueBeyondTheListIsKept) {
    // 9 ("Keypad") is a value the controllers know but this list does not offer.
    int keypad = 9;
    m_doc.GetSetButtonSchedule(1, &keypad, 1, false);
    ASSERT_TRUE(m_doc.LoadSaveGlobalSettings(false, false));
    const QByteArray before = ReadWholeFile(GlobalPath());
    OpenForm();
    EXPECT_EQ(On<QComboBox>(m_form->m_pTabButtonSchedule, 1043)->currentIndex(), -1);
    On<QComboBox>(m_form->m_pTabButtonSchedule, 1045)->setCurrentIndex(2);
    Apply();
    const QByteArray after = ReadWholeFile(GlobalPath());
    EXPECT_EQ(uint8_t(after[0x12]), 9);
    EXPECT_EQ(uint8_t(after[0x3F0 + 8 + 6]), 0x92);
    EXPECT_EQ(uint8_t(after[0x13]), 2);
    EXPECT_EQ(uint8_t(after[0x3F0 + 6]), (uint8_t(before[0x3F0 + 6]) & 0xF0) | 2);
}

TEST_F(GlobalSettingsPagesTest, HolidaySlotsAndTheTwentyFourthHoliday) {
    // Slots 0 and 5 held, 1 to 4 empty: saved into slots 0 and 1.
    int day = 4, month = 7;
    m_doc.GetSetHoliday(&day, &month, 0, false);
    day = 25;
    month = 12;
    m_doc.GetSetHoliday(&day, &month, 5, false);
    OpenForm();
    CTabHolidays* page = m_form->m_pTabHolidays;
    ASSERT_EQ(page->Holidays()->count(), 2);
    EXPECT_EQ(page->Holidays()->item(1)->text(), QStringLiteral("December, 25"));
    Apply();
    const QByteArray global = ReadWholeFile(GlobalPath());
    EXPECT_EQ(global.mid(0x488, 4), QByteArray::fromHex("07040C19"));
    EXPECT_EQ(global.mid(0x48C, 44), QByteArray(44, '\0'));

    QPushButton* add = On<QPushButton>(page, 1025);
    for (int i = 2; i < 24; ++i) {
        ChooseDate(i, 1, 2027);
        EXPECT_TRUE(add->isEnabled()) << i;
        add->click();
    }
    EXPECT_EQ(page->Holidays()->count(), 24);
    EXPECT_FALSE(add->isEnabled());
    m_boxes.Answer(IDYES);
    page->Holidays()->setCurrentRow(3);
    On<QPushButton>(page, 1030)->click();
    EXPECT_EQ(page->Holidays()->count(), 23);
    EXPECT_TRUE(add->isEnabled());
}

TEST_F(GlobalSettingsPagesTest, InitializeTheDirectory) {
    m_boxes.AllowOkBoxes();
    const char* const warning = "Warning. \nThis will force the length of the telephone entry directory to "
                                "the specified max directory "
                                "entries.\nIf the specified max directory entries is less than the current "
                                "directory length, then entries "
                                "from the end of the directory will be deleted.";
    const struct {
        int rows, free, request;
        const char* message;
        int rowsAfter;
        int usedPagesChange;
    } cases[] = {
        {30, 2, 80, "Only enough memory for 72 entries.", 30, 0},
        {42, 0, 21, warning, 21, -1},
        {42, 0, 42, "Network is out of memory.", 42, 0},
        {0, 5, 1, warning, 21, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        m_doc.SetDirectorySize(c.rows);
        // Some rows belong to cardholders: the size cuts from the end whoever holds them.
        g_setPhoneEntries2.MoveLast();
        if (c.rows > 0) {
            g_setPhoneEntries2.Edit();
            g_setPhoneEntries2.m_UserID = 5;
            g_setPhoneEntries2.m_UserDirectoryCode = QStringLiteral("42");
            g_setPhoneEntries2.Update();
        }
        m_doc.m_nUsedPages = m_doc.m_nSmallestEE - c.free;
        const int used = m_doc.m_nUsedPages;
        OpenForm();
        m_boxes.Clear();
        if (std::string(c.message) == warning)
            m_boxes.Answer(IDOK);
        CIntEdit* size = On<CIntEdit>(m_form->m_pTabTelephoneEntry, 1122);
        EXPECT_EQ(size->text(), QString::number(c.rows));
        Type(size, QString::number(c.request));
        On<QPushButton>(m_form->m_pTabTelephoneEntry, 1494)->click();
        EXPECT_EQ(m_boxes.Texts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(size->text(), QString::number(c.rowsAfter));
        EXPECT_EQ(DirectoryRows(), c.rowsAfter);
        EXPECT_EQ(m_doc.m_nUsedPages - used, c.usedPagesChange);
        delete m_form;
        m_form = nullptr;
    }
    // The last case left 21 rows: A2's image tells its panel, A1 has no panel.
    EXPECT_FALSE(ProgramQueuesForA1());
    const QByteArray a2 = ReadWholeFile(CopyPath(2));
    EXPECT_EQ(a2.mid(0x0E0, 2), QByteArray::fromHex("0015"));
}

TEST_F(GlobalSettingsPagesTest, DisplayMessagesAreEditedInPairs) {
    // The messages travel with the directory: A2's panel needs one.
    m_doc.SetDirectorySize(21);
    Program();
    m_a2Base = ReadWholeFile(CopyPath(2));
    ScriptedDialogs dialogs;
    OpenForm();
    CTabTelephoneEntry* page = m_form->m_pTabTelephoneEntry;
    CListCtrlEx* list = page->MessageList();
    ASSERT_EQ(list->GetItemCount(), 40);
    std::vector<std::pair<int, int>> pairs;
    for (int row : {7, 6}) {
        dialogs.Then([&](QObject* object, const std::function<int()>&) {
            auto* dialog = qobject_cast<CDlgEditDisplayMessage*>(object);
            pairs.emplace_back(dialog->m_nTopNumber, dialog->m_nBottomNumber);
            dialog->show();
            dialog->TopLine()->SetLine(QStringLiteral("  NEW TOP LINE"), dialog->TopLine()->Width());
            dialog->BottomLine()->SetLine(QStringLiteral("  NEW BOTTOM"), dialog->BottomLine()->Width());
            dialog->OnOK();
            return dialog->result();
        });
        list->SetItemSelected(row, true);
        emit list->itemDoubleClicked(list->topLevelItem(row), 0);
    }
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{6, 7}, {6, 7}}));
    EXPECT_EQ(m_form->m_bTelephoneEntryChanged, 1);
    Apply();
    EXPECT_TRUE(m_doc.GetDataToProgram());
    EXPECT_FALSE(ProgramQueuesForA1());
    // The pair's two 24-byte lines (each closed by a zero byte) are what changed in A2's image.
    const QByteArray a2 = ReadWholeFile(CopyPath(2));
    const int width = theApp.m_acbProgramSetting.m_b20CharDisplay ? 20 : 16;
    const QByteArray top = QByteArray("  NEW TOP LINE").leftJustified(width, ' ');
    const QByteArray bottom = QByteArray("  NEW BOTTOM").leftJustified(width, ' ');
    const int at = int(a2.indexOf(top));
    ASSERT_GE(at, 0);
    EXPECT_EQ(a2.mid(at + 25, width), bottom);
    EXPECT_FALSE(m_a2Base.contains(top));
    const ByteMap diff = Diff(m_a2Base, a2);
    ASSERT_FALSE(diff.empty());
    EXPECT_GE(diff.begin()->first, at);
    EXPECT_LT(diff.rbegin()->first, at + 49);
}

TEST_F(GlobalSettingsPagesTest, ResetThenCancelLeavesTheFactoryLinesToProgram) {
    QString changed = QStringLiteral("CHANGED");
    m_doc.GetSetDisplayMessage(&changed, 3, false);
    m_doc.SetDataToProgram(false);
    OpenForm();
    m_boxes.Answer(IDOK);
    On<QPushButton>(m_form->m_pTabTelephoneEntry, 1520)->click();
    m_form->OnCancel();
    for (int n = 0; n < 40; ++n) {
        QString text;
        ASSERT_TRUE(m_doc.GetSetDisplayMessage(&text, n, true));
        EXPECT_EQ(text, QString::fromLatin1(g_astrDefaultDisplayMessages[n])) << n;
    }
    EXPECT_TRUE(m_doc.GetDataToProgram());
}

TEST_F(GlobalSettingsPagesTest, WithoutRightFiveTheNewPagesAreDisabled) {
    theApp.m_operator.m_nIndex = 1;
    theApp.m_operator.m_bAdministrator = 0;
    theApp.m_operator.m_anRights[0] = 1;
    OpenForm();
    for (QWidget* page :
         std::initializer_list<QWidget*>{m_form->m_pTabButtonSchedule, m_form->m_pTabFacilityCodes,
                                         m_form->m_pTabBrightfobTransmitters, m_form->m_pTabHolidays}) {
        for (auto* w : page->findChildren<QWidget*>()) {
            if (qobject_cast<QComboBox*>(w) && page == m_form->m_pTabHolidays)
                continue; // the date lists only choose
            if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w)) {
                EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
            }
        }
    }
    for (int id : {1270, 1272, 1267, 1265, 1263, 1264, 1619, 1122, 1520, 1494})
        EXPECT_FALSE(On<QWidget>(m_form->m_pTabTelephoneEntry, id)->isEnabled()) << id;
    // A double click opens no dialog (an unexpected one would fail the test).
    ScriptedDialogs dialogs;
    CListCtrlEx* list = m_form->m_pTabTelephoneEntry->MessageList();
    list->SetItemSelected(2, true);
    emit list->itemDoubleClicked(list->topLevelItem(2), 0);
    EXPECT_TRUE(dialogs.Names().isEmpty());
}

} // namespace
