// The cardholder tree: sets and counts, deleting and reusing cardholders, the demonstration, the
// program button, and editing sets.
#include "views/MenuUsers.h"
#include "CardholderViewFixture.h"
#include "InstallationBuilder.h"
#include "application/ProgramFiles.h"
#include "memory_image/TKNodeSettingsMemory.h"
#include "views/CommControlForm.h"
#include "views/DlgMoveCardholder.h"
#include "views/RPUserGroups.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

namespace {

using MenuUsersTest = CardholderViewTest;

// A controller row and the empty 128 KB image a learned node has; false when the image cannot be made.
bool AddControllerWithImage(CCVDoc& doc, int nodeId, uint8_t net, uint8_t node) {
    return AddController(doc, g_setTarviks2, {.nodeId = nodeId, .net = net, .node = node}) != 0;
}

// Follows one set from its first count down to zero, by way of the delete and suspend buttons. The
// later steps depend on the selection and the count that the earlier ones leave.
TEST_F(MenuUsersTest, TreeShowsSetsWithCountsAndCardholdersByImage) {
    const int staff = AddSet(QStringLiteral("Staff"));
    AddSet(QStringLiteral("Staff [A]"));
    AddSet(QStringLiteral("alarm crew"));
    const QDateTime midnight(QDate(2026, 12, 17), QTime(0, 0));
    AddCardholder(staff, {"Ward", "Ann"});
    // After the two names come the active flag, the never-expires flag, the expiry date and the
    // deleted flag. Baker is active but can expire, and his date gives him the expired picture.
    AddCardholder(staff, {"baker", "Tom", true, false, midnight});
    AddCardholder(staff, {"Cole", "Eve", false});
    // This row still carries the set's key but is marked deleted, so it is neither listed nor
    // counted: four rows give "Staff [3]".
    AddCardholder(staff, {"Hart", "Deleted", true, true, midnight, true});

    CMenuUsers* menu = ShowTree();
    ASSERT_NE(menu, nullptr);
    CUsersTree* tree = menu->findChild<CUsersTree*>(QStringLiteral("id1567"));
    ASSERT_EQ(tree, menu->Tree());
    // Sorted without regard to case; an empty set keeps its text until its count is updated.
    EXPECT_EQ(Texts(tree), QStringList({"alarm crew", "Staff [3]", "Staff [A]"}));
    // The order just checked makes index 1 the counted Staff set. The pointer is kept because the
    // item's text changes with each delete, so a search by text would need the current count.
    QTreeWidgetItem* staffItem = tree->topLevelItem(1);
    EXPECT_EQ(Texts(tree, staffItem), QStringList({"baker Tom", "Cole Eve", "Ward Ann"}));
    struct {
        const char* text;
        int image;
    } images[] = {{"baker Tom", CMenuUsers::IMAGE_EXPIRED},
                  {"Cole Eve", CMenuUsers::IMAGE_SUSPENDED},
                  {"Ward Ann", CMenuUsers::IMAGE_ACTIVE},
                  {"Staff [3]", CMenuUsers::IMAGE_SET}};
    for (const auto& c : images)
        EXPECT_EQ(CMenuUsers::ItemImage(Find(tree, QString::fromLatin1(c.text))), c.image) << c.text;
    EXPECT_EQ(CMenuUsers::ItemData(staffItem), staff);

    // Deleting the two that can be deleted; the suspended one cannot.
    m_boxes.AllowOkBoxes();
    // One yes is queued for one question. Ann's delete uses it up, while Cole's refusal is a plain
    // message that AllowOkBoxes lets through.
    m_boxes.Answer(IDYES);
    tree->setCurrentItem(Find(tree, QStringLiteral("Ward Ann")));
    Button(menu, 1577)->click();
    EXPECT_EQ(staffItem->text(0), QStringLiteral("Staff [2]"));
    tree->setCurrentItem(Find(tree, QStringLiteral("Cole Eve")));
    Button(menu, 1577)->click();
    // The order of the texts shows the two paths: Ann's delete asks first, whereas a suspended
    // cardholder is refused without the question being put.
    EXPECT_EQ(m_boxes.Texts(), QStringList({"Are you sure you want to remove this cardholder?",
                                            "Select the cardholder to delete."}));
    EXPECT_EQ(staffItem->text(0), QStringLiteral("Staff [2]"));
    // The suspend button reactivates Cole, then Baker (expired) and Cole go.
    Button(menu, 1578)->click();
    // The refused delete left Cole selected, so the suspend button acts on him without a new
    // selection. Once active, he can be deleted in the loop below.
    EXPECT_EQ(CMenuUsers::ItemImage(Find(tree, QStringLiteral("Cole Eve"))), CMenuUsers::IMAGE_ACTIVE);
    // Each delete asks its own question, so each pass queues its own yes. The count goes from 2 to
    // 1 to 0.
    for (const char* name : {"baker Tom", "Cole Eve"}) {
        m_boxes.Answer(IDYES);
        tree->setCurrentItem(Find(tree, QString::fromLatin1(name)));
        Button(menu, 1577)->click();
    }
    // At zero the bracket is dropped altogether; the text does not become "Staff [0]".
    EXPECT_EQ(staffItem->text(0), QStringLiteral("Staff"));

    // "Staff [A]" loses its bracket once a count is taken: add a cardholder and delete it again.
    QTreeWidgetItem* other = Find(tree, QStringLiteral("Staff [A]"));
    tree->setCurrentItem(other);
    Button(menu, 1576)->click();
    // The new cardholder is filed under the selected set. The count takes the place of the bracket
    // that belonged to the name, so "Staff [A]" becomes "Staff [1]" and not "Staff [A] [1]".
    EXPECT_EQ(other->text(0), QStringLiteral("Staff [1]"));
    m_boxes.Answer(IDYES);
    tree->setCurrentItem(other->child(0));
    Button(menu, 1577)->click();
    EXPECT_EQ(other->text(0), QStringLiteral("Staff"));
}

// The tree reads every set's cardholders; a set takes its count before the next set is placed, and
// cardholders whose names read the same keep the order of last name, first name and key.
TEST_F(MenuUsersTest, EachSetHoldsItsCardholdersInNameOrderWhetherFilledOrOpened) {
    AddSet(QStringLiteral("Empty"));
    const int staff = AddSet(QStringLiteral("Staff"));
    const int night = AddSet(QStringLiteral("Staff (night)"));
    // These three read the same apart from case. Split comes first because its last name "Lee" is
    // shorter than "Lee Ann". Lower and upper tie on both names when case is ignored, so the key
    // decides, and lower was added first.
    const int lower = AddCardholder(staff, {"lee ann", "marie"});
    const int upper = AddCardholder(staff, {"Lee Ann", "Marie"});
    const int split = AddCardholder(staff, {"Lee", "Ann Marie"});
    const int abel = AddCardholder(staff, {"Abel", "Zoe"});
    const int baker = AddCardholder(night, {"Baker", "Al"});
    AddCardholder(staff, {"Aaron", "Gone", true, true, QDateTime(QDate(2030, 1, 1), QTime(0, 0)), true});
    // No set has the key 9999. The cardholder appears under none and adds to no count, but the row
    // stays in the table.
    AddCardholder(9999, {"Able", "Lost"});

    CMenuUsers* menu = ShowTree();
    ASSERT_NE(menu, nullptr);
    QTreeWidget* tree = menu->Tree();
    // "Staff (" sorts before "Staff [": the night set lands before the counted staff set.
    EXPECT_EQ(Texts(tree), QStringList({"Empty", "Staff (night) [1]", "Staff [4]"}));
    // Collects the keys in display order, because two of the texts differ only in case and say
    // little about which row stands where.
    const auto keys = [&](const QTreeWidgetItem* set) {
        QList<int> found;
        for (int i = 0; i < set->childCount(); ++i)
            found << CMenuUsers::ItemData(set->child(i));
        return found;
    };
    QTreeWidgetItem* staffItem = tree->topLevelItem(2);
    const QList<int> staffOrder = {abel, split, lower, upper};
    EXPECT_EQ(keys(staffItem), staffOrder);
    EXPECT_EQ(Texts(tree, staffItem),
              QStringList({"Abel Zoe", "Lee Ann Marie", "lee ann marie", "Lee Ann Marie"}));
    EXPECT_EQ(keys(tree->topLevelItem(1)), QList<int>({baker}));
    // The cardholder table is left sorted by name, unfiltered.
    EXPECT_EQ(g_setUsers2.m_LastName, QStringLiteral("Aaron"));
    // Four shown under Staff, one under the night set, the deleted row and the one with the
    // unknown set make 7.
    EXPECT_EQ(RowCount(g_setUsers2), 7);

    // Opening the set reads it again, alone, in the same order.
    staffItem->setExpanded(true);
    // Opening goes through a separate read limited to this set, so the tie between equal names has
    // to be settled by the same rule there too.
    EXPECT_EQ(keys(staffItem), staffOrder);
    EXPECT_EQ(staffItem->text(0), QStringLiteral("Staff [4]"));
}

// Gives one cardholder a medium of each kind, deletes the cardholder and then checks each table.
// The media rows stay in their tables but lose their owner, and the cardholder's own row is
// blanked and marked deleted.
TEST_F(MenuUsersTest, DeleteReleasesEveryMediumAndMarksTheRowForReuse) {
    const int staff = AddSet(QStringLiteral("Staff"));
    const QDateTime expires(QDate(2029, 6, 30), QTime(0, 0));
    const int holder = AddCardholder(staff, {"Ward", "Ann", true, false, expires});
    const int keeper = AddCardholder(staff, {"Yale", "Bo"});
    // Two cards belong to the cardholder being deleted, one of them lost. The third belongs to
    // someone else and must come through unchanged.
    for (const auto& [number, lost, user] :
         {std::tuple{1001, false, holder}, {1002, true, holder}, {1003, false, keeper}}) {
        g_setCards.AddNew();
        g_setCards.m_IDNumber = number;
        g_setCards.m_Lost = lost;
        g_setCards.m_UserID = user;
        g_setCards.Update();
    }
    g_setTransmitters.AddNew();
    g_setTransmitters.m_IDNumber = 77;
    g_setTransmitters.m_UserID = holder;
    g_setTransmitters.m_Lost = true;
    g_setTransmitters.Update();
    g_setEntryCodes.AddNew();
    g_setEntryCodes.m_Code = QStringLiteral("1234");
    g_setEntryCodes.m_UserID = holder;
    // Set to something other than zero so that the check after the delete can tell a kept group
    // from a cleared one.
    g_setEntryCodes.m_ValidationGroup = 2;
    g_setEntryCodes.Update();
    g_setPhoneEntries2.AddNew();
    g_setPhoneEntries2.m_UserID = holder;
    g_setPhoneEntries2.m_DirectoryCode = 5;
    g_setPhoneEntries2.m_UserDirectoryCode = QStringLiteral("0412");
    g_setPhoneEntries2.m_TenentName = QStringLiteral("Ward A");
    g_setPhoneEntries2.m_PhoneNumber = QStringLiteral("5550123");
    g_setPhoneEntries2.m_ExtendedTalkTime = true;
    g_setPhoneEntries2.m_SubsetB = true;
    g_setPhoneEntries2.Update();

    CMenuUsers* menu = ShowTree();
    QTreeWidget* tree = menu->Tree();
    tree->setCurrentItem(Find(tree, QStringLiteral("Ward Ann")));
    m_boxes.Answer(IDYES);
    Button(menu, 1577)->click();
    EXPECT_EQ(Find(tree, QStringLiteral("Ward Ann")), nullptr);
    // Releasing media changes what the controllers should hold, so the delete must leave the
    // document flagged for programming.
    EXPECT_TRUE(m_doc.GetDataToProgram());

    g_setCards.Requery();
    for (const auto& [number, lost, user, suspended] :
         {std::tuple{1001, false, 0, true}, {1002, true, 0, true}, {1003, false, keeper, false}}) {
        ASSERT_TRUE(g_setCards.FindFirst(Crit("IDNumber") == number));
        EXPECT_EQ(g_setCards.m_UserID, user) << number;
        EXPECT_EQ(g_setCards.m_Suspended, suspended) << number;
        // Both released cards must be suspended and dirty, and card 1003 neither, so one expected
        // value serves for both flags. Lost is compared separately because a release must not
        // change it.
        EXPECT_EQ(g_setCards.m_Dirty, suspended) << number;
        EXPECT_EQ(g_setCards.m_Lost, lost) << number;
    }
    g_setTransmitters.Requery();
    ASSERT_TRUE(g_setTransmitters.FindFirst(Crit("IDNumber") == 77));
    EXPECT_EQ(g_setTransmitters.m_UserID, 0);
    EXPECT_TRUE(g_setTransmitters.m_Suspended);
    EXPECT_TRUE(g_setTransmitters.m_Dirty);
    // As with the cards, being lost is a fact about the transmitter and outlives its owner.
    EXPECT_TRUE(g_setTransmitters.m_Lost);
    g_setEntryCodes.Requery();
    ASSERT_TRUE(g_setEntryCodes.FindFirst(Crit("Code") == "1234"));
    EXPECT_EQ(g_setEntryCodes.m_UserID, 0);
    EXPECT_TRUE(g_setEntryCodes.m_Suspended);
    // An entry code is marked deleted as well as suspended, unlike the cards and the transmitter,
    // for which only suspended and dirty are checked. The row can still be found by its code.
    EXPECT_TRUE(g_setEntryCodes.m_Deleted);
    EXPECT_EQ(g_setEntryCodes.m_ValidationGroup, 2);
    g_setPhoneEntries2.Requery();
    // The directory code survives the release, so the entry can be looked up by it while the
    // personal details are cleared.
    ASSERT_TRUE(g_setPhoneEntries2.FindFirst(Crit("DirectoryCode") == 5));
    EXPECT_EQ(g_setPhoneEntries2.m_UserID, 0);
    EXPECT_EQ(g_setPhoneEntries2.m_UserDirectoryCode, QStringLiteral("0000"));
    EXPECT_TRUE(g_setPhoneEntries2.m_TenentName.isEmpty());
    EXPECT_TRUE(g_setPhoneEntries2.m_PhoneNumber.isEmpty());
    EXPECT_FALSE(g_setPhoneEntries2.m_ExtendedTalkTime);
    // Of the two options set above, the extended talk time is reset while this one is kept.
    EXPECT_TRUE(g_setPhoneEntries2.m_SubsetB);

    CSetUsers2& users = g_setUsers2;
    // The row keeps its key, so it can still be found by it. That is what lets a new cardholder
    // take the row over later.
    ASSERT_TRUE(users.FindFirst(Crit("UserID") == holder));
    EXPECT_TRUE(users.m_Deleted);
    EXPECT_EQ(users.m_UserGroupeID, 0);
    EXPECT_EQ(users.GetFullName(), QStringLiteral("Last Name First Name"));
    EXPECT_TRUE(users.m_City.isEmpty());
    EXPECT_EQ(users.m_ValGrp1, 0);
    EXPECT_EQ(users.m_ValGrp4, 0);
    EXPECT_TRUE(users.m_NeverExpiers);
    EXPECT_TRUE(users.m_Active);
    EXPECT_FALSE(users.m_GotCards);
    // The date is left as it was, even though the row now says that it never expires.
    EXPECT_EQ(users.m_ExpirationDate, expires);
}

// Checks that a delete is all or nothing as seen from the tree: when releasing a medium fails, the
// cardholder stays listed, counted and undeleted, and the same button can be used again.
TEST_F(MenuUsersTest, ReleaseFailingInOneFileKeepsTheCardholderForASecondDelete) {
    const int staff = AddSet(QStringLiteral("Staff"));
    const int holder = AddCardholder(staff, {"Ward", "Ann"});
    // Two codes are needed. The trigger refuses only 2222, so 1111 can be written before the
    // failure, and the checks below show that this first write was taken back.
    for (const char* code : {"1111", "2222"}) {
        g_setEntryCodes.AddNew();
        g_setEntryCodes.m_Code = QString::fromLatin1(code);
        g_setEntryCodes.m_UserID = holder;
        g_setEntryCodes.Update();
    }
    g_setCards.AddNew();
    g_setCards.m_IDNumber = 500;
    g_setCards.m_UserID = holder;
    g_setCards.Update();
    // The second entry code cannot be written.
    g_setEntryCodes.File()->Exec(
        QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE ON EntryCodes WHEN "
                       "OLD.Code = '2222' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));

    CMenuUsers* menu = ShowTree();
    QTreeWidget* tree = menu->Tree();
    tree->setCurrentItem(Find(tree, QStringLiteral("Ward Ann")));
    m_boxes.Answer(IDYES);
    m_boxes.AllowOkBoxes();
    Button(menu, 1577)->click();
    // The first box is the question answered with yes, the second the title of the database error
    // and the third its details.
    ASSERT_GE(m_boxes.Count(), 3);
    EXPECT_EQ(m_boxes.Texts()[1], QStringLiteral("DAO Database exception"));
    EXPECT_TRUE(m_boxes.Texts()[2].contains(QStringLiteral("disk I/O error")));
    EXPECT_NE(Find(tree, QStringLiteral("Ward Ann")), nullptr);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Staff [1]"));
    // Nothing was released in the end, so there is nothing new to program either.
    EXPECT_FALSE(m_doc.GetDataToProgram());
    // The cardholder's row must change only after all media have been released. Marked earlier, it
    // would vanish from the tree while media still named it as their owner.
    ASSERT_TRUE(g_setUsers2.FindFirst(Crit("UserID") == holder));
    EXPECT_FALSE(g_setUsers2.m_Deleted);
    EXPECT_EQ(g_setUsers2.m_UserGroupeID, staff);
    // The entry-code file is as it was, both rows; the card file was not reached.
    g_setEntryCodes.Requery();
    for (const char* code : {"1111", "2222"}) {
        ASSERT_TRUE(g_setEntryCodes.FindFirst(Crit("Code") == code));
        EXPECT_EQ(g_setEntryCodes.m_UserID, holder) << code;
        EXPECT_FALSE(g_setEntryCodes.m_Deleted) << code;
    }
    ASSERT_TRUE(g_setCards.FindFirst(Crit("IDNumber") == 500));
    // Still owned, because entry codes are released before cards and the failure stopped the
    // delete between the two.
    EXPECT_EQ(g_setCards.m_UserID, holder);

    // Once the file takes writes again, deleting again finishes the job.
    g_setEntryCodes.File()->Exec(QStringLiteral("DROP TRIGGER Refuse"));
    // Clearing drops the texts of the failed attempt, so the count below covers the second delete
    // alone.
    m_boxes.Clear();
    m_boxes.Answer(IDYES);
    Button(menu, 1577)->click();
    // Only the question this time, and no error boxes.
    EXPECT_EQ(m_boxes.Count(), 1);
    EXPECT_EQ(Find(tree, QStringLiteral("Ward Ann")), nullptr);
    EXPECT_TRUE(m_doc.GetDataToProgram());
    ASSERT_TRUE(g_setUsers2.FindFirst(Crit("UserID") == holder));
    EXPECT_TRUE(g_setUsers2.m_Deleted);
    g_setEntryCodes.Requery();
    // A search by owner covers both codes at once: none may still carry the deleted cardholder's
    // key.
    EXPECT_FALSE(g_setEntryCodes.FindFirst(Crit("UserID") == holder));
    g_setCards.Requery();
    ASSERT_TRUE(g_setCards.FindFirst(Crit("IDNumber") == 500));
    EXPECT_EQ(g_setCards.m_UserID, 0);
}

// Runs the new-cardholder button against the document's page counts. A deleted row is reused even
// when no page is free; otherwise a new row needs a learnt controller and used pages below the
// smallest module's size.
TEST_F(MenuUsersTest, NewCardholderReusesADeletedRowOrNeedsAFreePage) {
    // The cases share one database, and their order matters. The first turns its deleted row into
    // a live one, so the second really finds none to reuse.
    struct Case {
        const char* what;
        bool deletedRow;
        // The refusals show the rule: -1 stands for no controller learnt, and used pages equal to
        // this value mean full. With kSmallestModule - 1 pages used, one is left and the add
        // succeeds.
        int smallest;
        int usedPages;
        const char* refusal; // null: added
    } cases[] = {
        {"deleted row, no free page", true, kSmallestModule, kSmallestModule, nullptr},
        {"no deleted row, no free page", false, kSmallestModule, kSmallestModule,
         "Network is out of memory."},
        {"no controller learnt", false, -1, 0,
         "Please learn an TK/II into the installation before setting up any media."},
        {"no deleted row, a free page", false, kSmallestModule, kSmallestModule - 1, nullptr},
    };
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sets of earlier cases remain in the tree, so each case numbers its own to find it
        // without doubt.
        const int set = AddSet(QStringLiteral("Set %1").arg(++caseNumber));
        // The reusable row has set 0, the default names and the deleted mark, much as a delete
        // leaves it. Its key is kept to prove that this very row is taken.
        const int reusable =
            c.deletedRow ? AddCardholder(0, {"Last Name", "First Name", true, true, QDateTime(), true}) : 0;
        m_doc.m_nSmallestEE = c.smallest;
        m_doc.m_nUsedPages = c.usedPages;
        // An earlier case that added a cardholder left the flag set, which would spoil the check
        // that a refusal does not set it.
        m_doc.SetDataToProgram(false);
        const int rowsBefore = RowCount(g_setUsers2);
        CMenuUsers* menu = ShowTree();
        QTreeWidget* tree = menu->Tree();
        QTreeWidgetItem* setItem = Find(tree, QStringLiteral("Set %1").arg(caseNumber));
        tree->setCurrentItem(setItem);
        m_boxes.Clear();
        m_boxes.AllowOkBoxes();
        Button(menu, 1576)->click();
        // Adding a cardholder does not itself change the page count, not even in the last case,
        // where a new row is written.
        EXPECT_EQ(m_doc.m_nUsedPages, c.usedPages);
        if (c.refusal) {
            EXPECT_EQ(m_boxes.Texts(), QStringList(QString::fromLatin1(c.refusal)));
            EXPECT_EQ(RowCount(g_setUsers2), rowsBefore);
            // A refusal leaves no trace: no row, no item under the set, and no flag to program.
            EXPECT_EQ(setItem->childCount(), 0);
            EXPECT_FALSE(m_doc.GetDataToProgram());
            continue;
        }
        EXPECT_EQ(m_boxes.Count(), 0);
        // Reuse turns an existing row live, so the number of rows grows only when there was none
        // to take.
        EXPECT_EQ(RowCount(g_setUsers2), c.deletedRow ? rowsBefore : rowsBefore + 1);
        ASSERT_EQ(setItem->childCount(), 1);
        QTreeWidgetItem* item = setItem->child(0);
        EXPECT_EQ(item->text(0), QStringLiteral("Last Name First Name"));
        EXPECT_EQ(CMenuUsers::ItemImage(item), CMenuUsers::IMAGE_ACTIVE);
        // The new item becomes the selection, which in turn brings up the cardholder view and its
        // title.
        EXPECT_EQ(tree->currentItem(), item);
        EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Quay Street - Cardholders"));
        if (c.deletedRow) {
            EXPECT_EQ(CMenuUsers::ItemData(item), reusable);
        }
        ASSERT_TRUE(g_setUsers2.FindFirst(Crit("UserID") == CMenuUsers::ItemData(item)));
        EXPECT_FALSE(g_setUsers2.m_Deleted);
        EXPECT_EQ(g_setUsers2.m_UserGroupeID, set);
        // The same defaults must hold whether the row is new or reused, so nothing of a former
        // holder can carry over.
        EXPECT_TRUE(g_setUsers2.m_NeverExpiers);
        EXPECT_EQ(g_setUsers2.m_ValGrp1, 0);
        EXPECT_TRUE(m_doc.GetDataToProgram());
        // The next new cardholder on the same set finds no deleted row any more.
        g_setUsers2.Requery();
        EXPECT_FALSE(g_setUsers2.FindFirst(Crit("Deleted") == true));
    }
}

TEST_F(MenuUsersTest, DemonstrationShowsItsCardholdersAndTakesANewOne) {
    // The frame goes before its document is closed. The pointer is cleared meanwhile, so a failed
    // assertion before the new frame exists leaves no dangling pointer behind.
    delete m_frame;
    m_frame = nullptr;
    m_doc.OnCloseDocument();
    const QString name = QString::fromLatin1(DEMO_INSTALLATION_NAME);
    ASSERT_TRUE(EnsureDemoInstallation(Home() + QStringLiteral("/Installations"), QStringLiteral("908070")));
    ASSERT_TRUE(m_doc.OnOpenDocument(Home() + QStringLiteral("/Installations/") + name + u'/' + name +
                                     QStringLiteral(".cvi")));
    m_frame = new CMainFrame(&m_doc);
    // What learning the 128 KB controllers and adding the one-page card block leave.
    EXPECT_EQ(m_doc.m_nSmallestEE, 126);
    // One used page of 126 leaves room, which is why the new cardholder at the end is accepted
    // without a message.
    EXPECT_EQ(m_doc.m_nUsedPages, 1);
    for (const auto& [file, controller] :
         {std::pair{"Tarvik1.dat", "Main entrance"}, {"Tarvik2.dat", "Garage gate"}}) {
        // Each image is opened from its file afresh, so the names are checked as stored on disk.
        // Index 1 gives the controller's name and index 0 that of the installation.
        CTKNodeSettingsMemory image;
        ASSERT_TRUE(
            image.OpenImage(m_doc.BuildPath(PATH_TARVIKS, QString::fromLatin1(file)), false, 0, 0, nullptr));
        QString text;
        image.GetSetName(&text, 1, true);
        EXPECT_EQ(text, QString::fromLatin1(controller));
        image.GetSetName(&text, 0, true);
        EXPECT_EQ(text, name);
    }
    EXPECT_EQ(RowCount(g_setCards), 10);
    // Counts the cards that have an owner and are not suspended. Of the ten cards four qualify;
    // the others are unowned, suspended or both.
    int held = 0;
    for (g_setCards.MoveFirst(); !g_setCards.IsEOF(); g_setCards.MoveNext())
        held += g_setCards.m_UserID != 0 && !g_setCards.m_Suspended;
    EXPECT_EQ(held, 4);

    CMenuUsers* menu = ShowTree();
    QTreeWidget* tree = menu->Tree();
    ASSERT_EQ(Texts(tree), QStringList({"Staff [4]"}));
    QTreeWidgetItem* staff = tree->topLevelItem(0);
    EXPECT_EQ(Texts(tree, staff), QStringList({"Marsh Ada", "Okafor Ben", "Rao Dev", "Weiss Clara"}));
    for (int i = 0; i < staff->childCount(); ++i)
        EXPECT_EQ(CMenuUsers::ItemImage(staff->child(i)), CMenuUsers::IMAGE_ACTIVE) << i;
    tree->setCurrentItem(staff);
    Button(menu, 1576)->click();
    EXPECT_EQ(m_boxes.Count(), 0);
    // The demonstration has to accept an edit like any other installation: the count goes from 4
    // to 5 with no message box.
    EXPECT_EQ(staff->text(0), QStringLiteral("Staff [5]"));
}

// The Program button shows whether there is data to program: an edit lights it, Program puts it out.
TEST_F(MenuUsersTest, AnEditLightsTheProgramButtonAndProgramPutsItOut) {
    // As the start-up does once the installation is open.
    m_frame->GetCommForm()->OnInitialUpdate(&m_doc);
    auto* program = m_frame->GetCommForm()->findChild<QPushButton*>(QStringLiteral("id1323"));
    ASSERT_NE(program, nullptr);
    // Renders the icon the button has at the time of each call, so two results can be compared by
    // their pixels without knowing which icon is which.
    const auto picture = [program] { return program->icon().pixmap(32).toImage(); };
    // Taken before there is anything to program, as the reference for both comparisons below.
    const QImage nothingToProgram = picture();
    // Without a learnt controller the new cardholder would be refused, and there would be nothing
    // to light the button.
    ASSERT_TRUE(AddControllerWithImage(m_doc, 1, 1, 1));
    const int staff = AddSet(QStringLiteral("Staff"));
    AddCardholder(staff, {"Ward", "Ann"});
    CMenuUsers* menu = ShowTree();
    menu->Tree()->setCurrentItem(Find(menu->Tree(), QStringLiteral("Staff [1]")));
    // Adding a cardholder is the edit. The picture must change at once, without the form being
    // refreshed by hand.
    Button(menu, 1576)->click();
    EXPECT_NE(picture(), nothingToProgram);
    EXPECT_TRUE(m_frame->GetCommForm()->IsProgramNeeded());

    program->click();
    EXPECT_FALSE(m_doc.GetDataToProgram());
    EXPECT_EQ(picture(), nothingToProgram);
    // No stage of the programming stays in the status bar.
    EXPECT_EQ(m_frame->statusBar()->currentMessage(), QString());
}

// Covers two ways of saving: choosing another set while the editor stays in the pane, and choosing
// a cardholder, which replaces the editor. Neither needs a save button.
TEST_F(MenuUsersTest, SetEditorSavesTheNameWhenTheSelectionMoves) {
    const int staff = AddSet(QStringLiteral("Staff"));
    const int guards = AddSet(QStringLiteral("Guards"));
    AddCardholder(staff, {"Ward", "Ann"});
    CMenuUsers* menu = ShowTree();
    QTreeWidget* tree = menu->Tree();
    QTreeWidgetItem* staffItem = Find(tree, QStringLiteral("Staff [1]"));
    tree->setCurrentItem(staffItem);
    auto* editor = qobject_cast<CRPUserGroups*>(GetPaneWnd(0, 1));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Quay Street - Cardholder Set"));
    auto* name = editor->findChild<QLineEdit*>(QStringLiteral("id1114"));
    auto* notes = editor->findChild<QPlainTextEdit*>(QStringLiteral("id1562"));
    EXPECT_EQ(name->text(), QStringLiteral("Staff"));
    EXPECT_EQ(name->maxLength(), 50);

    // The tree follows each keystroke, without its count.
    name->selectAll();
    // The old text is selected first, so the typed keys replace it instead of adding to it.
    QTest::keyClicks(name, QStringLiteral("Day staff"));
    EXPECT_EQ(staffItem->text(0), QStringLiteral("Day staff"));
    notes->setPlainText(QString(300, u'n'));
    // The notes field has no built-in limit as the name field has, so the text is cut by the
    // editor itself: of 300 characters 255 remain.
    EXPECT_EQ(notes->toPlainText().size(), 255);

    // Another set: the first is stored.
    tree->setCurrentItem(Find(tree, QStringLiteral("Guards")));
    // The same editor is reused for the next set. Nothing is closed here, so the change of
    // selection alone must store the first set before its fields are overwritten.
    EXPECT_EQ(GetPaneWnd(0, 1), editor);
    EXPECT_EQ(name->text(), QStringLiteral("Guards"));
    ASSERT_TRUE(g_setUserGroups2.FindFirst(Crit("UserGroupeID") == staff));
    EXPECT_EQ(g_setUserGroups2.m_UserGroupeName, QStringLiteral("Day staff"));
    // What was stored is the shortened text, the same as the field showed.
    EXPECT_EQ(g_setUserGroups2.m_Description, QString(255, u'n'));

    // Renamed, then a cardholder: the pane's close stores it; nothing to program.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Night guards"));
    tree->setCurrentItem(Find(tree, QStringLiteral("Ward Ann")));
    // The cardholder view has taken the editor's place, so this time the rename is stored as the
    // editor closes.
    EXPECT_EQ(GetPaneWnd(0, 1)->objectName(), QStringLiteral("CRPUser"));
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Quay Street - Cardholders"));
    ASSERT_TRUE(g_setUserGroups2.FindFirst(Crit("UserGroupeID") == guards));
    EXPECT_EQ(g_setUserGroups2.m_UserGroupeName, QStringLiteral("Night guards"));
    // Set names and notes are not sent to the controllers, so renaming must not ask for
    // programming.
    EXPECT_FALSE(m_doc.GetDataToProgram());
}

TEST_F(MenuUsersTest, NewSetAndDeleteSet) {
    const int staff = AddSet(QStringLiteral("Staff"));
    AddCardholder(staff, {"Ward", "Ann"});
    CMenuUsers* menu = ShowTree();
    QTreeWidget* tree = menu->Tree();
    // Creates a set at once, with a default name and without a question. The new item is selected
    // and its editor opened, ready for the real name.
    Button(menu, 1579)->click();
    QTreeWidgetItem* created = Find(tree, QStringLiteral("New Cardholder set"));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(tree->currentItem(), created);
    auto* editor = qobject_cast<CRPUserGroups*>(GetPaneWnd(0, 1));
    ASSERT_NE(editor, nullptr);
    // The editor must show the row that was just created, not the set that was there before; the
    // key proves it where a name could not.
    EXPECT_EQ(editor->ShownSet(), CMenuUsers::ItemData(created));
    EXPECT_FALSE(m_doc.GetDataToProgram());

    // A set that holds a cardholder stays.
    m_boxes.AllowOkBoxes();
    tree->setCurrentItem(Find(tree, QStringLiteral("Staff [1]")));
    Button(menu, 1580)->click();
    // The refusal comes as a plain message before any question, and both rows remain.
    EXPECT_EQ(m_boxes.Texts(),
              QStringList(QStringLiteral(
                  "You must delete all Cardholders in this Cardholder set before the set can be deleted.")));
    EXPECT_EQ(RowCount(g_setUserGroups2), 2);

    m_boxes.Clear();
    // The new set is empty, so this time the question is asked and needs an answer.
    m_boxes.Answer(IDYES);
    tree->setCurrentItem(created);
    Button(menu, 1580)->click();
    EXPECT_EQ(Texts(tree), QStringList(QStringLiteral("Staff [1]")));
    EXPECT_EQ(RowCount(g_setUserGroups2), 1);
    // The editor's set no longer exists, so the pane is emptied. An editor left open could store
    // its fields to the deleted row when it closes.
    EXPECT_EQ(GetPaneWnd(0, 1)->objectName(), QStringLiteral("CRPBlankPane"));
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Quay Street - Cardholders"));
    EXPECT_FALSE(m_doc.GetDataToProgram());
    // The next selection makes the editor again.
    tree->setCurrentItem(Find(tree, QStringLiteral("Staff [1]")));
    EXPECT_EQ(GetPaneWnd(0, 1)->objectName(), QStringLiteral("CRPUserGroups"));
}

// The button does different things to the two cardholders. An active one is switched to suspended;
// an expired one keeps its active flag and its picture, but the document is still flagged for
// programming.
TEST_F(MenuUsersTest, SuspendSwitchesAnActiveCardholderAndMarksAnExpiredOneOnly) {
    const int staff = AddSet(QStringLiteral("Staff"));
    const int active = AddCardholder(staff, {"Ward", "Ann"});
    const int expired =
        AddCardholder(staff, {"Yale", "Bo", true, false, QDateTime(QDate(2026, 1, 1), QTime())});
    CMenuUsers* menu = ShowTree();
    QTreeWidget* tree = menu->Tree();
    QPushButton* suspend = Button(menu, 1578);

    QTreeWidgetItem* item = Find(tree, QStringLiteral("Ward Ann"));
    tree->setCurrentItem(item);
    // The button's picture follows the selected cardholder: 410 while active, 415 once suspended,
    // without a new selection.
    EXPECT_EQ(CMenuUsers::ButtonIcon(suspend), 410);
    suspend->click();
    EXPECT_EQ(CMenuUsers::ItemImage(item), CMenuUsers::IMAGE_SUSPENDED);
    EXPECT_EQ(CMenuUsers::ButtonIcon(suspend), 415);
    ASSERT_TRUE(g_setUsers2.FindFirst(Crit("UserID") == active));
    EXPECT_FALSE(g_setUsers2.m_Active);
    // Switching one cardholder must leave the shared table unfiltered, or later readers would see
    // only part of it. Both rows are still there.
    EXPECT_TRUE(g_setUsers2.m_strFilter.IsEmpty());
    EXPECT_EQ(RowCount(g_setUsers2), 2);
    // A suspended cardholder cannot be dragged.
    menu->OnBeginDrag(item);

    // The first cardholder's switch may have set the flag. It is reset so that the last check
    // speaks for the expired one alone.
    m_doc.SetDataToProgram(false);
    tree->setCurrentItem(Find(tree, QStringLiteral("Yale Bo")));
    suspend->click();
    EXPECT_EQ(CMenuUsers::ItemImage(Find(tree, QStringLiteral("Yale Bo"))), CMenuUsers::IMAGE_EXPIRED);
    ASSERT_TRUE(g_setUsers2.FindFirst(Crit("UserID") == expired));
    EXPECT_TRUE(g_setUsers2.m_Active);
    EXPECT_TRUE(m_doc.GetDataToProgram());
}

TEST_F(MenuUsersTest, WithoutTheCardholderRightNothingIsWritten) {
    const int staff = AddSet(QStringLiteral("Staff"));
    AddCardholder(staff, {"Ward", "Ann"});
    // The login comes before the tree is shown, so the menu is built for a user without the right.
    LogInWithoutCardholderRight();
    CMenuUsers* menu = ShowTree();
    QTreeWidget* tree = menu->Tree();
    // The five ids run from new, delete and suspend for cardholders (1576 to 1578) to new and
    // delete for sets (1579 and 1580).
    for (int id = 1576; id <= 1580; ++id)
        EXPECT_TRUE(Button(menu, id)->isHidden()) << id;
    // Selecting still shows the editors, with the set's fields closed.
    tree->setCurrentItem(Find(tree, QStringLiteral("Staff [1]")));
    auto* editor = qobject_cast<CRPUserGroups*>(GetPaneWnd(0, 1));
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->findChild<QLineEdit*>(QStringLiteral("id1114"))->isEnabled());

