// Operator accounts in Operators.ini: slots, rights, salted password hashes, the limit of twenty
// accounts, and a file that cannot be read or is shared with other users.
#include "application/Operator.h"
#include "support/OperatorsFile.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Drives COperator against the Operators.ini of a temporary OperatorsFolder and checks the outcome
// two ways: by the raw bytes of the file, and by loading the slot into another COperator. An
// account gets its slot from Add or Load, and the setters then save to that slot at once. A slot
// of -1 means that the object belongs to no account. The bytes here are the six right entries, in
// file order, as a new account has them.
const QByteArray kRightsZero = "Work with Cardholders and Media=0\r\n"
                               "Report Generation=0\r\n"
                               "Backup, Restore and Migrate=0\r\n"
                               "Monitor and Control doors=0\r\n"
                               "Configure the current Installation=0\r\n"
                               "All Global Programming=0\r\n";

// Returns the slot's whole "Password=..." line without its line end. The closing bracket in the
// search text keeps slot 1 from matching "[Operator 10]". The slot must have such a line, because
// the search runs on into the next section if it has none.
QString PasswordLine(const QByteArray& file, int slot) {
    const QByteArray section = "[Operator " + QByteArray::number(slot) + "]\r\n";
    const qsizetype at = file.indexOf(section);
    const qsizetype key = file.indexOf("Password=", at);
    return QString::fromLatin1(file.mid(key, file.indexOf("\r\n", key) - key));
}

} // namespace

