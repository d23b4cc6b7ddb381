// The telephone directory views: assigning slots, numbers and edits saved on leaving, the phone
// entry dialog, the controllers an entry reaches, and display messages.
#include "CardholderViewFixture.h"
#include "InstallationBuilder.h"
#include "application/DirectoryCodes.h"
#include "memory_image/TKConstants.h"
#include "support/Files.h"
#include "support/Printers.h"
#include "views/DlgEditDisplayMessage.h"
#include "views/DlgEditPhoneEntry.h"
#include "views/ListCtrlEx.h"
#include "views/RPPhoneEntryNumbers.h"
#include "views/RPUser.h"
#include "views/TabUserDirectory.h"

#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>

#include <array>

namespace {

// Looks a control up by its object name, "id" plus the number, so Child<QLineEdit>(page, 1123)
// searches for "id1123". A missing control, or one of another type, records a failure but does not
// stop the test: null is returned, and a caller that dereferences it at once will crash.
template <class T>
T* Child(QWidget* parent, int id) {
    T* child = parent->findChild<T*>(QStringLiteral("id%1").arg(id));
    EXPECT_NE(child, nullptr) << id;
    return child;
}

// A directory of five table in an installation with a cardholder set.
class DirectoryTest : public CardholderViewTest {
protected:
    void SetUp() override {
        CardholderViewTest::SetUp();
        m_set = AddSet(QStringLiteral("Staff"));
        ASSERT_EQ(m_doc.SetDirectorySize(5), 5);
        // Cleared last, so that a later true value comes from what the test did and not from this
        // setup.
        m_doc.SetDataToProgram(false);
        m_boxes.AllowOkBoxes();
    }

    // The stored value is one less than the number of digits: 2 digits are passed as 1, 4 digits
    // as 3.
    void SetCodeLength(int digits) {
        int stored = digits - 1;
        m_doc.GetSetDirectoryCodeLength(&stored, false);
    }

    // A copy of one table row, so that a test can compare it with a later read.
    struct Slot {
        // 0 marks a free slot, -1 an entry in use without a cardholder, and other values are the
        // UserID of the holder.
        int user;
        QString code;
        QString tenant;
        // Subsets A to D, in that order.
        std::array<bool, 4> subsets;
        QString phone;
        int group;
    };
    // The table in EntryNumberID order.
    static std::vector<Slot> Slots() {
        // A recordset of its own, opened on the same folder, reads the rows without moving or
        // re-sorting the shared g_setPhoneEntries2 that the views work on.
        CSetPhoneEntries2 set;
        set.m_strFolder = g_setPhoneEntries2.m_strFolder;
        set.Open();
        std::vector<Slot> table;
        for (; !set.IsEOF(); set.MoveNext())
            table.push_back({set.m_UserID,
                             set.m_UserDirectoryCode,
                             set.m_TenentName,
                             {set.m_SubsetA, set.m_SubsetB, set.m_SubsetC, set.m_SubsetD},
                             set.m_PhoneNumber,
                             set.m_ValidationGroup});
        return table;
    }
    // Overwrites a slot directly, past the checks of the page and the dialog, so it can set up
    // stale or odd rows. The phone number is left as it was. It moves the shared recordset and
    // sets its order, which is why tests call SortReportByTenant after it. A failed ASSERT here
    // leaves only this helper, not the test.
    static void WriteSlot(int entryID, int user, const QString& code, const QString& tenant,
                          std::array<bool, 4> subsets = {true, false, false, false}) {
        CSetPhoneEntries2& set = g_setPhoneEntries2;
        DirectoryCodes::UseTableOrder();
        ASSERT_TRUE(set.FindFirst(Crit("EntryNumberID") == entryID));
        set.Edit();
        set.m_UserID = user;
        set.m_UserDirectoryCode = code;
        set.m_TenentName = tenant;
        set.m_SubsetA = subsets[0];
        set.m_SubsetB = subsets[1];
        set.m_SubsetC = subsets[2];
        set.m_SubsetD = subsets[3];
        // Never 0, so the delete test can see the group being reset.
        set.m_ValidationGroup = 3;
        set.Update();
    }
    // The first slot's id; the table numbers its rows from there.
    static int FirstEntryID() {
        // Ids need not start at 1, so tests address a slot as FirstEntryID() + n, which
        // corresponds to Slots()[n].
        CSetPhoneEntries2 set;
        set.m_strFolder = g_setPhoneEntries2.m_strFolder;
        set.Open();
        return set.m_EntryNumberID;
    }
    // The number may hold punctuation; it is stored as given, and the assign test relies on that.
    static void SetHomePhone(int userID, const QString& phone) {
        CSetUsers2& users = g_setUsers2;
        ASSERT_TRUE(users.FindFirst(Crit("UserID") == userID));
        users.Edit();
        users.m_HomePhone = phone;
        users.Update();
    }
    // What the directory report's column click leaves on the recordset.
    static void SortReportByTenant() {
        // The sort stays on the shared recordset after this call, so code that takes "the first"
        // row from it would then get the first by tenant instead of by slot.
        g_setPhoneEntries2.SetSortAndRequery(SortBy(QStringLiteral("TenentName")));
    }

