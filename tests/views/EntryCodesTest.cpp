// The entry codes view: pages of codes, the live codes listed in order, suspending, renaming and
// deleting codes, and the cardholder right.
#include "application/EntryCodes.h"
#include "CardholderViewFixture.h"
#include "support/Printers.h"
#include "views/DlgEntryCode.h"
#include "views/IconButton.h"
#include "views/ListCtrlEx.h"
#include "views/RPEntryCodes.h"
#include "views/RPUser.h"
#include "views/TabUserEntryCodes.h"

#include <QCheckBox>
#include <QListWidget>
#include <QSqlQuery>

namespace {

// Entry codes given out on the cardholder editor's page and in the media menu's entry codes view,
// on an installation opened by the document.
class EntryCodesTest : public CardholderViewTest {
protected:
    // The set is made before the cardholders because its id is passed to both. The tree shows a
    // cardholder as "Smith John", while the entry codes view shows "John Smith".
    void SetUp() override {
        CardholderViewTest::SetUp();
        m_set = AddSet(QStringLiteral("Staff"));
        m_john = AddCardholder(m_set, {"Smith", "John"});
        m_jane = AddCardholder(m_set, {"Doe", "Jane"});
        m_boxes.AllowOkBoxes();
    }

    // Writes a row straight through the shared recordset, without the views, so a test can set up
    // states such as a removed code. The defaults give an enabled, unassigned code in group 0.
    static qint32 AddCode(const QString& code, qint32 user = 0, bool suspended = false, bool deleted = false,
                          quint8 group = 0) {
        CSetEntryCodes& set = g_setEntryCodes;
        set.AddNew();
        set.m_Code = code;
        // The number is stored beside the text, as FillTo() also does: "9000005" goes with
        // 9000005.0.
        set.m_dCode = EntryCodeValue(code);
        set.m_UserID = user;
        set.m_Suspended = suspended;
        set.m_Deleted = deleted;
        set.m_ValidationGroup = group;
        set.Update();
        // Moves to the row just written so that the id read next is its own. The id is taken
        // before Requery() reloads the recordset.
        set.SetBookmark(set.GetLastModifiedBookmark());
        const qint32 id = set.m_EntryCodeID;
        set.Requery();
        return id;
    }
    // Rows of codes "9000000" upwards until the table holds total rows.
    static void FillTo(int total) {
        // Numbering starts at the present row count, so a later call carries on with new codes.
        // With one row in the table and a total of 126, n runs from 1 to 125 and adds 9000001 to
        // 9000125; a table that already holds the total gets nothing.
        CTransaction transaction(g_setEntryCodes);
        for (int n = Query("SELECT COUNT(*) FROM EntryCodes").toInt(); n < total; ++n)
            g_setEntryCodes.File()->Exec(
                QStringLiteral(
                    "INSERT INTO EntryCodes (Code, dCode, Suspended, UserID, Deleted, ValidationGroup) "
                    "VALUES (?, ?, 0, 0, 0, 0)"),
                {QString::number(9000000 + n), 9000000.0 + n});
        transaction.Commit();
        // The rows went in by plain SQL, so the recordset is reloaded to take them in.
        g_setEntryCodes.Requery();
    }
    // Gives the first column of the first row, or an invalid QVariant when there is no row. The
    // values are bound to the question marks in order.
    static QVariant Query(const char* sql, const QVariantList& values = {}) {
        QSqlQuery query(g_setEntryCodes.File()->Database());
        // Checks here use EXPECT because a fatal ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(query.prepare(QString::fromLatin1(sql)));
        for (const QVariant& v : values)
            query.addBindValue(v);
        EXPECT_TRUE(query.exec());
        return query.next() ? query.value(0) : QVariant();
    }
    // Rows marked Deleted are counted too, which is what the page arithmetic needs.
    static int Rows() { return Query("SELECT COUNT(*) FROM EntryCodes").toInt(); }
    // "Code|Suspended|UserID|Deleted" of a row.
    static QString Row(qint32 id) {
        // Reads the database rather than the recordset, so it shows what was really stored. Flags
        // come out as 0 or 1, and an id without a row gives "none".
        QSqlQuery query(g_setEntryCodes.File()->Database());
        query.prepare(
            QStringLiteral("SELECT Code, Suspended, UserID, Deleted FROM EntryCodes WHERE EntryCodeID = ?"));
        query.addBindValue(id);
        EXPECT_TRUE(query.exec());
        if (!query.next())
            return QStringLiteral("none");
        return QStringLiteral("%1|%2|%3|%4")
            .arg(query.value(0).toString())
            .arg(query.value(1).toInt())
            .arg(query.value(2).toInt())
            .arg(query.value(3).toInt());
    }
    static bool GotEntryCodes(int userID) {
        // The views may have written the cardholder since the last load, so the recordset is
        // reloaded before the flag is read.
        g_setUsers2.Requery();
        EXPECT_TRUE(g_setUsers2.FindFirst(Crit("UserID") == userID));
        return g_setUsers2.m_GotEntryCodes;
    }

