// The card and transmitter block forms: what a block entered through the form writes, refusals
// that write nothing, deletes after a program, and the right the forms need.
#include "BlocksFixture.h"

#include "application/CVApp.h"
#include "views/DlgChangeMediaStatus.h"
#include "views/DlgNewMediaBlock.h"
#include "views/IntEdit.h"
#include "views/ListCtrlEx.h"
#include "views/RPMediaBlocks.h"
#include "views/ViewClasses.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// Opens the real card and transmitter forms and works them through their controls, then checks the
// lists, the tables, the pages used and the memory images. A modal dialog would block a test, so
// what happens in it is queued in dialogs before the click that opens it, and message boxes are
// recorded in boxes. A form reports that controllers need new data by raising the document's
// data-to-program flag, so tests lower it first and read it afterwards. Blocks made directly
// through CMediaBlocks leave the page count alone, so tests set it by hand.
class BlockViewsTest : public BlocksTest {
protected:
    // The flag is lowered last, so that a raised one later on comes from the test and not from the
    // setup.
    void SetUp() override {
        BlocksTest::SetUp();
        boxes.AllowOkBoxes();
        m_doc.SetDataToProgram(false);
    }
    // The operator is global. Without the reset, a test that takes rights away would hide buttons
    // in the next one.
    void TearDown() override {
        theApp.m_operator = COperator();
        BlocksTest::TearDown();
    }

    // Creates the form from its class name through CViewClasses rather than with new, so the test
    // also shows that the form can be found there. The caller owns the result.
    template <class Form>
    std::unique_ptr<Form> Open() {
        std::unique_ptr<QWidget> view(CViewClasses::Create(Form::staticMetaObject.className()));
        EXPECT_TRUE(view);
        return std::unique_ptr<Form>(qobject_cast<Form*>(view.release()));
    }

    // Controls carry their number in the object name, so 1024 is looked up as "id1024". The result
    // is null if the form has no such button.
    static QPushButton* ButtonOf(QWidget* form, int id) {
        return form->findChild<QPushButton*>(QStringLiteral("id%1").arg(id));
    }

    // The next new-block dialog gets a name and a range and its OK; it answers what OK left.
    void FillNewBlock(const QString& name, const QString& start, const QString& end) {
        // The values are captured by copy, because the function runs later, when the form opens
        // the dialog and this call has long returned.
        dialogs.Then([=](QObject* object, const std::function<int()>&) {
            auto* dialog = qobject_cast<QDialog*>(object);
            dialog->findChild<QLineEdit*>(QStringLiteral("id1463"))->setText(name);
            dialog->findChild<CIntEdit*>(QStringLiteral("id1117"))->setText(start);
            dialog->findChild<CIntEdit*>(QStringLiteral("id1131"))->setText(end);
            EXPECT_TRUE(dialog->findChild<QProgressBar*>(QStringLiteral("id1471"))->isHidden());
            // Button 1 is OK. Its click is handled before click() returns, so the result read next
            // already tells whether the dialog accepted.
            dialog->findChild<QPushButton*>(QStringLiteral("id1"))->click();
            return dialog->result();
        });
    }

    // One string per row with the columns joined by "|", so a whole list can be compared at once
    // and empty columns remain visible.
    static QStringList ListRows(CListCtrlEx* list) {
        QStringList rows;
        for (int r = 0; r < list->GetItemCount(); ++r) {
            QStringList columns;
            for (int c = 0; c < list->GetColumnCount(); ++c)
                columns << list->GetItemText(r, c);
            rows << columns.join(u'|');
        }
        return rows;
    }

    // Enters the range in From and To and presses the form's own show button, 1511 for cards or
    // 1472 for transmitters.
    void Show(CRPMediaBlocks* form, int from, int to, int button) {
        form->findChild<CIntEdit*>(QStringLiteral("id1118"))->SetValue(from);
        form->findChild<CIntEdit*>(QStringLiteral("id1132"))->SetValue(to);
        ButtonOf(form, button)->click();
    }