    // Selecting another item is also how the tests leave a cardholder: pending edits on the form
    // shown before are saved by it. Returns null when the right pane does not hold a CRPUser.
    CRPUser* Select(const QString& text) {
        // The tree is built on the first call and then reused, so tests add their cardholders
        // before they select one.
        if (!m_menu)
            m_menu = ShowTree();
        m_menu->Tree()->setCurrentItem(Find(m_menu->Tree(), text));
        return qobject_cast<CRPUser*>(GetPaneWnd(0, 1));
    }
    static CSetUsers2& Row(int userID) {
        // Requeried first, so that values saved by a form are seen. The result is the shared
        // recordset itself, positioned on the row; read from it before anything else moves it.
        g_setUsers2.Requery();
        EXPECT_TRUE(g_setUsers2.FindFirst(Crit("UserID") == userID));
        return g_setUsers2;
    }
    // The form must not be null; a test that passes Select() straight in relies on the item having
    // opened a CRPUser.
    CTabUserDirectory* OpenDirectoryPage(CRPUser* form) {
        Child<QPushButton>(form, 1426)->click();
        return form->DirectoryPage();
    }
    // click() works on a hidden button as long as it is enabled, so this can reach the handler
    // even where the user is shown no button.
    static void Assign(CTabUserDirectory* page, const QString& code) {
        Child<QLineEdit>(page, 1123)->setText(code);
        Child<QPushButton>(page, 1496)->click();
    }