    // The editor of the cardholder, on its entry-codes page.
    CTabUserEntryCodes* Page(const char* name) {
        // The tree is opened once and reused by later calls, until View() replaces it and clears
        // the pointer.
        if (!m_menu)
            m_menu = ShowTree();
        // Selecting the cardholder brings the editor into pane (0, 1), so the pane is fetched only
        // afterwards. Leaving another cardholder this way also makes the editor write that one's
        // flag.
        m_menu->Tree()->setCurrentItem(Find(m_menu->Tree(), QString::fromLatin1(name)));
        auto* form = qobject_cast<CRPUser*>(GetPaneWnd(0, 1));
        EXPECT_NE(form, nullptr);
        if (!form)
            return nullptr;
        form->findChild<QPushButton*>(QStringLiteral("id1503"))->click();
        return form->EntryCodesPage();
    }
    // Goes through the page's own edit box and button, so a refusal ends up in m_boxes as it would
    // for a user.
    static void Assign(CTabUserEntryCodes* page, const QString& code) {
        page->CodeEdit()->setText(code);
        page->findChild<QPushButton*>(QStringLiteral("id1496"))->click();
    }

    // The entry codes view, opened through the media menu.
    CRPEntryCodes* View() {
        EXPECT_TRUE(m_frame->OnCommand(ID_VIEW_MEDIA));
        QTest::mouseClick(GetPaneWnd(0, 0)->findChild<CIconButton*>(QStringLiteral("id1426")),
                          Qt::LeftButton);
        // The media menu has taken the tree's pane, so the pointer is dropped and the next Page()
        // opens the tree again.
        m_menu = nullptr;
        return qobject_cast<CRPEntryCodes*>(GetPaneWnd(0, 1));
    }
    // One string per row, the cells joined by bars with the image index last, as in "10|John
    // Smith|-|Enabled|image 1".
    static QStringList ListRows(const CListCtrlEx* list) {
        QStringList rows;
        for (int r = 0; r < list->GetItemCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < list->GetColumnCount(); ++c)
                cells << list->GetItemText(r, c);
            rows << cells.join(u'|') + QStringLiteral("|image %1").arg(list->GetItemImage(r));
        }
        return rows;
    }
    // Sets the state of every row, so an earlier selection is cleared; a code that isn't listed
    // leaves nothing selected.
    static void Select(CRPEntryCodes* view, const QString& code) {
        for (int r = 0; r < view->List()->GetItemCount(); ++r)
            view->List()->SetItemSelected(r, view->List()->GetItemText(r, 0) == code);
    }
    // The next entry-code dialog gets the text and OK; answers how it ended.
    void ScriptCode(const QString& text, int* result = nullptr) {
        // Call this before the click that opens the dialog. The text is captured by value because
        // the step runs after this function has returned, and the variable behind result must live
        // until then. The step clicks OK itself and answers with the dialog's result, so a dialog
        // that refuses the code, and so stays open, counts as Rejected.
        m_dialogs.Then([text, result](QObject* object, const std::function<int()>&) {
            auto* dialog = qobject_cast<CDlgEntryCode*>(object);
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return int(QDialog::Rejected);
            dialog->findChild<QLineEdit*>(QStringLiteral("id1505"))->setText(text);
            dialog->findChild<QPushButton*>(QStringLiteral("id1"))->click();
            if (result)
                *result = dialog->result();
            return dialog->result();
        });
    }

    ScriptedDialogs m_dialogs;
    // Null while the tree isn't shown, which tells Page() to open it.
    CMenuUsers* m_menu = nullptr;
    int m_set = 0;
    int m_john = 0;
    int m_jane = 0;
};