    QTreeWidgetItem* item = Find(tree, QStringLiteral("Ward Ann"));
    tree->setCurrentItem(item);
    // In Qt, click() also works on a hidden button as long as it is enabled. The handlers
    // therefore have to check the right themselves, and hiding alone would not pass this.
    for (int id = 1576; id <= 1580; ++id)
        Button(menu, id)->click();
    menu->OnBeginDrag(item); // no dialog is scripted: one would fail the test
    EXPECT_EQ(m_boxes.Count(), 0);
    EXPECT_EQ(Texts(tree), QStringList(QStringLiteral("Staff [1]")));
    // One cardholder and one set, as at the start: the new buttons added nothing and the delete
    // buttons removed nothing.
    EXPECT_EQ(RowCount(g_setUsers2), 1);
    EXPECT_EQ(RowCount(g_setUserGroups2), 1);
    g_setUsers2.MoveFirst();
    EXPECT_FALSE(g_setUsers2.m_Deleted);
    EXPECT_TRUE(g_setUsers2.m_Active);
    EXPECT_FALSE(m_doc.GetDataToProgram());
}

// Calls the drag handler directly, as a drag of the item would, and scripts the dialog it opens.
// After each OK the tree is built anew, whether the set changed or not.
TEST_F(MenuUsersTest, MoveDialogMovesTheCardholderAndTheTreeIsFilledAgain) {
    const int staff = AddSet(QStringLiteral("Staff"));
    const int guards = AddSet(QStringLiteral("guards"));
    AddSet(QStringLiteral("Cleaners"));
    const int holder = AddCardholder(staff, {"Ward", "Ann"});
    CMenuUsers* menu = ShowTree();
    QTreeWidget* tree = menu->Tree();
    ScriptedDialogs dialogs;
    // The same cardholder goes through all cases. With no choice she stays in Staff, the second
    // case moves her to guards, and the third chooses guards again, where she already is.
    struct Case {
        const char* what;
        const char* choose; // nullptr: no entry chosen
        int setAfter;
    } cases[] = {
        {"no set chosen", nullptr, staff}, {"guards", "guards", guards}, {"same set", "guards", guards}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList listed;
        // Opening the set reads its cardholders again.
        Find(tree, QStringLiteral("Ward Ann"))->parent()->setExpanded(true);
        // Refilling the tree replaces its items, and so does opening a set. The item is therefore
        // looked up again in each pass, after the set has been opened.
        QTreeWidgetItem* item = Find(tree, QStringLiteral("Ward Ann"));
        ASSERT_NE(item, nullptr);
        // The script runs inside OnBeginDrag below, within the same pass, so it may capture the
        // loop's variables by reference.
        dialogs.Then([&](QObject* object, const std::function<int()>&) {
            auto* dialog = qobject_cast<CDlgMoveCardholder*>(object);
            dialog->show();
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Move cardholder..."));
            EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("id1569"))->text(),
                      QStringLiteral("Ward Ann"));
            QComboBox* list = dialog->SetList();
            // No set is preselected, not even the current one, which is what makes the first case
            // possible.
            EXPECT_EQ(list->currentIndex(), -1);
            for (int i = 0; i < list->count(); ++i)
                listed << list->itemText(i);
            if (c.choose)
                list->setCurrentIndex(list->findText(QString::fromLatin1(c.choose)));
            dialog->OnOK();
            return dialog->result();
        });
        menu->OnBeginDrag(item);
        // The list ignores case, which puts guards between Cleaners and Staff, and it includes the
        // cardholder's present set.
        EXPECT_EQ(listed, QStringList({"Cleaners", "guards", "Staff"}));
        ASSERT_TRUE(g_setUsers2.FindFirst(Crit("UserID") == holder));
        EXPECT_EQ(g_setUsers2.m_UserGroupeID, c.setAfter);
        // Filled again: every set closed, the cardholder under its set.
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            EXPECT_FALSE(tree->topLevelItem(i)->isExpanded());
        // Checked in the tree as well as in the table, so a stored move that the tree did not show
        // would fail here.
        EXPECT_EQ(CMenuUsers::ItemData(Find(tree, QStringLiteral("Ward Ann"))->parent()), c.setAfter);
    }
    // One dialog for each case, so the choice of the same set also went through it.
    EXPECT_EQ(dialogs.Names(), QStringList(3, QStringLiteral("CDlgMoveCardholder")));
}