    int m_set = 0;
    CMenuUsers* m_menu = nullptr;
};

TEST_F(DirectoryTest, AssignFillsTheFirstFreeSlotInTableOrderAndRefusesBadCodes) {
    SetCodeLength(2);
    const int first = FirstEntryID();
    // Slot 1 is free with stale texts; slot 2 is free and empty, so a tenant sort puts it first.
    WriteSlot(first, 0, QStringLiteral("07"), QStringLiteral("Zz"));
    // A user of -1 makes code 01 taken although no cardholder holds it.
    WriteSlot(first + 2, -1, QStringLiteral("01"), QStringLiteral("Lobby"));
    const int holder = AddCardholder(m_set, {"Montgomery-Wellington", "Alexandra"});
    SetHomePhone(holder, QStringLiteral("(555) 123-4567"));
    AddCardholder(m_set, {"Yale", "Bo"});
    // Has to follow the WriteSlot calls, which set the order of the same recordset.
    SortReportByTenant();

    CRPUser* form = Select(QStringLiteral("Montgomery-Wellington Alexandra"));
    ASSERT_NE(form, nullptr);
    CTabUserDirectory* page = OpenDirectoryPage(form);
    EXPECT_TRUE(page->isVisibleTo(form));
    EXPECT_EQ(Child<QLineEdit>(page, 1123)->text(), QStringLiteral("02")); // 01 is taken, 07's slot is free
    Child<QCheckBox>(page, 1695)->click();                                 // subset C; A is on
    // 07 is still written in slot 0, but that slot is free, so the stale text does not count as a
    // code in use.
    Assign(page, QStringLiteral("07"));
    EXPECT_EQ(m_boxes.Count(), 0) << m_boxes.Texts().join(u'|').toStdString();
    EXPECT_TRUE(m_doc.GetDataToProgram());
    // Slot 0 must be the one filled. With the tenant sort still in force, the blank slot 1 would
    // come first and be taken instead.
    std::vector<Slot> table = Slots();
    EXPECT_EQ(table[0].user, holder);
    EXPECT_EQ(table[0].code, QStringLiteral("07"));
    // The tenant text is cut to 24 characters: 21 for the last name, a space, and "Al".
    EXPECT_EQ(table[0].tenant, QStringLiteral("Montgomery-Wellington Al"));
    // Only the digits of the home phone "(555) 123-4567" are taken over.
    EXPECT_EQ(table[0].phone, QStringLiteral("5551234567"));
    EXPECT_EQ(table[0].subsets, (std::array<bool, 4>{true, false, true, false}));
    EXPECT_EQ(table[1].user, 0);
    EXPECT_EQ(page->List()->count(), 1);
    EXPECT_FALSE(Child<QLabel>(form, 1471)->isHidden());

    // Refusals change nothing.
    WriteSlot(first + 3, -1, QStringLiteral("03"), QStringLiteral("Gym"));
    // At this point slot 0 holds 07, slot 2 holds 01, slot 3 holds 03, and slots 1 and 4 are free.
    // The fillTable case takes those two and must stay last, because the table remains full
    // afterwards; 09 itself is unused, so only the lack of a slot can refuse it.
    const struct {
        const char* code;
        bool fillTable;
        const char* message;
    } refusals[] = {
        {"7", false, "Directory Code must be 2 digits."},
        {"00", false, "Directory entry 00 is not allowed."},
        {"07", false, "The entered Directory Code is already in use."},
        {"01", false, "The entered Directory Code is already in use."},
        {"09", true, "All 5 Directory Codes are used.\nInitialize more directory codes."},
    };
    for (const auto& r : refusals) {
        if (r.fillTable) {
            WriteSlot(first + 1, -1, QStringLiteral("05"), QStringLiteral("Desk"));
            WriteSlot(first + 4, -1, QStringLiteral("06"), QStringLiteral("Post"));
        }
        // Taken after the optional filling, so the comparison covers just the refused assignment.
        table = Slots();
        m_boxes.Clear();
        // The successful assignment above left the flag set; without this reset the check at the
        // end of the loop would fail.
        m_doc.SetDataToProgram(false);
        Assign(page, QString::fromLatin1(r.code));
        EXPECT_EQ(m_boxes.Texts(), QStringList{QString::fromLatin1(r.message)}) << r.code;
        const std::vector<Slot> after = Slots();
        for (size_t i = 0; i < table.size(); ++i)
            EXPECT_EQ(after[i].code, table[i].code) << r.code << " slot " << i;
        EXPECT_FALSE(m_doc.GetDataToProgram()) << r.code;
    }

    // The cardholder's row learns it holds a code when it is saved.
    Select(QStringLiteral("Yale Bo"));
    EXPECT_TRUE(Row(holder).m_GotPhoneEntryNumbers);
}

TEST_F(DirectoryTest, TelephoneNumberKeepsDigitsAndEditsAreSavedOnLeaving) {
    SetCodeLength(2);
    const int holder = AddCardholder(m_set, {"Ward", "Ann"});
    AddCardholder(m_set, {"Yale", "Bo"});
    CTabUserDirectory* page = OpenDirectoryPage(Select(QStringLiteral("Ward Ann")));
    Assign(page, QStringLiteral("12"));
    QLineEdit* phone = Child<QLineEdit>(page, 1134);
    ASSERT_TRUE(phone->isEnabled());
    phone->clear();
    // Sent as single key presses so that each character passes the field's input handling: the
    // hyphen is dropped and raises the one message, and the digits after it are still accepted.
    QTest::keyClicks(phone, QStringLiteral("555-01"));
    EXPECT_EQ(phone->text(), QStringLiteral("55501"));
    EXPECT_EQ(m_boxes.Texts(), QStringList{QStringLiteral("Please enter an integer.")});
    Child<QCheckBox>(page, 1696)->click(); // subset D
    // Reset after the assignment, so the flag checked below can only come from the save on
    // leaving.
    m_doc.SetDataToProgram(false);
    Select(QStringLiteral("Yale Bo"));
    const Slot slot = Slots()[0];
    EXPECT_EQ(slot.user, holder);
    EXPECT_EQ(slot.phone, QStringLiteral("55501"));
    EXPECT_EQ(slot.subsets, (std::array<bool, 4>{true, false, false, true}));
    EXPECT_TRUE(m_doc.GetDataToProgram());

    // Surrendering the only code frees the slot with subset A and turns the icon off.
    CRPUser* form = Select(QStringLiteral("Ward Ann"));
    // The page pointer from before is used again, so the test depends on the form keeping the same
    // page object while other cardholders are selected.
    ASSERT_EQ(page->List()->count(), 1);
    EXPECT_FALSE(Child<QLabel>(form, 1471)->isHidden());
    m_boxes.Clear();
    // The answer has to be in place before the click, because the question is asked while the
    // click is being handled.
    m_boxes.Answer(IDYES);
    Child<QPushButton>(page, 1497)->click();
    EXPECT_EQ(m_boxes.Texts(),
              QStringList{QStringLiteral("Are you sure you want to remove this directory entry?")});
    const Slot freed = Slots()[0];
    EXPECT_EQ(freed.user, 0);
    // A freed slot gets four zeros even though codes are 2 digits long here.
    EXPECT_EQ(freed.code, QStringLiteral("0000"));
    // Subset D, saved earlier, is cleared, and A is left on as the default for the next holder.
    // Deleting in the directory view differs: it turns all four off.
    EXPECT_EQ(freed.subsets, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_TRUE(Child<QLabel>(form, 1471)->isHidden());
    EXPECT_FALSE(Child<QLineEdit>(page, 1134)->isEnabled());
    Select(QStringLiteral("Yale Bo"));
    // As with the assignment, the cardholder's flag is checked after leaving the form.
    EXPECT_FALSE(Row(holder).m_GotPhoneEntryNumbers);
}

TEST_F(DirectoryTest, WithoutTheCardholderRightNothingIsWritten) {
    SetCodeLength(2);
    const int holder = AddCardholder(m_set, {"Ward", "Ann"});
    AddCardholder(m_set, {"Yale", "Bo"});
    // Written directly, before the login changes, so the page has an entry to show that the
    // operator may not alter.
    WriteSlot(FirstEntryID(), holder, QStringLiteral("12"), QStringLiteral("Ward Ann"));
    LogInWithoutCardholderRight();
    CTabUserDirectory* page = OpenDirectoryPage(Select(QStringLiteral("Ward Ann")));
    for (int id : {1693, 1694, 1695, 1696})
        EXPECT_FALSE(Child<QCheckBox>(page, id)->isEnabled()) << id;
    EXPECT_TRUE(Child<QPushButton>(page, 1496)->isHidden());
    // setChecked() and setText() change even controls the user cannot operate. The changes are
    // forced in this way to show that leaving the page does not save them.
    Child<QCheckBox>(page, 1694)->setChecked(true);
    Child<QLineEdit>(page, 1114)->setText(QStringLiteral("Changed"));
    Assign(page, QStringLiteral("13"));
    Select(QStringLiteral("Yale Bo"));
    const std::vector<Slot> table = Slots();
    EXPECT_EQ(table[0].tenant, QStringLiteral("Ward Ann"));
    EXPECT_EQ(table[0].subsets, (std::array<bool, 4>{true, false, false, false}));
    // The forced click on the hidden assign button has not taken the next free slot.
    EXPECT_EQ(table[1].user, 0);
    EXPECT_FALSE(m_doc.GetDataToProgram());
}

// --- The directory view ---

class PhoneEntryViewTest : public DirectoryTest {
protected:
    CRPPhoneEntryNumbers* ShowView() {
        m_view = std::make_unique<CRPPhoneEntryNumbers>();
        return m_view.get();
    }
    // Sets the state of each row, so an earlier selection is dropped; if no row has the code in
    // column 0, nothing is selected.
    void SelectCode(const QString& code) {
        CListCtrlEx* list = m_view->List();
        for (int row = 0; row < list->GetItemCount(); ++row)
            list->SetItemSelected(row, list->GetItemText(row, 0) == code);
    }
    std::unique_ptr<CRPPhoneEntryNumbers> m_view;
    ScriptedDialogs m_dialogs;
};

TEST_F(PhoneEntryViewTest, AddEditAndDelete) {
    SetCodeLength(4);
    CRPPhoneEntryNumbers* view = ShowView();
    EXPECT_EQ(view->List()->GetItemCount(), 0);
    QString offered;
    // Queued before the click that opens the dialog. The handler fills in the dialog, presses OK
    // and returns its result to the view in place of a user.
    m_dialogs.Then([&](QObject* object, const std::function<int()>&) {
        auto* dialog = qobject_cast<CDlgEditPhoneEntry*>(object);
        dialog->show();
        offered = Child<QLineEdit>(dialog, 1109)->text();
        Child<QLineEdit>(dialog, 1110)->setText(QStringLiteral("Lobby"));
        dialog->OnOK();
        return dialog->result();
    });
    Child<QPushButton>(view, 1626)->click();
    // With an empty directory the lowest code is offered, and 0000 is not allowed, so that is
    // 0001.
    EXPECT_EQ(offered, QStringLiteral("0001"));
    std::vector<Slot> table = Slots();
    EXPECT_EQ(table[0].user, -1);
    EXPECT_EQ(table[0].code, QStringLiteral("0001"));
    EXPECT_EQ(table[0].subsets, (std::array<bool, 4>{true, false, false, false}));
    ASSERT_EQ(view->List()->GetItemCount(), 1);
    EXPECT_EQ(view->List()->GetItemText(0, 1), QStringLiteral("-"));

    // A cardholder's entry keeps its subsets when edited here.
    const int holder = AddCardholder(m_set, {"Ward", "Ann"});
    // The code is deliberately shorter than the 4 digits in force, to see how the dialog treats
    // it.
    WriteSlot(FirstEntryID() + 1, holder, QStringLiteral("12"), QStringLiteral("Ward Ann"),
              {false, true, false, true});
    // The row was written behind the view's back, so the list must be refilled before it can be
    // selected.
    view->FillList();
    ASSERT_EQ(view->List()->GetItemCount(), 2);
    EXPECT_EQ(view->List()->GetItemText(0, 0), QStringLiteral("0001"));
    EXPECT_EQ(view->List()->GetItemText(1, 1), QStringLiteral("Ward Ann"));
    EXPECT_EQ(view->List()->GetItemText(1, 4), QStringLiteral("B, D"));
    SelectCode(QStringLiteral("12"));
    QString shown;
    std::array<bool, 4> shownSubsets{};
    m_dialogs.Then([&](QObject* object, const std::function<int()>&) {
        auto* dialog = qobject_cast<CDlgEditPhoneEntry*>(object);
        dialog->show();
        shown = Child<QLineEdit>(dialog, 1109)->text();
        // In the dialog the subset boxes A to D are 1689 to 1692; on the cardholder's page they
        // are 1693 to 1696.
        for (int i = 0; i < 4; ++i)
            shownSubsets[size_t(i)] = Child<QCheckBox>(dialog, 1689 + i)->isChecked();
        dialog->OnOK();
        return dialog->result();
    });
    m_doc.SetDataToProgram(false);
    Child<QPushButton>(view, 1019)->click();
    // The dialog pads the stored "12" to four digits. The padded code differs from the stored one,
    // so OK writes it and sets the flag although nothing was typed.
    EXPECT_EQ(shown, QStringLiteral("0012"));
    EXPECT_EQ(shownSubsets, (std::array<bool, 4>{false, true, false, true}));
    table = Slots();
    EXPECT_EQ(table[1].code, QStringLiteral("0012"));
    EXPECT_EQ(table[1].user, holder);
    EXPECT_EQ(table[1].subsets, (std::array<bool, 4>{false, true, false, true}));
    EXPECT_TRUE(m_doc.GetDataToProgram());

    // OK without a change writes nothing.
    m_doc.SetDataToProgram(false);
    // The row now has to be found by its padded code. Since dialog and table agree this time, OK
    // has nothing to save.
    SelectCode(QStringLiteral("0012"));
    m_dialogs.Then([](QObject* object, const std::function<int()>&) {
        auto* dialog = qobject_cast<CDlgEditPhoneEntry*>(object);
        dialog->OnOK();
        return dialog->result();
    });
    Child<QPushButton>(view, 1019)->click();
    EXPECT_FALSE(m_doc.GetDataToProgram());

    // Delete frees the slot and the cardholder's flag.
    CSetUsers2& users = g_setUsers2;
    ASSERT_TRUE(users.FindFirst(Crit("UserID") == holder));
    users.Edit();
    users.m_GotPhoneEntryNumbers = true;
    users.Update();
    SelectCode(QStringLiteral("0012"));
    Child<QPushButton>(view, 1020)->click();
    table = Slots();
    EXPECT_EQ(table[1].user, 0);
    EXPECT_EQ(table[1].code, QStringLiteral("0000"));
    EXPECT_EQ(table[1].subsets, (std::array<bool, 4>{false, false, false, false}));
    EXPECT_EQ(table[1].group, 0);
    EXPECT_FALSE(Row(holder).m_GotPhoneEntryNumbers);
    // The entry without a cardholder, 0001, is the one that remains.
    EXPECT_EQ(view->List()->GetItemCount(), 1);
}

TEST_F(PhoneEntryViewTest, DialogRefusals) {
    SetCodeLength(4);
    // Any user other than 0 will do here; it makes 0005 a code in use.
    WriteSlot(FirstEntryID(), 7, QStringLiteral("0005"), QStringLiteral("Ward"));
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"12", "Please enter a 4 digit directory code."},
        {"0000", "Directory Entry 0000 is not allowed."},
        {"0005", "The entered directory code 0005 is already in use."},
    };
    for (const auto& c : cases) {
        m_boxes.Clear();
        // A new dialog for each case: result() starts out as Rejected, so finding that value after
        // OnOK() shows the dialog was not accepted.
        CDlgEditPhoneEntry dialog(CDlgEditPhoneEntry::MODE_ADD);
        dialog.show();
        Child<QLineEdit>(&dialog, 1109)->setText(QString::fromLatin1(c.code));
        dialog.OnOK();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << c.code;
        EXPECT_EQ(m_boxes.Texts(), QStringList{QString::fromLatin1(c.message)}) << c.code;
    }
}