TEST(OperatorTest, NewAccountIsWrittenUnderItsSlotWithEveryRightCleared) {
    OperatorsFolder folder;
    COperator account;
    EXPECT_EQ(account.Add(QStringLiteral("Ann")), 0);
    // The exact bytes count: the order of the keys, CR LF line ends, and an empty password that is
    // stored empty, not hashed.
    EXPECT_EQ(folder.Read(), "[Operator 0]\r\nName=Ann\r\nPassword=\r\nAdministrator=0\r\n" + kRightsZero);
    // Masking with the group and other read bits leaves the owner's bits out of the comparison.
    EXPECT_EQ(QFileInfo(folder.Path()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
}

TEST(OperatorTest, PasswordsAreStoredAsSaltedHashesAndCheckedByTheirForm) {
    OperatorsFolder folder;
    // Slot 0 holds a clear-text password, slot 1 an empty one, and slots 2 and 3 have no password
    // line until SetPassword adds it.
    folder.Write("[Operator 0]\r\nName=Old\r\nPassword=Secret\r\nAdministrator=1\r\n"
                 "[Operator 1]\r\nName=Empty\r\nPassword=\r\nAdministrator=1\r\n"
                 "[Operator 2]\r\nName=A\r\nAdministrator=1\r\n"
                 "[Operator 3]\r\nName=B\r\nAdministrator=1\r\n");
    COperator a, b;
    ASSERT_TRUE(a.Load(2));
    ASSERT_TRUE(b.Load(3));
    ASSERT_TRUE(a.SetPassword(QStringLiteral("Secret")));
    ASSERT_TRUE(b.SetPassword(QStringLiteral("Secret")));
    const QByteArray file = folder.Read();
    // The search starts at slot 2 because slot 0 still holds the clear text: saving one account
    // leaves the others as they were.
    EXPECT_FALSE(file.mid(file.indexOf("[Operator 2]")).contains("Secret"));
    // "$y$" is the crypt prefix of the yescrypt method.
    EXPECT_TRUE(PasswordLine(file, 2).startsWith(QStringLiteral("Password=$y$")));
    // A salt of its own for each account.
    EXPECT_NE(PasswordLine(file, 2), PasswordLine(file, 3));

    // Case and trailing blanks count, for clear text (slot 0) and hash (slot 2) alike. An empty
    // entry matches just the account whose stored password is empty.
    struct Case {
        int slot;
        const char* entry;
        bool matches;
    } cases[] = {
        {0, "Secret", true}, {0, "secret", false}, {0, "Secret ", false}, {0, "", false}, {1, "", true},
        {1, "x", false},     {2, "Secret", true},  {2, "SECRET", false},  {2, "", false}, {3, "Secret", true},
    };
    for (const Case& c : cases) {
        COperator account;
        ASSERT_TRUE(account.Load(c.slot));
        EXPECT_EQ(account.CheckPassword(QString::fromLatin1(c.entry)), c.matches) << c.slot << " " << c.entry;
    }

    // The next save of the old account hashes its clear-text password.
    COperator old;
    ASSERT_TRUE(old.Load(0));
    // The flag was 1 already. What matters is that the setter saves the whole account, password
    // included.
    ASSERT_TRUE(old.SetAdministrator(1));
    EXPECT_TRUE(PasswordLine(folder.Read(), 0).startsWith(QStringLiteral("Password=$y$")));
    // Loaded again, so that the check runs against the hash in the file and not the clear text
    // read earlier.
    ASSERT_TRUE(old.Load(0));
    EXPECT_TRUE(old.CheckPassword(QStringLiteral("Secret")));
    EXPECT_FALSE(old.CheckPassword(QStringLiteral("secret")));
}

TEST(OperatorTest, TwentyFirstAccountIsRefusedAndNothingIsWritten) {
    OperatorsFolder folder;
    // Each Add takes the lowest free slot, so the returned slot equals the loop count until the
    // table is full.
    for (int n = 0; n < OPERATOR_SLOT_COUNT; ++n)
        ASSERT_EQ(COperator().Add(QStringLiteral("Operator %1").arg(n)), n);
    const QByteArray full = folder.Read();
    COperator extra;
    EXPECT_EQ(extra.Add(QStringLiteral("One too many")), -1);
    EXPECT_EQ(extra.m_nIndex, -1);
    EXPECT_EQ(folder.Read(), full);
}

TEST(OperatorTest, SlotFreedByDeleteAndReusedByAddHasNoRights) {
    OperatorsFolder folder;
    // The clerk holds all six rights, so any that outlived the delete would show in the newcomer.
    // Boss occupies slot 0, which makes the freed slot 1 the first one free.
    folder.Write(
        "[Operator 0]\r\nName=Boss\r\nAdministrator=1\r\n"
        "[Operator 1]\r\nName=Clerk\r\nPassword=\r\nAdministrator=0\r\n"
        "Work with Cardholders and Media=1\r\nReport Generation=1\r\nBackup, Restore and Migrate=1\r\n"
        "Monitor and Control doors=1\r\nConfigure the current Installation=1\r\n"
        "All Global Programming=1\r\n");
    COperator clerk;
    ASSERT_TRUE(clerk.Load(1));
    ASSERT_TRUE(clerk.Delete());
    EXPECT_EQ(clerk.m_nIndex, -1);
    EXPECT_FALSE(COperator().Load(1));

    COperator newcomer;
    ASSERT_EQ(newcomer.Add(QStringLiteral("Newcomer")), 1);
    // A second object, because newcomer could show cleared rights in memory while the file still
    // held the old ones.
    COperator loaded;
    ASSERT_TRUE(loaded.Load(1));
    EXPECT_EQ(loaded.GetName(), QStringLiteral("Newcomer"));
    EXPECT_FALSE(loaded.HasAnyRight());
    for (int n = 0; n < OPERATOR_RIGHT_COUNT; ++n)
        EXPECT_FALSE(loaded.GetRight(n)) << n;
    EXPECT_TRUE(folder.Read().endsWith("[Operator 1]\r\nName=Newcomer\r\nPassword=\r\nAdministrator=0\r\n" +
                                       kRightsZero));
}

TEST(OperatorTest, UnreadableFileHoldsNoAccountAndTakesNoWrites) {
    OperatorsFolder folder;
    // Even the superuser cannot read a folder as a file.
    ASSERT_TRUE(QDir().mkpath(folder.Path()));
    EXPECT_TRUE(COperator::IsFileUnreadable());
    COperator account;
    EXPECT_FALSE(account.Load(0));
    // Add reports an unreadable file with the same -1 as a full table.
    EXPECT_EQ(account.Add(QStringLiteral("Intruder")), -1);
    // The folder is still there, so the failed Add did not replace it with a new file.
    EXPECT_TRUE(QFileInfo(folder.Path()).isDir());
}

TEST(OperatorTest, ExistingFileBecomesTheOwnersOnlyWhenItIsUsed) {
    OperatorsFolder folder;
    folder.Write("[Operator 0]\r\nName=Ann\r\nAdministrator=1\r\n");
    const QFile::Permissions open =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions others = QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(folder.Path(), open);
    COperator ann;
    ASSERT_TRUE(ann.Load(0));
    EXPECT_EQ(QFileInfo(folder.Path()).permissions() & others, QFile::Permissions());
    // Opened up again after Load had narrowed it, so that the next check shows what saving does by
    // itself.
    QFile::setPermissions(folder.Path(), open);
    ASSERT_TRUE(ann.SetName(QStringLiteral("Ann B")));
    EXPECT_EQ(QFileInfo(folder.Path()).permissions() & others, QFile::Permissions());
}
