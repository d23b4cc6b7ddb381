// The cardholder form: what marks the installation, group lists, names, expiry dates, the right it
// needs, and assigning media.
#include "views/RPUser.h"
#include "CardholderViewFixture.h"
#include "InstallationRows.h"
#include "support/Printers.h"
#include "views/DateTimeCtrlEx.h"
#include "views/TabUserMedia.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QListWidget>

#include <functional>

namespace {

// The cardholder editor in the right pane, reached through the tree as the operator reaches it.
class RPUserTest : public CardholderViewTest {
protected:
    // The staff set made here is the one the tests put their cardholders in. It is added after the
    // base class has set up and before a test asks for the tree.
    void SetUp() override {
        CardholderViewTest::SetUp();
        m_set = AddSet(QStringLiteral("Staff"));
    }

    // Selects a tree item by its shown text, last name then first name, and answers the editor in
    // the right pane, or null when another kind of view is there. The tree is made at the first
    // call and reused afterwards, so a test that adds cardholders later must reset m_menu before
    // calling again. Moving to another cardholder is also how the tests leave a form: that change
    // is what writes pending edits.
    CRPUser* Select(const QString& text) {
        if (!m_menu)
            m_menu = ShowTree();
        m_menu->Tree()->setCurrentItem(Find(m_menu->Tree(), text));
        return qobject_cast<CRPUser*>(GetPaneWnd(0, 1));
    }
    // Controls are found by object name, so 1684 looks for "id1684". The result is null when no
    // child has both that name and the type T, and most callers use it unchecked, so T has to
    // match the control's real class.
    template <class T>
    static T* Child(QWidget* form, int id) {
        return form->findChild<T*>(QStringLiteral("id%1").arg(id));
    }
    // User 0 puts the medium in the pool, held by nobody. A table name other than "cards" goes to
    // the transmitters, a misspelt one too.
    static void Fill(const QString& table, int number, int user, bool suspended, bool lost) {
        if (table == QStringLiteral("cards"))
            AddMediumRow(g_setCards, number, user, suspended, lost);
        else
            AddMediumRow(g_setTransmitters, number, user, suspended, lost);
    }
    // Requeries before searching, so the answer is what was stored and not what the record set
    // held before. The reference is to the shared g_setUsers2: the next call moves it, and fields
    // read through an earlier reference then belong to the newly found row. A missing row fails
    // the test but does not stop it.
    static CSetUsers2& Row(int userID) {
        g_setUsers2.Requery();
        EXPECT_TRUE(g_setUsers2.FindFirst(Crit("UserID") == userID));
        return g_setUsers2;
    }
    // Types the number into the pool's edit field instead of choosing an entry, so that texts the
    // pool does not offer can be tried as well. The two pages have different assign buttons, hence
    // the choice of id by medium.
    static void Assign(CTabUserMedia* page, const QString& text) {
        page->Pool()->setEditText(text);
        Child<QPushButton>(page, page->Medium() == CTabUserMedia::EMedium::Cards ? 1496 : 1464)->click();
    }