// --- Programming ---

class DirectoryProgrammingTest : public DirectoryTest {
protected:
    // The member hides the free function of the same name, hence the leading :: in the call.
    void AddController(int node, std::array<bool, 4> subsets) {
        ASSERT_NE(
            ::AddController(
                m_doc, g_setTarviks2,
                {.nodeId = 1, .net = 1, .node = uint8_t(node), .accessEntry = true, .subsets = subsets}),
            0);
    }
    static QString ImageName(int node) { return QString::asprintf("Tarvik1%d.dat", node); }
    // Bytes 0-2 of the directory entry of slot index in a controller's image.
    QByteArray Entry(int node, int index) {
        // The image is opened only to find where the directory chain starts; the bytes are then
        // cut from the file itself. Entries are 48 bytes apart after 16 leading bytes, so slot 0
        // is at page + 16 and slot 1 at page + 64. Past the end of the file mid() returns fewer
        // bytes, which fails the comparison.
        CTKPageFile image;
        EXPECT_TRUE(image.OpenImage(m_doc.BuildPath(PATH_TARVIKS, ImageName(node)), false, 0, 0, nullptr));
        EXPECT_TRUE(image.SeekChainHead(TK_CHAIN_DIRECTORY));
        const qint64 page = image.Position();
        return ReadWholeFile(m_doc.BuildPath(PATH_TARVIKS, ImageName(node)))
            .mid(int(page) + 16 + 48 * index, 3);
    }
    // Sets the flag itself, so a test can program repeatedly without editing in between. Returns
    // the document's command count after the run.
    int Program() {
        CNetCommandQueue queue = DocumentQueue(m_doc);
        const CProgrammingServices services = DocumentProgrammingServices(m_doc, queue);
        m_doc.SetDataToProgram(true);
        EXPECT_TRUE(ProgramControllers(services, 0));
        return m_doc.m_nNetCommandCount;
    }
};

