// The operators page: the accounts listed without passwords, new and deleted accounts, mismatched
// passwords, and the administrator flag.
#include "setup/TabCVOperators.h"

#include "application/CVApp.h"
#include "application/Operator.h"
#include "support/OperatorsFile.h"
#include "support/ScriptedMessageBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Slots 0 to 2. The passwords are empty here because SetUp sets those of Boss and Clerk through
// COperator, which stores them hashed; Guard's stays empty. Clerk starts with right 0 and Guard
// with right 3.
const QByteArray kOperators = "[Operator 0]\r\nName=Boss\r\nPassword=\r\nAdministrator=1\r\n"
                              "[Operator 1]\r\nName=Clerk\r\nPassword=\r\nAdministrator=0\r\n"
                              "Work with Cardholders and Media=1\r\nReport Generation=0\r\n"
                              "[Operator 2]\r\nName=Guard\r\nPassword=\r\nAdministrator=0\r\n"
                              "Monitor and Control doors=1\r\n";

// The stored password of the account with that name.
QByteArray PasswordHash(const QByteArray& file, const char* name) {
    // The line end is part of the search, so a longer name that starts the same way does not
    // match. The search for the password starts at the name, which relies on Password following
    // Name in each section. The 9 skips the length of "Password=".
    const qsizetype at = file.indexOf(QByteArray("Name=") + name + "\r\n");
    const qsizetype key = file.indexOf("Password=", at) + 9;
    return file.mid(key, file.indexOf("\r\n", key) - key);
}

class OperatorsPageTest : public ::testing::Test {
protected:
    // The order matters: the file is written first, then the passwords are set in it, then Boss
    // becomes the current operator, and only then is the page built, so that it reads the finished
    // accounts. The page is really shown because some tests check visibility, geometry and key
    // presses.
    void SetUp() override {
        m_boxes.AllowOkBoxes();
        m_folder.Write(kOperators);
        COperator boss;
        ASSERT_TRUE(boss.Load(0));
        ASSERT_TRUE(boss.SetPassword(QStringLiteral("Boss pw")));
        COperator clerk;
        ASSERT_TRUE(clerk.Load(1));
        ASSERT_TRUE(clerk.SetPassword(QStringLiteral("Clerk pw")));
        // Boss has logged in.
        ASSERT_TRUE(theApp.SelectOperator(0));
        m_page = new CTabCVOperators;
        m_page->resize(560, 380);
        m_page->show();
        m_page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page));
    }
    // The page goes before the folder and the message box script, which are members and are
    // destroyed later. If SetUp stopped early the pointer is still null, and deleting null does
    // nothing.
    void TearDown() override { delete m_page; }

    template <class T>
    T* Control(const char* name) const {
        // Gives null when no child has both this name and this type; the callers use the result
        // unchecked.
        return m_page->findChild<T*>(QString::fromLatin1(name));
    }
    QListWidget* Operators() const { return Control<QListWidget>("id1673"); }
    QListWidget* Rights() const { return Control<QListWidget>("id1670"); }
    QStringList Names() const {
        QStringList names;
        for (int row = 0; row < Operators()->count(); ++row)
            names << Operators()->item(row)->text();
        return names;
    }
    // Changing the current item also makes the page save the account it leaves, so a call can
    // store data and raise a message box.
    void Select(const QString& name) const {
        const QList<QListWidgetItem*> found = Operators()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        Operators()->setCurrentItem(found.first());
    }
    void TypePasswords(const QString& password, const QString& confirm) const {
        Control<QLineEdit>("id1113")->setText(password);
        Control<QLineEdit>("id1124")->setText(confirm);
    }
    // The open name editor; closed ones linger until deleted later.
    QLineEdit* NameEditor() const {
        // An item view creates its editor as a child of the viewport. Only a visible one counts,
        // because a closed editor can remain there until its deferred deletion.
        for (QLineEdit* editor : Operators()->viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }
    // Ends the open name edit with the text (Return), or cancels it (Escape) when text is null.
    void EndNameEdit(const QString& text) const {
        QLineEdit* editor = NameEditor();
        ASSERT_NE(editor, nullptr);
        // Null and empty differ here: QString() cancels the edit, while QStringLiteral("") enters
        // an empty name.
        if (!text.isNull())
            editor->setText(text);
        QTest::keyClick(editor, text.isNull() ? Qt::Key_Escape : Qt::Key_Return);
        // The delegate commits and closes in a queued call.
        QCoreApplication::processEvents();
        ASSERT_EQ(NameEditor(), nullptr);
    }
    // Reads the account afresh, so the tests see what was stored and not what the page holds. The
    // result of Load is ignored; tests that expect an empty slot call Load themselves.
    static COperator Account(int slot) {
        COperator account;
        account.Load(slot);
        return account;
    }

    OperatorsFolder m_folder;
    ScriptedMessageBox m_boxes;
    CTabCVOperators* m_page = nullptr;
};

} // namespace