    int m_set = 0;
    // Null makes the next Select build the tree anew, with the cardholders added since.
    CMenuUsers* m_menu = nullptr;
};

// Each case edits one field of a fresh cardholder, leaves for a second one so that the edit is
// written, and then checks two separate things: whether the document was marked for programming,
// and what the row holds. A street is stored without marking; a validation group marks.
TEST_F(RPUserTest, OnlyWhatControllersHoldMarksTheInstallation) {
    // Midnight matters for the last case: 15 hours later is 15:00 on the same day, so the date is
    // unchanged and nothing may be marked.
    const QDateTime expires(QDate(2030, 1, 1), QTime(0, 0));
    struct {
        const char* name;
        // Runs on the loaded form, after the mark has been cleared.
        std::function<void(CRPUser*)> edit;
        bool marks;
        // The expiry date expected in the row once the form is left. Ticking "Never expires" keeps
        // the old date there.
        QDate stored;
    } cases[] = {
        {"street only", [](CRPUser* f) { Child<QLineEdit>(f, 1413)->setText(QStringLiteral("Dock Road")); },
         false, expires.date()},
        {"a validation group",
         [](CRPUser* f) {
             // setCurrentIndex does not emit activated, so this case passes only if the changed
             // group is noticed without that signal.
             QComboBox* list = Child<QComboBox>(f, 1568);
             list->setCurrentIndex(2);
         },
         true, expires.date()},
        {"never expires", [](CRPUser* f) { Child<QCheckBox>(f, 2500)->click(); }, true, expires.date()},
        {"a date change", [](CRPUser* f) { Child<CDateTimeCtrlEx>(f, 1637)->setDate(QDate(2031, 2, 2)); },
         true, QDate(2031, 2, 2)},
        {"a time-of-day change alone",
         [&](CRPUser* f) { Child<CDateTimeCtrlEx>(f, 1637)->setDateTime(expires.addSecs(15 * 3600)); }, false,
         expires.date()},
    };
    for (const auto& c : cases) {
        // The fourth value is the "never expires" flag, here off, so the click in the third case
        // ticks the box.
        const int holder = AddCardholder(m_set, {"Ward", c.name, true, false, expires});
        AddCardholder(m_set, {"Yale", c.name});
        // The tree of the previous case does not know the two cardholders just added, so it has to
        // be built again.
        m_menu = nullptr;
        CRPUser* form = Select(QStringLiteral("Ward %1").arg(QString::fromLatin1(c.name)));
        ASSERT_NE(form, nullptr);
        // Cleared after the form is loaded and before the edit, so that a mark left by an earlier
        // case cannot be taken for this one's.
        m_doc.SetDataToProgram(false);
        c.edit(form);
        // Leaving the cardholder writes the form; no button is pressed in this test.
        Select(QStringLiteral("Yale %1").arg(QString::fromLatin1(c.name)));
        EXPECT_EQ(m_doc.GetDataToProgram(), c.marks) << c.name;
        const CSetUsers2& row = Row(holder);
        EXPECT_EQ(row.m_ExpirationDate.date(), c.stored) << c.name;
        // The street is checked in the other cases too, which shows that they leave it empty.
        EXPECT_EQ(row.m_Street, QString::fromLatin1(c.name) == QStringLiteral("street only")
                                    ? QStringLiteral("Dock Road")
                                    : QString())
            << c.name;
    }
}

// Choosing "Not assigned" in the first list has to disable and reset the other three at once, and
// the zeros have to reach the row when the form is left.
TEST_F(RPUserTest, FirstGroupEntryClearsTheOtherThreeLists) {
    const int holder = AddCardholder(m_set, {"Ward", "Ann"}); // ValGrp1 3, ValGrp4 7
    AddCardholder(m_set, {"Yale", "Bo"});
    CRPUser* form = Select(QStringLiteral("Ward Ann"));
    QComboBox* first = Child<QComboBox>(form, 1564);
    ASSERT_GT(first->count(), 4);
    // A list's index is the group number itself, with entry 0 standing for none, so group 3 shows
    // as index 3 and group 7 as index 7.
    EXPECT_EQ(first->currentIndex(), 3);
    EXPECT_EQ(Child<QComboBox>(form, 1566)->currentIndex(), 7);
    EXPECT_EQ(Child<QComboBox>(form, 1566)->itemText(0), QStringLiteral("Not assigned"));
    first->setCurrentIndex(0);
    // Qt emits activated for a choice by the user and not for setCurrentIndex, so the test sends
    // the signal itself to act as the operator's choice.
    emit first->activated(0);
    for (int id : {1568, 1565, 1566}) {
        EXPECT_FALSE(Child<QComboBox>(form, id)->isEnabled()) << id;
        EXPECT_EQ(Child<QComboBox>(form, id)->currentIndex(), 0) << id;
    }
    Select(QStringLiteral("Yale Bo"));
    const CSetUsers2& row = Row(holder);
    EXPECT_EQ(row.m_ValGrp1, 0);
    EXPECT_EQ(row.m_ValGrp2 + row.m_ValGrp3 + row.m_ValGrp4, 0);
    EXPECT_TRUE(m_doc.GetDataToProgram());
}

// Typing has two effects at different times: the tree item follows at each key, while the row
// waits until the field loses the focus.
TEST_F(RPUserTest, TypedNameRenamesTheItemAndIsWrittenWhenTheFieldIsLeft) {
    const int holder = AddCardholder(m_set, {"Ward", "Ann"});
    CRPUser* form = Select(QStringLiteral("Ward Ann"));
    QLineEdit* last = Child<QLineEdit>(form, 1412);
    last->clear();
    // Typed as keys because setText would not emit textEdited. The field was cleared first, so
    // "Ward Ann" becomes "Bo Ann" and, after one more key, "BoX Ann".
    QTest::keyClicks(last, QStringLiteral("Bo"));
    EXPECT_EQ(m_menu->Tree()->currentItem()->text(0), QStringLiteral("Bo Ann"));
    QTest::keyClicks(last, QStringLiteral("X"));
    EXPECT_EQ(m_menu->Tree()->currentItem()->text(0), QStringLiteral("BoX Ann"));
    // The tree already shows the new name here, yet the row must still hold the old one.
    EXPECT_EQ(Row(holder).m_LastName, QStringLiteral("Ward"));
    // The event is sent straight to the field, which works without an active window. sendEvent
    // returns after it is handled, so the row can be read at once.
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(last, &leave);
    EXPECT_EQ(Row(holder).m_LastName, QStringLiteral("BoX"));
    // Apply writes too, and a reader without the right writes nothing.
    Child<QLineEdit>(form, 1414)->setText(QStringLiteral("Leeds"));
    Child<QPushButton>(form, 1684)->click();
    EXPECT_EQ(Row(holder).m_City, QStringLiteral("Leeds"));
}

// Merely viewing a cardholder whose date has passed must not move that date to today or later. The
// whole date and time is compared, so midnight has to survive the visit too, and an unchanged form
// must not mark the installation.
TEST_F(RPUserTest, ExpiredCardholderKeepsItsDate) {
    const QDateTime passed(QDate(2020, 6, 15), QTime(0, 0));
    const int holder = AddCardholder(m_set, {"Ward", "Ann", true, false, passed});
    AddCardholder(m_set, {"Yale", "Bo"});
    CRPUser* form = Select(QStringLiteral("Ward Ann"));
    EXPECT_EQ(Child<CDateTimeCtrlEx>(form, 1637)->date(), passed.date());
    Select(QStringLiteral("Yale Bo"));
    EXPECT_EQ(Row(holder).m_ExpirationDate, passed);
    EXPECT_FALSE(m_doc.GetDataToProgram());
}

// A cardholder that never had an expiry holds the zero date (December 1899). Unticking "Never
// expires" must not offer that date, which Apply would program as long expired: the picker offers a
// year from today, and Apply writes what it shows.
TEST_F(RPUserTest, MissingExpiryOffersAYearFromTodayAndApplyWritesIt) {
    // Taken from CClock, whose time the form's offer is compared with, so the expected date does
    // not depend on a fixed year.
    const QDate yearAhead = CClock::Now().date().addYears(1);
    const QDateTime own(QDate(2030, 1, 1), QTime(0, 0));
    struct {
        const char* name;
        bool neverExpires;
        QDateTime stored;
        // The box starts ticked when neverExpires is true: one click unticks it, two bring it back
        // to ticked.
        int boxClicks;
        // The date the picker holds, checked even where the ticked box hides it.
        QDate shown;
        bool writtenNever;
        // The date expected in the row after Apply. With the box ticked again, the row keeps its
        // zero date although the hidden picker holds the date a year ahead.
        QDate written;
        // Unticked and ticked again is no change to the cardholder, so Apply must not mark the
        // installation for it.
        bool marks;
    } cases[] = {
        {"no date, box unticked", true, ZeroDateTime(), 1, yearAhead, false, yearAhead, true},
        {"no date, box unticked and ticked again", true, ZeroDateTime(), 2, yearAhead, true,
         ZeroDateTime().date(), false},
        {"expiring without a date", false, ZeroDateTime(), 0, yearAhead, false, yearAhead, true},
        {"a date of its own, box unticked", true, own, 1, own.date(), false, own.date(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int holder = AddCardholder(m_set, {"Ward", c.name, true, c.neverExpires, c.stored});
        m_menu = nullptr;
        CRPUser* form = Select(QStringLiteral("Ward %1").arg(QString::fromLatin1(c.name)));
        ASSERT_NE(form, nullptr);
        m_doc.SetDataToProgram(false);
        for (int click = 0; click < c.boxClicks; ++click)
            Child<QCheckBox>(form, 2500)->click();
        auto* picker = Child<CDateTimeCtrlEx>(form, 1637);
        // isVisibleTo asks whether the picker would show if the form did, so the check does not
        // need a window on the screen.
        EXPECT_EQ(picker->isVisibleTo(form), !c.writtenNever);
        EXPECT_EQ(picker->date(), c.shown);
        EXPECT_GE(picker->date(), CClock::Now().date());
        Child<QPushButton>(form, 1684)->click();
        const CSetUsers2& row = Row(holder);
        EXPECT_EQ(row.m_NeverExpiers, c.writtenNever);
        EXPECT_EQ(row.m_ExpirationDate.date(), c.written);
        EXPECT_EQ(m_doc.GetDataToProgram(), c.marks);
        // Apply loads the form again from the row. In the case ticked again the row holds the zero
        // date, so the offer has to be made a second time at that load.
        EXPECT_EQ(picker->date(), c.shown) << "after Apply's reload";
    }
}

// On a 1024 x 700 screen the picker's room is kept while "Never expires" hides it, so Apply stays
// where the operator's mouse is, and the picker is wide enough for the longest names of its format.
TEST_F(RPUserTest, NeverExpiresMovesNothingAndThePickerShowsItsDateWhole) {
    // Never expiring and without a date, so the form opens with its picker hidden: the state in
    // which its room could be lost.
    AddCardholder(m_set, {"Ward", "Ann", true, true, ZeroDateTime()});
    m_frame->resize(1024, 700 - 40);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
    // A hidden widget's room is given back one layout at a time, each in a posted request.
    auto settle = [] {
        for (int round = 0; round < 10; ++round)
            QCoreApplication::processEvents();
    };
    CRPUser* form = Select(QStringLiteral("Ward Ann"));
    ASSERT_NE(form, nullptr);
    settle();
    QPushButton* apply = Child<QPushButton>(form, 1684);
    QCheckBox* never = Child<QCheckBox>(form, 2500);
    auto* picker = Child<CDateTimeCtrlEx>(form, 1637);
    ASSERT_TRUE(never->isChecked());
    ASSERT_FALSE(picker->isVisible());
    // Measured in the frame's coordinates, so a shift in any layout between the button and the
    // frame shows up, not just one inside the form.
    const QRect ticked(apply->mapTo(m_frame, QPoint(0, 0)), apply->size());
    EXPECT_TRUE(m_frame->rect().contains(ticked));
    // The first pass unticks the box and shows the picker, the second ticks it and hides the
    // picker again. The button's place and size must equal the first measurement both times.
    for (bool check : {false, true}) {
        never->click();
        settle();
        EXPECT_EQ(never->isChecked(), check);
        EXPECT_EQ(picker->isVisible(), !check);
        EXPECT_EQ(QRect(apply->mapTo(m_frame, QPoint(0, 0)), apply->size()), ticked) << check;
    }
    // The picker shows a date of the widest names whole, not only the dates of its range's ends.
    never->click();
    // 22 September 2027 is a Wednesday, which brings the longest English weekday and month names
    // together.
    picker->setDate(QDate(2027, 9, 22));
    settle();
    auto* edit = picker->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->text().startsWith(QStringLiteral("Wednesday"))) << edit->text().toStdString();
    // Four pixels of the field's width are held back: a text 150 pixels wide needs a contents
    // rectangle of at least 154.
    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->contentsRect().width() - 4)
        << edit->text().toStdString();
}

TEST_F(RPUserTest, WithoutRightZeroFieldsAreDisabledAndNothingIsWritten) {
    // Logged in before the form is opened, so the form is loaded under the lesser right.
    LogInWithoutCardholderRight();
    const int holder = AddCardholder(m_set, {"Ward", "Ann"});
    AddCardholder(m_set, {"Yale", "Bo"});
    CRPUser* form = Select(QStringLiteral("Ward Ann"));
    for (int id : {1116, 1412, 1413, 1418})
        EXPECT_FALSE(Child<QLineEdit>(form, id)->isEnabled()) << id;
    EXPECT_FALSE(Child<QComboBox>(form, 1568)->isEnabled());
    // setText changes a field whether or not the operator could type in it. The form therefore
    // holds a changed city when it is left, and the row's old city shows that the write was
    // refused.
    Child<QLineEdit>(form, 1414)->setText(QStringLiteral("Leeds"));
    Select(QStringLiteral("Yale Bo"));
    EXPECT_EQ(Row(holder).m_City, QStringLiteral("Portsmouth"));
}

// Traced over three presses: the first warns, the second is silent and the third warns again, so
// the count goes 1, 1, 2. The button stays down throughout.
TEST_F(RPUserTest, EmptyDirectoryWarnsAtEveryOtherPress) {
    AddCardholder(m_set, {"Ward", "Ann"});
    CRPUser* form = Select(QStringLiteral("Ward Ann"));
    m_boxes.AllowOkBoxes();
    QPushButton* directory = Child<QPushButton>(form, 1426);
    for (int press = 1; press <= 3; ++press) {
        directory->click();
        EXPECT_EQ(m_boxes.Count(), press == 3 ? 2 : 1) << press;
        EXPECT_TRUE(directory->isChecked());
    }
    EXPECT_TRUE(m_boxes.Texts().first().startsWith(
        QStringLiteral("The maximum directory entries is set to zero.\n\n")));
}

// First the refusals, which must leave the installation unmarked, then what the pool offers, then
// two assignments that must succeed. Number 0 runs through the test because it is a real card
// number and must not be mistaken for "none".
TEST_F(RPUserTest, AssignRefusalsAndThePool) {
    const int holder = AddCardholder(m_set, {"Ward", "Ann"});
    const int other = AddCardholder(m_set, {"Yale", "Bo"});
    // Cards 12, 13 and 0 are free, 14 is lost and 500 belongs to the other cardholder. The values
    // are number, holder, suspended and lost.
    for (const auto& [number, user, suspended, lost] : {std::tuple{12, 0, true, false},
                                                        {13, 0, true, false},
                                                        {14, 0, true, true},
                                                        {0, 0, true, false},
                                                        {500, other, false, false}})
        Fill(QStringLiteral("cards"), number, user, suspended, lost);
    CRPUser* form = Select(QStringLiteral("Ward Ann"));
    Child<QPushButton>(form, 1424)->click();
    CTabUserMedia* page = form->CardsPage();
    ASSERT_TRUE(page->isVisibleTo(form));
    m_boxes.AllowOkBoxes();
    // One text for each refusal. "00" is refused as no integer although card 0 exists, and 500
    // exists but is held by somebody else, so it counts as not available.
    struct {
        const char* typed;
        const char* message;
    } refusals[] = {{"", "Specify the ID of the card to add."},
                    {"00", "Card must be an integer."},
                    {"abc", "Card must be an integer."},
                    {"99999", "Maximum card number is 65535."},
                    {"500", "Card not available in media database."}};
    for (const auto& r : refusals) {
        // Emptied for each text, so that exactly one message is expected each time.
        m_boxes.Clear();
        Assign(page, QString::fromLatin1(r.typed));
        EXPECT_EQ(m_boxes.Texts(), QStringList{QString::fromLatin1(r.message)}) << r.typed;
    }
    EXPECT_FALSE(m_doc.GetDataToProgram());

    // The list is opened as the operator would open it before its entries are read, and closed
    // again so that no popup stays over the form.
    page->Pool()->showPopup();
    page->Pool()->hidePopup();
    QStringList offered;
    for (int i = 0; i < page->Pool()->count(); ++i)
        offered << page->Pool()->itemText(i);
    // Numbers are padded with blanks to five places, so 12 has three before it. The lost card 14
    // and the assigned card 500 are left out.
    EXPECT_EQ(offered, QStringList({"    0", "   12", "   13"}));
    m_boxes.Clear();
    // The entries are chosen with their padding, so the assignment has to accept "   12" as 12 and
    // "    0" as card 0. The pool is reopened each time because the first assignment takes a card
    // out of it.
    for (const char* chosen : {"   12", "    0"}) {
        page->Pool()->showPopup();
        page->Pool()->hidePopup();
        page->Pool()->setCurrentIndex(page->Pool()->findText(QString::fromLatin1(chosen)));
        Child<QPushButton>(page, 1496)->click();
    }
    EXPECT_TRUE(m_boxes.Texts().isEmpty());
    // Assigning writes the holder and lifts the suspension the free cards had. The query is
    // repeated for a fresh row.
    for (int number : {12, 0}) {
        g_setCards.Requery();
        ASSERT_TRUE(g_setCards.FindFirst(Crit("IDNumber") == number));
        EXPECT_EQ(g_setCards.m_UserID, holder) << number;
        EXPECT_FALSE(g_setCards.m_Suspended) << number;
    }
    EXPECT_EQ(page->List()->count(), 2);
    EXPECT_TRUE(m_doc.GetDataToProgram());
}

// The icon must change on the page at once, while the cardholder's stored flag follows when the
// form is left. Both directions are checked with a single card, which is the first assigned and
// the last surrendered.
TEST_F(RPUserTest, CardsIconFollowsFirstAssignAndLastSurrender) {
    const int holder = AddCardholder(m_set, {"Ward", "Ann"});
    AddCardholder(m_set, {"Yale", "Bo"});
    // Called for its side effect: it makes the holder's row the current one, which Edit and Update
    // then work on.
    Row(holder);
    g_setUsers2.Edit();
    g_setUsers2.m_GotCards = false;
    g_setUsers2.Update();
    Fill(QStringLiteral("cards"), 21, 0, false, false);
    CRPUser* form = Select(QStringLiteral("Ward Ann"));
    QLabel* icon = Child<QLabel>(form, 1470);
    EXPECT_FALSE(icon->isVisibleTo(form));
    Child<QPushButton>(form, 1424)->click();
    Assign(form->CardsPage(), QStringLiteral("21"));
    EXPECT_TRUE(icon->isVisibleTo(form));
    Select(QStringLiteral("Yale Bo"));
    EXPECT_TRUE(Row(holder).m_GotCards);

    form = Select(QStringLiteral("Ward Ann"));
    // The answer is queued before the click because surrendering asks for confirmation while the
    // click is still being handled.
    m_boxes.Answer(IDYES);
    Child<QPushButton>(form->CardsPage(), 1497)->click();
    EXPECT_FALSE(icon->isVisibleTo(form));
    Select(QStringLiteral("Yale Bo"));
    EXPECT_FALSE(Row(holder).m_GotCards);
    g_setCards.Requery();
    ASSERT_TRUE(g_setCards.FindFirst(Crit("IDNumber") == 21));
    // A surrendered card goes back to the pool: held by nobody and suspended again, although it
    // was added unsuspended.
    EXPECT_EQ(g_setCards.m_UserID, 0);
    EXPECT_TRUE(g_setCards.m_Suspended);
}

// Both media use the same page class, so this checks the transmitters' own wording and that
// nothing typed for one holder stays for the next.
TEST_F(RPUserTest, TransmittersPageHasItsTextsAndClearsItsPoolBetweenHolders) {
    const int ann = AddCardholder(m_set, {"Ward", "Ann"});
    const int bo = AddCardholder(m_set, {"Yale", "Bo"});
    Fill(QStringLiteral("transmitters"), 31, ann, false, false);
    Fill(QStringLiteral("transmitters"), 32, bo, false, false);
    CRPUser* form = Select(QStringLiteral("Ward Ann"));
    Child<QPushButton>(form, 1425)->click();
    CTabUserMedia* page = form->TransmittersPage();
    ASSERT_TRUE(page->isVisibleTo(form));
    EXPECT_EQ(page->List()->item(0)->text(), QStringLiteral("31"));
    m_boxes.AllowOkBoxes();
    for (const auto& [typed, message] : {std::pair{"", "Specify the ID of the transmitter to add."},
                                         {"x", "Transmitter ID must be an integer."},
                                         {"70000", "Maximum Transmitter ID is 65535."},
                                         {"32", "Transmitter not available in media database."}}) {
        m_boxes.Clear();
        Assign(page, QString::fromLatin1(typed));
        EXPECT_EQ(m_boxes.Texts(), QStringList{QString::fromLatin1(message)}) << typed;
    }
    // Typed but not assigned, then the cardholder is changed. The page is not fetched again
    // afterwards, so form and page have to be the same objects for both holders.
    page->Pool()->setEditText(QStringLiteral("77"));
    Select(QStringLiteral("Yale Bo"));
    EXPECT_EQ(page->List()->item(0)->text(), QStringLiteral("32"));
    EXPECT_EQ(page->Pool()->currentText(), QString());
}

// Deleting moves away from a form with unsaved edits, and leaving a form normally writes them.
// Here that write must not happen, neither at the deletion nor at the later selection.
TEST_F(RPUserTest, DeletedCardholderIsNotWrittenBack) {
    const int holder = AddCardholder(m_set, {"Ward", "Ann"});
    AddCardholder(m_set, {"Yale", "Bo"});
    CRPUser* form = Select(QStringLiteral("Ward Ann"));
    Child<QLineEdit>(form, 1414)->setText(QStringLiteral("Leeds"));
    Child<QLineEdit>(form, 1116)->setText(QStringLiteral("Changed"));
    // Queued first, since the delete button asks before it acts.
    m_boxes.Answer(IDYES);
    m_menu->findChild<QPushButton*>(QStringLiteral("id1577"))->click();
    Select(QStringLiteral("Yale Bo"));
    const CSetUsers2& row = Row(holder);
    // Deleting flags the row and keeps it in the table, which is why Row can still find it and its
    // old values can be compared.
    EXPECT_TRUE(row.m_Deleted);
    EXPECT_NE(row.m_FirstName, QStringLiteral("Changed"));
    EXPECT_NE(row.m_City, QStringLiteral("Leeds"));
}

} // namespace