TEST_F(DirectoryProgrammingTest, AnEntryReachesOnlyControllersSharingASubset) {
    SetCodeLength(2);
    // The two controllers have no subset in common, so an entry in B alone belongs to the second
    // and not to the first.
    AddController(1, {true, false, false, false});
    AddController(2, {false, true, false, false});
    const int first = FirstEntryID();
    WriteSlot(first, 0, QStringLiteral("0000"), QStringLiteral("Zz")); // free, stale tenant
    AddCardholder(m_set, {"Ward", "Ann"});
    SortReportByTenant();
    CTabUserDirectory* page = OpenDirectoryPage(Select(QStringLiteral("Ward Ann")));
    // A new entry starts with subset A on, so A must be switched off to keep it away from
    // controller 1.
    Child<QCheckBox>(page, 1693)->click(); // A off
    Child<QCheckBox>(page, 1694)->click(); // B on
    Assign(page, QStringLiteral("34"));
    ASSERT_EQ(Slots()[0].code, QStringLiteral("34"));

    const int queued = Program();
    // Without this, the comparison of the two runs below could pass with zero commands.
    ASSERT_GT(queued, 0);
    EXPECT_EQ(Entry(2, 0), QByteArray::fromHex("0022C0"));
    EXPECT_EQ(Entry(1, 0), QByteArray::fromHex("000000"));

    // The report's sort must not influence programming: with unchanged data the count is the same
    // as before.
    SortReportByTenant();
    EXPECT_EQ(Program(), queued);
}