// One new page per 127 rows, counted over the whole table with removed rows; a revived row takes
// none. The installation's module holds 40 pages.
TEST_F(EntryCodesTest, EveryHundredAndTwentySeventhRowTakesAPage) {
    // A removed row counts towards the 127 as well: this one and the 125 that FillTo() adds make
    // 126.
    const qint32 removed = AddCode(QStringLiteral("4321"), 0, true, true);
    FillTo(126);
    // Leaves room for exactly one more page in the module.
    m_doc.m_nUsedPages = kSmallestModule - 1;
    CRPEntryCodes* view = View();
    ASSERT_NE(view, nullptr);

    ScriptCode(QStringLiteral("5001"));
    view->findChild<QPushButton*>(QStringLiteral("id1625"))->click();
    EXPECT_EQ(Rows(), 127);
    EXPECT_EQ(m_doc.m_nUsedPages, kSmallestModule - 1) << "row 127 is still on the first page";
    EXPECT_TRUE(m_doc.GetDataToProgram());

    // Row 128 is the first one past 127, so it takes the module's last free page.
    ScriptCode(QStringLiteral("5002"));
    view->findChild<QPushButton*>(QStringLiteral("id1625"))->click();
    EXPECT_EQ(Rows(), 128);
    EXPECT_EQ(m_doc.m_nUsedPages, kSmallestModule);

    // 254 is twice 127, so the second page is full too. Row 255 would need a third page, and both
    // the view's dialog and the cardholder's page must refuse it.
    FillTo(254);
    // Cleared so that the check below shows that a refused code doesn't set the mark again.
    m_doc.SetDataToProgram(false);
    // QDialog::Rejected is 0, so starting at -1 keeps a dialog that never opened from passing as a
    // refusal.
    int result = -1;
    ScriptCode(QStringLiteral("5003"), &result);
    view->findChild<QPushButton*>(QStringLiteral("id1625"))->click();
    EXPECT_EQ(result, QDialog::Rejected) << "the dialog stays open";
    CTabUserEntryCodes* page = Page("Smith John");
    ASSERT_NE(page, nullptr);
    Assign(page, QStringLiteral("5004"));
    EXPECT_EQ(m_boxes.Texts(), QStringList({"Not enough memory to allocate the requested entry code.",
                                            "Not enough memory to allocate the requested entry code."}));
    EXPECT_EQ(Rows(), 254);
    EXPECT_EQ(m_doc.m_nUsedPages, kSmallestModule);
    EXPECT_FALSE(m_doc.GetDataToProgram());

    m_boxes.Clear();
    // The removed row with this code is used again, so it works although the module is full. Its
    // Deleted and Suspended flags go back to 0 and John becomes its owner, while the counts of
    // rows and pages stay the same.
    Assign(page, QStringLiteral("4321"));
    EXPECT_EQ(m_boxes.Count(), 0);
    EXPECT_EQ(Rows(), 254);
    EXPECT_EQ(m_doc.m_nUsedPages, kSmallestModule);
    EXPECT_EQ(Row(removed), QStringLiteral("4321|0|%1|0").arg(m_john)) << "the Suspended box was clear";
    EXPECT_EQ(page->List()->currentItem()->text(), QStringLiteral("4321"));
    EXPECT_TRUE(m_doc.GetDataToProgram());
    auto* form = qobject_cast<CRPUser*>(GetPaneWnd(0, 1));
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("id1472"))->isVisibleTo(form)) << "the editor's icon";
}

TEST_F(EntryCodesTest, TheViewListsLiveCodesInNumericOrder) {
    // Group 2 gets a name of its own so that the view can be seen to show the stored name; group 0
    // keeps "Validation Group 0".
    g_setValidationGroup.Requery();
    ASSERT_TRUE(g_setValidationGroup.FindFirst(Crit("ValidationGroupNumber") == 2));
    g_setValidationGroup.Edit();
    g_setValidationGroup.m_Name = QStringLiteral("Night Shift");
    g_setValidationGroup.Update();
    // Added out of order on purpose. Sorted as text the live codes would run 0012, 10, 12, 9, but
    // by number they run 9, 10, 0012, 12. The removed 7 would come first if it were listed.
    AddCode(QStringLiteral("10"), m_john, false, false, 2);
    AddCode(QStringLiteral("9"), 0, true, false, 2);
    AddCode(QStringLiteral("0012"));
    AddCode(QStringLiteral("12"), 0, false, false, 2);
    AddCode(QStringLiteral("7"), 0, true, true, 2);
    CRPEntryCodes* view = View();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(m_frame->windowTitle().endsWith(QStringLiteral("Entry codes")))
        << m_frame->windowTitle().toStdString();
    // Code 10 is in group 2 as well, but it has a cardholder, so its group cell is a dash.
    // Unassigned codes show the dash for the cardholder and the group's name instead. Image 0 goes
    // with Suspended and image 1 with Enabled.
    EXPECT_EQ(ListRows(view->List()),
              QStringList({"9|-|Night Shift|Suspended|image 0", "10|John Smith|-|Enabled|image 1",
                           "0012|-|Validation Group 0|Enabled|image 1", "12|-|Night Shift|Enabled|image 1"}));
    // The recordset keeps the view's order but sees the removed row again.
    g_setEntryCodes.MoveLast();
    EXPECT_EQ(g_setEntryCodes.m_Code, QStringLiteral("12"));
    EXPECT_TRUE(g_setEntryCodes.FindFirst(Crit("Code") == QStringLiteral("7")));
}