TEST_F(OperatorsPageTest, ListsTheAccountsAndShowsNoStoredPassword) {
    EXPECT_EQ(Names(),
              QStringList({QStringLiteral("Boss"), QStringLiteral("Clerk"), QStringLiteral("Guard")}));
    ASSERT_EQ(Rights()->count(), 6);
    EXPECT_EQ(Rights()->item(5)->text(), QStringLiteral("All Global Programming"));
    Select(QStringLiteral("Clerk"));
    // The shown index is the account's slot number, here the same as its row.
    EXPECT_EQ(m_page->GetShownIndex(), 1);
    EXPECT_TRUE(Control<QLineEdit>("id1113")->text().isEmpty());
    EXPECT_TRUE(Control<QLineEdit>("id1124")->text().isEmpty());
    // Clerk's file section has right 0 set to 1 and right 1 set to 0.
    EXPECT_EQ(Rights()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(Rights()->item(1)->checkState(), Qt::Unchecked);

    Rights()->setCurrentRow(3);
    EXPECT_EQ(
        Control<QLabel>("id1677")->text(),
        QStringLiteral("Monitor and Control doors\nReal-time Monotor and Control of any door\nReal-time "
                       "monitor of any network activity"));

    // Leaving the account with empty edits keeps its password, hash and all.
    const QByteArray hash = PasswordHash(m_folder.Read(), "Clerk");
    // Goes through both ways of saving: changing to another account and back, then OK.
    Select(QStringLiteral("Guard"));
    Select(QStringLiteral("Clerk"));
    m_page->OnOK();
    EXPECT_TRUE(Account(1).CheckPassword(QStringLiteral("Clerk pw")));
    // Comparing the text of the hash is stricter than checking the password: hashing the same
    // password again would normally use a new salt and give a different string. The prefix $y$ is
    // that of yescrypt.
    EXPECT_EQ(PasswordHash(m_folder.Read(), "Clerk"), hash);
    EXPECT_TRUE(hash.startsWith("$y$"));
    EXPECT_EQ(m_boxes.Count(), 0);
}

TEST_F(OperatorsPageTest, MismatchedPasswordIsNotSavedButFlagAndRightsAre) {
    Select(QStringLiteral("Clerk"));
    TypePasswords(QStringLiteral("new one"), QStringLiteral("new onw"));
    Rights()->item(4)->setCheckState(Qt::Checked);
    Rights()->item(0)->setCheckState(Qt::Unchecked);
    // Leaving Clerk is what saves the account and brings up the message about the two passwords.
    Select(QStringLiteral("Guard"));
    EXPECT_EQ(m_boxes.Texts(),
              QStringList(QStringLiteral(
                  "The password is not entered correctly and will not be saved.\nPlease re-enter "
                  "the password.")));
    const COperator clerk = Account(1);
    EXPECT_TRUE(clerk.CheckPassword(QStringLiteral("Clerk pw")));
    // The flags changed before the mismatch are stored all the same; only the password is held
    // back.
    EXPECT_FALSE(clerk.GetRight(0));
    EXPECT_TRUE(clerk.GetRight(4));
    EXPECT_TRUE(clerk.ReadRight(QStringLiteral("Report Generation")) == 0);

    // Typed twice alike, the new password replaces the old one at Apply.
    m_boxes.Clear();
    // Guard is still the selected account, so this password goes to slot 2.
    TypePasswords(QStringLiteral("guard 2"), QStringLiteral("guard 2"));
    m_page->OnOK();
    EXPECT_TRUE(Account(2).CheckPassword(QStringLiteral("guard 2")));
    // The search is case-sensitive, so the name Guard does not match; only the password in plain
    // text would.
    EXPECT_FALSE(m_folder.Read().contains("guard 2"));
    EXPECT_EQ(m_boxes.Count(), 0);
}

TEST_F(OperatorsPageTest, NewAccountIsStoredAtOnceAndNamedWhenItsEditEnds) {
    Control<QPushButton>("id1605")->click();
    // The button stays disabled while the name is being edited, so a second account cannot be
    // started meanwhile.
    EXPECT_FALSE(Control<QPushButton>("id1605")->isEnabled());
    // Slot 3 was taken when the edit started.
    EXPECT_EQ(Account(3).GetName(), QStringLiteral("New Name"));
    // The new item is put at the top of the list, so its row says nothing about its slot. The slot
    // number is kept in the item's UserRole data.
    EXPECT_EQ(Operators()->item(0)->data(Qt::UserRole).toInt(), 3);
    EndNameEdit(QStringLiteral("Carol"));
    EXPECT_TRUE(Control<QPushButton>("id1605")->isEnabled());
    EXPECT_EQ(Names().first(), QStringLiteral("Carol"));
    const COperator carol = Account(3);
    EXPECT_EQ(carol.GetName(), QStringLiteral("Carol"));
    // Until a password is set, the new account accepts an empty one, and it starts without rights.
    EXPECT_TRUE(carol.CheckPassword(QString()));
    EXPECT_FALSE(carol.HasAnyRight());

    // Renaming in place to nothing deletes the account; a cancelled rename keeps it.
    Operators()->editItem(Operators()->item(0));
    // The null string sends Escape, so Carol must keep the name.
    EndNameEdit(QString());
    EXPECT_EQ(Account(3).GetName(), QStringLiteral("Carol"));
    Operators()->editItem(Operators()->item(0));
    // The empty string is entered with Return, and the account is removed from the file and the
    // list.
    EndNameEdit(QStringLiteral(""));
    EXPECT_FALSE(COperator().Load(3));
    EXPECT_EQ(Names(),
              QStringList({QStringLiteral("Boss"), QStringLiteral("Clerk"), QStringLiteral("Guard")}));
}

TEST_F(OperatorsPageTest, FirstAdministratorKeepsWhatIsTypedAfterItsName) {
    // The two password edits, the Administrator box and the list of rights.
    const char* const accountControls[] = {"id1113", "id1124", "id2500", "id1670"};
    // With no account shown there is nothing to type into.
    for (const char* name : accountControls)
        EXPECT_FALSE(Control<QWidget>(name)->isEnabled()) << name;

    // New, a name, Enter, the password twice, Administrator, OK.
    Control<QPushButton>("id1605")->click();
    EndNameEdit(QStringLiteral("Dana"));
    // Ending the name edit must make the new account the shown one. Otherwise what is typed next
    // would have no account to go to.
    EXPECT_EQ(m_page->GetShownIndex(), 3);
    EXPECT_EQ(Operators()->currentItem()->text(), QStringLiteral("Dana"));
    for (const char* name : accountControls)
        EXPECT_TRUE(Control<QWidget>(name)->isEnabled()) << name;
    TypePasswords(QStringLiteral("dana pw"), QStringLiteral("dana pw"));
    Control<QCheckBox>("id2500")->click();
    m_page->OnOK();

    const QByteArray file = m_folder.Read();
    // Slot 3 is the last section, so the rest of the file belongs to it.
    const QByteArray section = file.mid(file.indexOf("[Operator 3]"));
    EXPECT_TRUE(section.startsWith("[Operator 3]\r\nName=Dana\r\nPassword=$y$")) << section.toStdString();
    EXPECT_TRUE(section.contains("\r\nAdministrator=1\r\n")) << section.toStdString();
    EXPECT_TRUE(Account(3).CheckPassword(QStringLiteral("dana pw")));
    EXPECT_EQ(m_boxes.Count(), 0);
}

TEST_F(OperatorsPageTest, TwentyAccountsLeaveTheNewItemWithoutAnAccount) {
    // Slots 0 to 2 are taken, so each Add must return the next number until no slot is free.
    for (int n = 3; n < OPERATOR_SLOT_COUNT; ++n)
        ASSERT_EQ(COperator().Add(QStringLiteral("Extra %1").arg(n)), n);
    const QByteArray full = m_folder.Read();
    Control<QPushButton>("id1605")->click();
    EXPECT_EQ(m_boxes.Texts(), QStringList(QStringLiteral("Too many operators defined.")));
    // -1 marks an item that has no account behind it.
    EXPECT_EQ(Operators()->item(0)->data(Qt::UserRole).toInt(), -1);
    EndNameEdit(QStringLiteral(""));
    // The extra accounts were added behind the page's back, so its list still holds the three it
    // was built with. Ending the edit with an empty name takes the unbacked item away.
    EXPECT_EQ(Names(),
              QStringList({QStringLiteral("Boss"), QStringLiteral("Clerk"), QStringLiteral("Guard")}));
    EXPECT_EQ(m_folder.Read(), full);
}

TEST_F(OperatorsPageTest, DeleteFreesTheSlotButNeverTheLoggedInAccount) {
    Select(QStringLiteral("Boss"));
    Control<QPushButton>("id1604")->click();
    EXPECT_EQ(m_boxes.Texts(), QStringList(QStringLiteral("Cannot delete the current operator.")));
    // Nor by emptying its name.
    m_boxes.Clear();
    // Emptying a name is the second way to delete an account, so it needs the same refusal as the
    // button.
    Operators()->editItem(Operators()->currentItem());
    EndNameEdit(QStringLiteral(""));
    EXPECT_EQ(m_boxes.Texts(), QStringList(QStringLiteral("Cannot delete the current operator.")));
    EXPECT_EQ(Account(0).GetName(), QStringLiteral("Boss"));

    m_boxes.Clear();
    Select(QStringLiteral("Clerk"));
    Control<QPushButton>("id1604")->click();
    EXPECT_EQ(m_boxes.Count(), 0);
    EXPECT_EQ(Names(), QStringList({QStringLiteral("Boss"), QStringLiteral("Guard")}));
    // After a deletion no account is shown, so later input cannot be saved into the freed slot.
    EXPECT_EQ(m_page->GetShownIndex(), -1);
    EXPECT_FALSE(COperator().Load(1));
    // The next account in the freed slot starts with no right.
    EXPECT_EQ(COperator().Add(QStringLiteral("Next")), 1);
    // Clerk had a right in this slot; it must not pass to the account that takes the slot next.
    EXPECT_FALSE(Account(1).HasAnyRight());
}

TEST_F(OperatorsPageTest, AdministratorFlagHidesTheRights) {
    Select(QStringLiteral("Guard"));
    auto* administrator = Control<QCheckBox>("id2500");
    EXPECT_TRUE(Rights()->isVisible());
    const QList<QRect> before = {administrator->geometry(), Control<QWidget>("id1113")->geometry()};
    administrator->click();
    for (const char* name : {"id1670", "id1683", "id1677"})
        EXPECT_FALSE(Control<QWidget>(name)->isVisible()) << name;
    // Nothing that stays moves: the next click lands where it was aimed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(QList<QRect>({administrator->geometry(), Control<QWidget>("id1113")->geometry()}), before);
    m_page->OnOK();
    EXPECT_TRUE(Account(2).IsAdministrator());
    // Clearing the flag brings the three widgets back.
    administrator->click();
    for (const char* name : {"id1670", "id1683", "id1677"})
        EXPECT_TRUE(Control<QWidget>(name)->isVisible()) << name;
}