// --- The display message editor ---

class DisplayMessageTest : public ::testing::Test {
protected:
    // The setting is global and outlives the test, so the 20 character width is put back for
    // whatever runs next.
    void TearDown() override { theApp.m_acbProgramSetting.m_b20CharDisplay = 1; }
};

// When the spare space is odd, the extra blank goes to the right: HELLO leaves 11 of 16, split 5
// and 6, and 15 of 20, split 7 and 8. Outer blanks and bars are removed before centring, so "
// |AB|" is centred as AB. A line of 17 characters does not fit 16, and is returned unchanged with
// false.
TEST_F(DisplayMessageTest, CentringOnBothWidths) {
    const struct {
        const char* line;
        int width;
        const char* centred;
        bool fits;
    } cases[] = {
        {"HELLO", 16, "     HELLO      ", true},
        {"HELLO", 20, "       HELLO        ", true},
        {"   ", 16, "                ", true},
        {" |AB|", 16, "       AB       ", true},
        {"ABCDEFGHIJKLMNOPQ", 16, "ABCDEFGHIJKLMNOPQ", false},
    };
    for (const auto& c : cases) {
        // CenterLine rewrites its argument, so each case works on its own copy.
        QString line = QString::fromLatin1(c.line);
        EXPECT_EQ(CDlgEditDisplayMessage::CenterLine(line, c.width), c.fits) << c.line;
        EXPECT_EQ(line, QString::fromLatin1(c.centred)) << c.line << " " << c.width;
    }
}