    ScriptedMessageBox boxes;
    ScriptedDialogs dialogs;
};

TEST_F(BlockViewsTest, CardBlockLobbyThroughTheForm) {
    auto form = Open<CRPCards>();
    EXPECT_EQ(form->objectName(), QStringLiteral("CRPCards"));
    // Several rows of a large block may be selected, to be deleted in one action.
    EXPECT_EQ(form->BlockList()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(form->MediaList()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(form->BlockList()->GetItemCount(), 0);
    EXPECT_EQ(form->MediaList()->GetItemCount(), 0);
    FillNewBlock(QStringLiteral("Lobby"), QStringLiteral("1000"), QStringLiteral("1999"));
    ButtonOf(form.get(), 1024)->click();
    EXPECT_EQ(dialogs.Names(), QStringList({"CDlgNewCardBlock"}));
    EXPECT_EQ(boxes.Count(), 0);
    // A page holds 474 numbers, so 1000 to 1999 becomes 1000-1473, 1474-1947 and the remaining 52
    // numbers, 1948-1999. The form makes each page a block of its own and numbers the names.
    EXPECT_EQ(ListRows(form->BlockList()), QStringList({"001|1000|1473|Validation Group 0|[01] Lobby",
                                                        "002|1474|1947|Validation Group 0|[02] Lobby",
                                                        "003|1948|1999|Validation Group 0|[03] Lobby"}));
    EXPECT_EQ(m_doc.m_nUsedPages, 3);
    EXPECT_TRUE(m_doc.GetDataToProgram());
    // New cards start suspended and without a cardholder.
    EXPECT_EQ(Count(g_setCards, "SELECT COUNT(*) FROM Cards WHERE Suspended = 1 AND UserID = 0"), 1000);

    // The whole range of numbers, so that cards created outside 1000 to 1999 would be listed too.
    Show(form.get(), 0, 65535, 1511);
    CListCtrlEx* cards = form->MediaList();
    ASSERT_EQ(cards->GetItemCount(), 1000);
    EXPECT_EQ(ListRows(cards).first(), QStringLiteral("01000||"));
    EXPECT_EQ(ListRows(cards).last(), QStringLiteral("01999||"));
    // ASSERT stops at the first wrong icon instead of reporting up to a thousand.
    for (int r = 0; r < cards->GetItemCount(); ++r)
        ASSERT_EQ(cards->GetItemImage(r), 2) << r;
    // From above To lists nothing, without a box.
    Show(form.get(), 1500, 1400, 1511);
    EXPECT_EQ(cards->GetItemCount(), 0);
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(BlockViewsTest, RefusedBlocksWriteNothing) {
    CMediaBlocks(EMediaKind::Cards).CreateBlock(1000, 1999, QStringLiteral("Lobby"), 0);
    // Three pages for the thousand cards created above, the number the memory checks below count
    // from.
    m_doc.m_nUsedPages = 3;
    // With three pages used, a smallest memory of 3 leaves none and 5 leaves two, while a block of
    // 1000 needs three. The first two cases are refused before any dialog opens. With 120 pages
    // there is room, so the range itself is at fault: reversed, overlapping at the single number
    // 1999, one above 65535, or not a number.
    struct Case {
        int smallest;
        const char* start;
        const char* end;
        bool dialog;
        const char* text;
    } cases[] = {
        {-1, "", "", false, "Please learn an TK/II into the installation before setting up any media."},
        {3, "", "", false, "Network is out of memory."},
        {5, "0", "999", true,
         "Out of memory\n\nOnly 2 free pages in the installation.\nRequested block of 1000 requires 3 pages "
         "of memory"},
        {120, "3000", "2999", true, "Invalid block range entered."},
        {120, "1999", "2100", true, "Could not create the new block, since it overlaps the existing block."},
        {120, "0", "65536", true, "Please enter an integer between 0 and 65535."},
        {120, "x", "5", true, "Please enter an integer."},
    };
    auto form = Open<CRPCards>();
    for (const Case& c : cases) {
        m_doc.m_nSmallestEE = c.smallest;
        m_doc.SetDataToProgram(false);
        boxes.Clear();
        // -1 is no dialog result, so it also shows if the dialog did not open at all.
        int result = -1;
        if (c.dialog) {
            dialogs.Then([&](QObject* object, const std::function<int()>&) {
                auto* dialog = qobject_cast<QDialog*>(object);
                dialog->findChild<CIntEdit*>(QStringLiteral("id1117"))->setText(QString::fromUtf8(c.start));
                dialog->findChild<CIntEdit*>(QStringLiteral("id1131"))->setText(QString::fromUtf8(c.end));
                dialog->findChild<QPushButton*>(QStringLiteral("id1"))->click();
                // The dialog stays open: OK did not end it.
                result = dialog->result();
                // Ends the dialog as a cancel would, now that its refusal has been noted.
                return int(QDialog::Rejected);
            });
        }
        ButtonOf(form.get(), 1024)->click();
        // Exactly one box: a refusal must not be followed by a second complaint.
        EXPECT_EQ(boxes.Texts(), QStringList({QString::fromUtf8(c.text)})) << c.text;
        if (c.dialog) {
            EXPECT_EQ(result, int(QDialog::Rejected)) << c.text;
        }
        // The counts are those of the block made at the start, so they would show a partly written
        // block as well as a lost one.
        EXPECT_EQ(Count(g_setCards, "SELECT COUNT(*) FROM Cards"), 1000) << c.text;
        EXPECT_EQ(Count(g_setCardBlocks, "SELECT COUNT(*) FROM CardBlocks"), 3) << c.text;
        EXPECT_EQ(m_doc.m_nUsedPages, 3) << c.text;
        EXPECT_FALSE(m_doc.GetDataToProgram()) << c.text;
    }
    // Checked once after the loop, as the same form served every case.
    EXPECT_EQ(form->BlockList()->GetItemCount(), 3);
}

TEST_F(BlockViewsTest, TransmitterBlockMayCoverCardNumbers) {
    CMediaBlocks(EMediaKind::Cards).CreateBlock(1000, 1999, QStringLiteral("Lobby"), 0);
    auto form = Open<CRPTransmitters>();
    // 475 numbers are one more than a page holds, so the second block has the single number 1474.
    // Cards and transmitters have separate number ranges, so 1000 being taken by a card does not
    // matter.
    FillNewBlock(QStringLiteral("Gate"), QStringLiteral("1000"), QStringLiteral("1474"));
    ButtonOf(form.get(), 1460)->click();
    EXPECT_EQ(dialogs.Names(), QStringList({"CDlgNewTransmitterBlock"}));
    EXPECT_EQ(ListRows(form->BlockList()), QStringList({"00001|1000|1473|Validation Group 0|[01] Gate",
                                                        "00002|1474|1474|Validation Group 0|[02] Gate"}));
    // Only the two pages that the form added. The three of the card block were not counted,
    // because that block was made without a form.
    EXPECT_EQ(m_doc.m_nUsedPages, 2);
    EXPECT_EQ(Count(g_setTransmitters, "SELECT COUNT(*) FROM Transmitters"), 475);
    EXPECT_EQ(
        Count(g_setTransmitterBlocks, "SELECT COUNT(*) FROM TransmitterBlocks WHERE ValidationGroup = 0"), 2);
    // Asks for 1474 to 1480, of which 1474 alone exists. Numbers without a transmitter are left
    // out.
    Show(form.get(), 1474, 1480, 1472);
    EXPECT_EQ(ListRows(form->MediaList()), QStringList({"01474||"}));
}

TEST_F(BlockViewsTest, DatabaseErrorAtThe500thCardLeavesNothingCounted) {
    // The trigger makes SQLite refuse card 1499. The first page, 1000 to 1473, is complete by then
    // and the second has begun, so undoing just the current page would not be enough.
    g_setCards.File()->Exec(
        QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON Cards WHEN NEW.IDNumber = 1499 "
                       "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    auto form = Open<CRPCards>();
    FillNewBlock(QStringLiteral("Lobby"), QStringLiteral("1000"), QStringLiteral("1999"));
    ButtonOf(form.get(), 1024)->click();
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Texts()[0].contains(QStringLiteral("disk I/O error")));
    // The mask leaves the icon bits alone, so the buttons of the box play no part.
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
    EXPECT_EQ(Count(g_setCards, "SELECT COUNT(*) FROM Cards"), 0);
    EXPECT_EQ(Count(g_setCardBlocks, "SELECT COUNT(*) FROM CardBlocks"), 0);
    // The pages and the flag must follow the tables: counting the block before it is written would
    // leave three pages taken by nothing.
    EXPECT_EQ(m_doc.m_nUsedPages, 0);
    EXPECT_FALSE(m_doc.GetDataToProgram());
    EXPECT_EQ(form->BlockList()->GetItemCount(), 0);
}

TEST_F(BlockViewsTest, DeletingABlockAfterProgram) {
    // 5000 to 5473 is exactly one page of 474, and Held takes another with ten cards.
    CMediaBlocks(EMediaKind::Cards).CreateBlock(5000, 5473, QStringLiteral("Dock"), 0);
    CMediaBlocks(EMediaKind::Cards).CreateBlock(6000, 6009, QStringLiteral("Held"), 0);
    AddCardholder(17, QStringLiteral("Ada"), QStringLiteral("Byron"));
    GiveCard(6005, 17);
    // The images have to exist before the delete, since the end of the test reads the change in
    // them.
    ASSERT_TRUE(m_doc.RebuildMemoryImages(0));
    m_doc.m_nUsedPages = 2;
    m_doc.SetDataToProgram(false);
    auto form = Open<CRPCards>();
    Show(form.get(), 5000, 6009, 1511);
    // 474 cards of Dock and 10 of Held.
    ASSERT_EQ(form->MediaList()->GetItemCount(), 484);

    // Nothing is selected yet, so the form asks for a selection instead of a confirmation.
    ButtonOf(form.get(), 1518)->click();
    EXPECT_EQ(boxes.Texts(), QStringList({"Please select the block to be deleted."}));

    // A block holding a card of a cardholder stays, whatever the answer would be.
    boxes.Clear();
    form->BlockList()->SetItemSelected(1, true);
    ButtonOf(form.get(), 1518)->click();
    EXPECT_EQ(
        boxes.Texts(),
        QStringList({"Unable to delete this block of cards.\n\nThis block contains card number(s) which are "
                     "assigned to cardholder(s).\n\nGo to the \"Various Reports\" display to show "
                     "cardholders for this block."}));

    boxes.Clear();
    form->BlockList()->SetItemSelected(1, false);
    form->BlockList()->SetItemSelected(0, true);
    // With No the block stays. The same click with Yes then deletes it, so the answer alone makes
    // the difference.
    boxes.Answer(IDNO);
    ButtonOf(form.get(), 1518)->click();
    EXPECT_EQ(Count(g_setCardBlocks, "SELECT COUNT(*) FROM CardBlocks"), 2);
    boxes.Answer(IDYES);
    ButtonOf(form.get(), 1518)->click();
    EXPECT_EQ(boxes.Texts().last(), QStringLiteral("Are you sure you want to delete this block of cards?"));
    // Held moves up to row 001. The first column is the position in the list and not a fixed
    // number of the block.
    EXPECT_EQ(ListRows(form->BlockList()), QStringList({"001|6000|6009|Validation Group 0|[01] Held"}));
    // The cards listed before are cleared as well, since some of them no longer exist.
    EXPECT_EQ(form->MediaList()->GetItemCount(), 0);
    EXPECT_EQ(Count(g_setCards, "SELECT COUNT(*) FROM Cards WHERE IDNumber BETWEEN 5000 AND 5473"), 0);
    EXPECT_EQ(m_doc.m_nUsedPages, 1);
    EXPECT_TRUE(m_doc.GetDataToProgram());
    // The delete has to reach the image of each node. The byte checked in the header equals the
    // number of blocks left, here 1.
    for (int node : {1, 2}) {
        CTKPageFile image;
        ASSERT_TRUE(image.OpenImage(ImagePath(node), false, 0, 0, nullptr));
        EXPECT_EQ(image.m_header[0x0BA], 1);
    }
}

// The rows of a large block selected together go in one action: from the tables, from every image
// and from the pages used.
TEST_F(BlockViewsTest, SeveralSelectedRowsDeletedInOneAction) {
    // 1500 numbers make three full pages and one of 78: rows 0 to 3 begin at 0, 474, 948 and 1422.
    // Held is row 4, which makes five pages.
    CMediaBlocks(EMediaKind::Cards).CreateBlock(0, 1499, QStringLiteral("Lobby"), 0);
    CMediaBlocks(EMediaKind::Cards).CreateBlock(6000, 6009, QStringLiteral("Held"), 0);
    AddCardholder(17, QStringLiteral("Ada"), QStringLiteral("Byron"));
    GiveCard(6005, 17);
    ASSERT_TRUE(m_doc.RebuildMemoryImages(0));
    m_doc.m_nUsedPages = 5;
    m_doc.SetDataToProgram(false);
    auto form = Open<CRPCards>();
    ASSERT_EQ(form->BlockList()->GetItemCount(), 5);

    // One held block among those selected keeps them all.
    for (int row : {0, 2, 4})
        form->BlockList()->SetItemSelected(row, true);
    // No answer is queued, because the refusal comes before the question.
    ButtonOf(form.get(), 1518)->click();
    EXPECT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(Count(g_setCardBlocks, "SELECT COUNT(*) FROM CardBlocks"), 5);

    boxes.Clear();
    // Held leaves the selection and row 3 joins it, so rows 0, 2 and 3 go. The gap at row 1 would
    // show a delete that takes a range instead of the selected rows.
    form->BlockList()->SetItemSelected(4, false);
    form->BlockList()->SetItemSelected(3, true);
    boxes.Answer(IDYES);
    ButtonOf(form.get(), 1518)->click();
    // One question for the three rows, not one each.
    EXPECT_EQ(boxes.Texts(), QStringList({"Are you sure you want to delete this block of cards?"}));
    // The remaining Lobby block keeps "[02]" in its name although it is now in row 001: names are
    // stored, positions are counted.
    EXPECT_EQ(ListRows(form->BlockList()), QStringList({"001|474|947|Validation Group 0|[02] Lobby",
                                                        "002|6000|6009|Validation Group 0|[01] Held"}));
    // Just the page from 474 to 947 is left. Three pages were freed, so the used pages fall from 5
    // to 2.
    EXPECT_EQ(Count(g_setCards, "SELECT COUNT(*) FROM Cards WHERE IDNumber < 1500"), 474);
    EXPECT_EQ(m_doc.m_nUsedPages, 2);
    EXPECT_TRUE(m_doc.GetDataToProgram());
    for (int node : {1, 2}) {
        CTKPageFile image;
        ASSERT_TRUE(image.OpenImage(ImagePath(node), false, 0, 0, nullptr));
        EXPECT_EQ(image.m_header[0x0BA], 2);
    }
}

TEST_F(BlockViewsTest, ClearingAssignedOnTheOnlyCardOfCardholder17) {
    CMediaBlocks(EMediaKind::Cards).CreateBlock(1000, 1009, QStringLiteral("Lobby"), 0);
    AddCardholder(17, QStringLiteral("Ada"), QStringLiteral("Byron"));
    GiveCard(1004, 17);
    m_doc.SetDataToProgram(false);
    auto form = Open<CRPCards>();
    Show(form.get(), 1000, 1009, 1511);
    CListCtrlEx* list = form->MediaList();
    // The rows run in number order from 1000, so row 4 is card 1004.
    ASSERT_EQ(list->GetItemText(4, 0), QStringLiteral("01004"));
    EXPECT_EQ(list->GetItemText(4, 1), QStringLiteral("Ada Byron"));
    EXPECT_EQ(list->GetItemText(4, 2), QStringLiteral("Enabled"));
    list->SetItemSelected(4, true);

    // A double click opens the status dialog; OK without a change writes nothing.
    form->resize(900, 700);
    // The form has to be on screen, as the mouse position is taken from the place where the row is
    // drawn.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Ends the dialog with OK without touching any of its controls.
    dialogs.Answer(QDialog::Accepted);
    // What the window system sends for a double click: press, release, double click, release.
    const QPoint at = list->visualItemRect(list->topLevelItem(4)).center();
    // The position is relative to the viewport, so the events go there and not to the list widget
    // around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &doubleClick);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(dialogs.Names(), QStringList({"CDlgChangeMediaStatus"}));
    // The row is still selected, which the next call of the handler relies on.
    EXPECT_EQ(list->GetNextSelectedItem(), 4);
    EXPECT_FALSE(m_doc.GetDataToProgram());
    EXPECT_EQ(Count(g_setCards, "SELECT COUNT(*) FROM Cards WHERE Dirty = 1"), 0);

    // This time the cardholder is taken away through the Assigned box before OK.
    dialogs.Then([](QObject* object, const std::function<int()>&) {
        auto* dialog = qobject_cast<CDlgChangeMediaStatus*>(object);
        auto* assigned = dialog->findChild<QCheckBox*>(QStringLiteral("id2505"));
        EXPECT_TRUE(assigned->isChecked());
        EXPECT_TRUE(assigned->isEnabled());
        EXPECT_FALSE(dialog->findChild<QCheckBox*>(QStringLiteral("id1506"))->isChecked());
        EXPECT_FALSE(dialog->findChild<QCheckBox*>(QStringLiteral("id2500"))->isHidden());
        assigned->setChecked(false);
        dialog->findChild<QPushButton*>(QStringLiteral("id1"))->click();
        return dialog->result();
    });
    // Calls the handler directly. It works on the selected row, so no further mouse events are
    // needed.
    form->OnMediaDblClk();
    // The cardholder is gone and the card is marked as changed, but it stays enabled: giving a
    // card up does not suspend it.
    EXPECT_EQ(Rows(g_setCards, "SELECT UserID, Suspended, Lost, Dirty FROM Cards WHERE IDNumber = 1004"),
              QStringList({"0|0|0|1"}));
    // Card 1004 was the only one of cardholder 17, so the mark that says he has cards must fall
    // too.
    EXPECT_EQ(Rows(g_setUsers2, "SELECT GotCards FROM Users WHERE UserID = 17"), QStringList({"0"}));
    EXPECT_TRUE(m_doc.GetDataToProgram());
    // An enabled card without a cardholder says so in words, whereas a new, suspended card has
    // both columns empty.
    EXPECT_EQ(ListRows(list)[4], QStringLiteral("01004|No Cardholder|Enabled"));
    EXPECT_EQ(list->GetItemImage(4), 1);
    EXPECT_EQ(list->GetItemCount(), 10);
}

TEST_F(BlockViewsTest, WithoutRight0OnlyShowingWorks) {
    CMediaBlocks(EMediaKind::Cards).CreateBlock(1000, 1009, QStringLiteral("Lobby"), 0);
    // A logged-in operator, not an administrator, with every right but number 0. That leaves right
    // 0 as the only cause of what the forms refuse. It is set before they open, because their
    // buttons are already hidden when first looked at.
    theApp.m_operator.m_nIndex = 3;
    theApp.m_operator.m_bAdministrator = 0;
    for (int n = 1; n < OPERATOR_RIGHT_COUNT; ++n)
        theApp.m_operator.m_anRights[n] = 1;
    m_doc.SetDataToProgram(false);
    std::vector<std::unique_ptr<CRPMediaBlocks>> forms;
    forms.push_back(Open<CRPCards>());
    forms.push_back(Open<CRPTransmitters>());
    for (auto& form : forms) {
        // The two forms behave alike but use different button numbers.
        const bool cards = qobject_cast<CRPCards*>(form.get()) != nullptr;
        QPushButton* add = ButtonOf(form.get(), cards ? 1024 : 1460);
        QPushButton* remove = ButtonOf(form.get(), cards ? 1518 : 1519);
        EXPECT_TRUE(add->isHidden());
        EXPECT_TRUE(remove->isHidden());
        // click() also works on a hidden button while it is enabled, so the handlers are tried too
        // and not just the look of the form.
        add->click();
        form->BlockList()->SetItemSelected(0, true);
        remove->click();
        Show(form.get(), 0, 65535, cards ? 1511 : 1472);
        // Showing needs no right. The transmitter list is empty only because no transmitter block
        // was made.
        EXPECT_EQ(form->MediaList()->GetItemCount(), cards ? 10 : 0);
        form->MediaList()->SetItemSelected(0, true);
        form->OnMediaDblClk();
    }
    // The refusals are silent: neither a box nor a dialog appears.
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_TRUE(dialogs.Names().isEmpty());
    EXPECT_EQ(Count(g_setCardBlocks, "SELECT COUNT(*) FROM CardBlocks"), 1);
    EXPECT_FALSE(m_doc.GetDataToProgram());
}

TEST_F(BlockViewsTest, StatusDialogKeepsWhatItCannotShow) {
    // A card without a cardholder cannot have Assigned changed. Clearing it for 17 gives 0 and
    // leaves Lost alone. When the Lost box is hidden, the value true that came in goes out again.
    // In the last case Assigned is cleared but the dialog is cancelled, so 17 stays.
    struct Case {
        qint32 user;
        bool showLost, lost, suspended;
        bool clearAssigned, cancel;
        qint32 userAfter;
        bool lostAfter;
    } cases[] = {
        {0, true, false, true, false, false, 0, false},
        {17, true, true, true, true, false, 0, true},
        {17, false, true, false, false, false, 17, true},
        {17, true, false, false, true, true, 17, false},
    };
    for (const Case& c : cases) {
        CDlgChangeMediaStatus dialog;
        // The fields are filled before DoModal, which shows them in the controls, and are read
        // back after it.
        dialog.m_nUserID = c.user;
        dialog.m_bShowLost = c.showLost;
        dialog.m_bLost = c.lost;
        dialog.m_bSuspended = c.suspended;
        dialogs.Then([&](QObject*, const std::function<int()>&) {
            auto* assigned = dialog.findChild<QCheckBox*>(QStringLiteral("id2505"));
            EXPECT_EQ(assigned->isEnabled(), c.user != 0);
            EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("id2500"))->isHidden(), !c.showLost);
            if (c.clearAssigned)
                assigned->setChecked(false);
            // Button 2 is Cancel and button 1 is OK.
            dialog.findChild<QPushButton*>(QString::fromLatin1(c.cancel ? "id2" : "id1"))->click();
            return dialog.result();
        });
        // The function queued above runs inside this call, while the local dialog it refers to
        // still exists.
        dialog.DoModal();
        EXPECT_EQ(dialog.m_nUserID, c.userAfter);
        EXPECT_EQ(dialog.m_bLost, c.lostAfter);
        EXPECT_EQ(dialog.m_bSuspended, c.suspended);
    }
}

} // namespace