// Programs once, lets the tree sort and filter the shared cardholder table, and programs again.
// Nothing has changed between the two, so the second run must find the controller up to date.
TEST_F(MenuUsersTest, ProgrammingAgainAfterTheTreeSortedTheCardholdersQueuesNothing) {
    ASSERT_TRUE(AddControllerWithImage(m_doc, 2, 2, 3));
    const int staff = AddSet(QStringLiteral("Staff"));
    const int guards = AddSet(QStringLiteral("Guards"));
    // Key order and name order differ.
    AddCardholder(staff, {"Zeller", "Ann"});
    // By key the order is Zeller, Adams, Moss; by name it is Adams, Moss, Zeller. A run that went
    // by the table's current order would meet them differently the second time.
    AddCardholder(guards, {"Adams", "Bo", false});
    AddCardholder(staff, {"Moss", "Cy", true, false, QDateTime(QDate(2027, 3, 1), QTime())});

    CNetCommandQueue queue = DocumentQueue(m_doc);
    CProgrammingServices services = DocumentProgrammingServices(m_doc, queue);
    m_doc.SetDataToProgram(true);
    ASSERT_TRUE(ProgramControllers(services, 0));
    const int queued = m_doc.m_nNetCommandCount;
    // If the first run queued nothing, the equal counts at the end would prove nothing.
    ASSERT_GT(queued, 0);

    // The tree leaves the cardholders sorted by name; opening a set reads it filtered.
    CMenuUsers* menu = ShowTree();
    menu->Tree()->topLevelItem(0)->setExpanded(true);
    // Guards sorts before Staff, so the opened set is the one with a single cardholder. A filter
    // left on it would hide the other two from the programming.
    EXPECT_EQ(menu->Tree()->topLevelItem(0)->childCount(), 1);
    // The first run may have cleared the flag, so it is set again to give the second run the same
    // starting point.
    m_doc.SetDataToProgram(true);
    ASSERT_TRUE(ProgramControllers(services, 0));
    EXPECT_EQ(m_doc.m_nNetCommandCount, queued);
}

} // namespace