TEST_F(DisplayMessageTest, TypedTextSurvivesAWidthSwitchAndCancelKeepsTheWidth) {
    ScriptedMessageBox boxes;
    theApp.m_acbProgramSetting.m_b20CharDisplay = 1;
    CDlgEditDisplayMessage dialog;
    dialog.m_strTop = QStringLiteral(" VELTOR ACCESS          ");
    dialog.m_strBottom = QStringLiteral("Welcome");
    dialog.m_nTopNumber = 7;
    dialog.m_nBottomNumber = 8;
    dialog.show();
    EXPECT_EQ(Child<QLabel>(&dialog, 1681)->text(), QStringLiteral("# 7"));
    EXPECT_EQ(dialog.TopLine()->Width(), 20);
    CDisplayLineEdit* bottom = dialog.BottomLine();
    bottom->setFocus();
    QTest::keyClick(bottom, Qt::Key_Home);
    // Typing replaces characters: the three keys take the place of "Wel", and the bar is not kept,
    // so "Welcome" ends as "Hicome" rather than "Hilcome".
    QTest::keyClicks(bottom, QStringLiteral("Hi|"));
    Child<QRadioButton>(&dialog, 1259)->click();
    EXPECT_EQ(bottom->Width(), 16);
    EXPECT_EQ(bottom->Line(), QStringLiteral("Hicome          "));
    Child<QPushButton>(&dialog, 1021)->click();
    // Six characters in 16 leave 10 blanks, five on each side.
    EXPECT_EQ(bottom->Line(), QStringLiteral("     Hicome     "));
    dialog.OnOK();
    // OK hands back lines at the new width. The top line loses nothing but trailing blanks.
    EXPECT_EQ(dialog.m_strTop, QStringLiteral(" VELTOR ACCESS  "));
    EXPECT_EQ(dialog.m_strBottom, QStringLiteral("     Hicome     "));
    EXPECT_EQ(boxes.Count(), 0);

    CDlgEditDisplayMessage second;
    second.m_strTop = QStringLiteral("Top");
    second.show();
    // The width chosen in the first dialog is what the next one opens with.
    EXPECT_EQ(second.TopLine()->Width(), 16);
    Child<QRadioButton>(&second, 1258)->click();
    second.reject();
    // Cancel leaves the caller's text alone, not even padding it to the display width.
    EXPECT_EQ(second.m_strTop, QStringLiteral("Top"));
    // The width is the exception: the choice made with the radio button remains in the global
    // setting although the dialog was cancelled.
    EXPECT_EQ(theApp.m_acbProgramSetting.m_b20CharDisplay, 1);
}

} // namespace