TEST_F(EntryCodesTest, SuspendedActsOnTheSelectedCodeNotOnTheTypedOne) {
    const qint32 mine = AddCode(QStringLiteral("1111"), m_john);
    const qint32 theirs = AddCode(QStringLiteral("2222"), m_jane);
    CTabUserEntryCodes* page = Page("Smith John");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->List()->currentItem()->text(), QStringLiteral("1111"));
    EXPECT_EQ(page->CodeEdit()->text(), QStringLiteral("1111"));
    // Jane's code is typed while John's 1111 is still the selected item, so a page that went by
    // the edit box would suspend the wrong row.
    page->CodeEdit()->setText(QStringLiteral("2222"));
    page->findChild<QCheckBox*>(QStringLiteral("id1506"))->click();
    EXPECT_EQ(Row(mine), QStringLiteral("1111|1|%1|0").arg(m_john));
    EXPECT_EQ(Row(theirs), QStringLiteral("2222|0|%1|0").arg(m_jane));
    EXPECT_TRUE(m_doc.GetDataToProgram());

    // Another cardholder's code is refused on the page and in the view.
    m_doc.SetDataToProgram(false);
    // 2222 is a live code of Jane's, so both routes must end in the same message, leave her row
    // alone and keep the data mark clear.
    Assign(page, QStringLiteral("2222"));
    CRPEntryCodes* view = View();
    ASSERT_NE(view, nullptr);
    ScriptCode(QStringLiteral("2222"));
    view->findChild<QPushButton*>(QStringLiteral("id1625"))->click();
    EXPECT_EQ(m_boxes.Texts(), QStringList({"This entry code is used.", "This entry code is used."}));
    EXPECT_EQ(Row(theirs), QStringLiteral("2222|0|%1|0").arg(m_jane));
    EXPECT_EQ(Rows(), 2);
    EXPECT_FALSE(m_doc.GetDataToProgram());
}

TEST_F(EntryCodesTest, EditingAnUnassignedCodeRenamesItsOwnRow) {
    const qint32 held = AddCode(QStringLiteral("2222"), m_jane);
    const qint32 code = AddCode(QStringLiteral("1234"), 0, true, false, 3);
    // The two codes above count as rows, so 125 are filled in to reach 127.
    FillTo(127); // a new row would need a page, and there is none
    m_doc.m_nUsedPages = kSmallestModule;
    CRPEntryCodes* view = View();
    ASSERT_NE(view, nullptr);
    // The cases build on one another and act on the same row: the first is refused and leaves
    // 1234, the second turns it into 5678, and the third selects it under that new name.
    const struct {
        const char* selected;
        const char* typed;
        const char* stored;
        const char* box;
    } cases[] = {
        {"1234", "2222", "1234|1|0|0", "This entry code is used."},
        {"1234", "5678", "5678|0|0|0", nullptr},
        {"5678", "5678", "5678|0|0|0", nullptr}, // unchanged: rewritten, enabled again
    };
    for (const auto& c : cases) {
        m_boxes.Clear();
        Select(view, QString::fromLatin1(c.selected));
        ScriptCode(QString::fromLatin1(c.typed));
        view->findChild<QPushButton*>(QStringLiteral("id1505"))->click();
        // The row starts out suspended. The refused rename leaves that flag at 1, while the two
        // accepted ones reset it to 0.
        EXPECT_EQ(Row(code), QString::fromLatin1(c.stored)) << c.typed;
        EXPECT_EQ(m_boxes.Texts(), c.box ? QStringList{QString::fromLatin1(c.box)} : QStringList())
            << c.typed;
        // The row count and the page count stay put, which shows that the edit rewrites the row
        // instead of adding one.
        EXPECT_EQ(Rows(), 127) << c.typed;
        EXPECT_EQ(m_doc.m_nUsedPages, kSmallestModule) << c.typed;
    }
    // The row began in group 3, so an accepted edit resets the group as well.
    EXPECT_EQ(Query("SELECT ValidationGroup FROM EntryCodes WHERE EntryCodeID = ?", {code}).toInt(), 0);
    EXPECT_EQ(Row(held), QStringLiteral("2222|0|%1|0").arg(m_jane));
}