TEST_F(MenuUsersTest, SelectingACardholderOfAClosedSetInAShownTreeOpensTheSetAndKeepsTheItem) {
    const int staff = AddSet(QStringLiteral("Staff"));
    AddCardholder(staff, {"Ward", "Ann"});
    AddCardholder(staff, {"Cole", "Eve"});
    CMenuUsers* menu = ShowTree();
    ASSERT_NE(menu, nullptr);
    // Qt scrolls to a new current item only in a visible view, and the scrolling is what opens
    // closed parents. Without a shown frame the case under test would not arise.
    m_frame->show();
    QTreeWidget* tree = menu->Tree();
    QTreeWidgetItem* ann = Find(tree, QStringLiteral("Ward Ann"));
    ASSERT_NE(ann, nullptr);
    ASSERT_FALSE(ann->parent()->isExpanded());
    // Showing the item opens its set on the way; the set must not read its cardholders again under
    // the selection that is arriving.
    tree->setCurrentItem(ann);
    // Compares the item itself and not its text: a set filled again would hold a new item with the
    // same name, and the old pointer would no longer be the selection.
    EXPECT_EQ(tree->currentItem(), ann);
    EXPECT_TRUE(ann->parent()->isExpanded());
    EXPECT_EQ(GetPaneWnd(0, 1)->objectName(), QStringLiteral("CRPUser"));
}