TEST_F(EntryCodesTest, DeletingTheLastLiveCodeClearsTheCardholdersFlag) {
    const qint32 kept = AddCode(QStringLiteral("1111"), m_john);
    const qint32 surrendered = AddCode(QStringLiteral("3333"), m_john);
    AddCode(QStringLiteral("4444"), m_jane);
    CTabUserEntryCodes* page = Page("Smith John");
    ASSERT_NE(page, nullptr);
    // John's codes are listed as 1111 and 3333, so row 1 is the one to surrender.
    page->List()->setCurrentRow(1);
    ASSERT_EQ(page->List()->currentItem()->text(), QStringLiteral("3333"));
    // The page asks before it deletes, so the answer has to be ready before the click.
    m_boxes.Answer(IDYES);
    page->findChild<QPushButton*>(QStringLiteral("id1497"))->click();
    // Deleting on the page only marks the row Deleted: the owner's id stays and Suspended remains
    // 0.
    EXPECT_EQ(Row(surrendered), QStringLiteral("3333|0|%1|1").arg(m_john))
        << "the cardholder stays on the row";
    EXPECT_EQ(page->List()->count(), 1);
    // Moving to Jane makes the editor save John. His flag stays set because 1111 is still live.
    Page("Doe Jane");
    EXPECT_TRUE(GotEntryCodes(m_john)) << "written by the editor when John was left";

    CRPEntryCodes* view = View();
    ASSERT_NE(view, nullptr);
    Select(view, QStringLiteral("1111"));
    view->findChild<QPushButton*>(QStringLiteral("id1627"))->click();
    EXPECT_EQ(m_boxes.Count(), 1) << "only the surrender asked";
    // Deleting in the view works differently from the page: it doesn't ask, clears the owner, and
    // sets Suspended along with Deleted.
    EXPECT_EQ(Row(kept), QStringLiteral("1111|1|0|1"));
    // 3333 still carries John's id, but it is marked Deleted and so doesn't keep his flag set.
    EXPECT_FALSE(GotEntryCodes(m_john));
    EXPECT_TRUE(GotEntryCodes(m_jane));
    EXPECT_EQ(ListRows(view->List()), QStringList({"4444|Jane Doe|-|Enabled|image 1"}));

    // Given to another cardholder, the surrendered code is the same row again, with no page.
    const int pages = m_doc.m_nUsedPages;
    Assign(Page("Doe Jane"), QStringLiteral("3333"));
    EXPECT_EQ(Row(surrendered), QStringLiteral("3333|0|%1|0").arg(m_jane));
    // The rows are still 1111, 3333 and 4444, since the surrendered row was taken over by Jane.
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(m_doc.m_nUsedPages, pages);
}

TEST_F(EntryCodesTest, WithoutTheCardholderRightNothingIsWritten) {
    // The code is added before the login without the right, so there is a row that a stray write
    // could change.
    const qint32 code = AddCode(QStringLiteral("1111"), m_john);
    LogInWithoutCardholderRight();
    CTabUserEntryCodes* page = Page("Smith John");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("id1496"))->isVisibleTo(page));
    EXPECT_FALSE(page->findChild<QCheckBox*>(QStringLiteral("id1506"))->isEnabled());
    // click() still fires on a button that is merely hidden, so this checks that the handlers
    // refuse by themselves and don't rely on the button being out of sight.
    Assign(page, QStringLiteral("2222"));
    page->findChild<QPushButton*>(QStringLiteral("id1497"))->click();
    // click() does nothing on a disabled check box, so the handler is called directly.
    page->OnCheckSuspended();
    CRPEntryCodes* view = View();
    ASSERT_NE(view, nullptr);
    Select(view, QStringLiteral("1111"));
    // Add, edit and delete in the view, each clicked although hidden. The checks below then find
    // the row, the row count and the data mark unchanged, and no message shown.
    for (int id : {1625, 1505, 1627}) {
        auto* button = view->findChild<QPushButton*>(QStringLiteral("id%1").arg(id));
        EXPECT_FALSE(button->isVisibleTo(view)) << id;
        button->click();
    }
    EXPECT_EQ(Row(code), QStringLiteral("1111|0|%1|0").arg(m_john));
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(m_boxes.Count(), 0);
    EXPECT_FALSE(m_doc.GetDataToProgram());
}

} // namespace
