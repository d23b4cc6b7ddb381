// The log-in dialog: the Windows operators file, the exact password and its hash, and when nobody
// can log in.
#include "views/DlgLogin.h"

#include "application/CVApp.h"
#include "application/ProgramHelpers.h"
#include "support/OperatorsFile.h"
#include "support/ScriptedMessageBox.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

// As the Windows program left it: CR LF, a name in its code page, passwords in the clear.
const QByteArray kWindowsFile = "; Corvane operators\r\n"
                                "[Operator 0]\r\n"
                                "Name=Jos\xe9 Mart\xedn\r\n"
                                "Password=Secret\r\n"
                                "Administrator=1\r\n"
                                "Work with Cardholders and Media=0\r\n"
                                "\r\n"
                                "[Operator 1]\r\n"
                                "Name=clerk\r\n"
                                "Password=front desk\r\n"
                                "Administrator=0\r\n"
                                "Report Generation=1\r\n"
                                "\r\n"
                                "[Operator 2]\r\n"
                                "Name=Idle\r\n"
                                "Password=\r\n"
                                "Administrator=0\r\n";

// Reads the names from the list widget, so it shows what a user could choose and in which order.
// If the list cannot be found, the loop does not start and the result is empty.
QStringList ListedNames(CDlgLogin& dialog) {
    QStringList names;
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("id1521"));
    for (int row = 0; list && row < list->count(); ++row)
        names << list->item(row)->text();
    return names;
}

// Chooses the listed name, types the password and presses OK; answers whether the dialog ended.
bool LogIn(CDlgLogin& dialog, const QString& name, const QString& password) {
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("id1521"));
    // An empty name matches none of the listed operators, so the selection is cleared below. That
    // is how the tests press OK with nobody chosen.
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    if (found.size() == 1)
        list->setCurrentItem(found.first());
    else
        list->clearSelection();
    dialog.findChild<QLineEdit*>(QStringLiteral("id1113"))->setText(password);
    // One dialog is used for several attempts. A refused accept() leaves the result alone, so an
    // earlier Accepted would look like success if it were not reset here.
    dialog.setResult(0);
    dialog.accept();
    return dialog.result() == QDialog::Accepted;
}

} // namespace

TEST(LoginTest, WindowsFileLogsInWithTheExactPasswordAndHashesIt) {
    OperatorsFolder folder;
    // The file has to be there before the dialog is built, because the constructor reads it to
    // fill the list and to decide whether to skip.
    folder.Write(kWindowsFile);
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();

    CDlgLogin dialog;
    ASSERT_FALSE(dialog.IsSkipped());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Welcome to Corvane..."));
    // Sorted without regard to case; the account without any right is not offered.
    EXPECT_EQ(ListedNames(dialog), QStringList({QStringLiteral("clerk"), QString::fromUtf8("José Martín")}));
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("id1113"))->maxLength(), 25);

    // Only the case of the first letter differs from the stored "Secret", so this shows that the
    // comparison is exact.
    EXPECT_FALSE(LogIn(dialog, QString::fromUtf8("José Martín"), QStringLiteral("secret")));
    EXPECT_EQ(boxes.Texts(), QStringList(QStringLiteral("Wrong password entered.")));
    // The wrong password is gone, so the next one is typed whole; each control has its label.
    EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("id1113"))->text().isEmpty());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("labelOperator"))->buddy(),
              dialog.findChild<QListWidget*>(QStringLiteral("id1521")));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("labelPassword"))->buddy(),
              dialog.findChild<QLineEdit*>(QStringLiteral("id1113")));
    // A failed attempt must leave the file as it was, even though the password is still in the
    // clear there.
    EXPECT_EQ(folder.Read(), kWindowsFile);
    EXPECT_EQ(theApp.GetOperator().m_nIndex, -1);

    EXPECT_TRUE(LogIn(dialog, QString::fromUtf8("José Martín"), QStringLiteral("Secret")));
    // The index is the number in the section name, [Operator 0], and not the row: this operator is
    // the second in the sorted list.
    EXPECT_EQ(theApp.GetOperator().m_nIndex, 0);
    EXPECT_TRUE(theApp.GetOperator().IsAdministrator());

    // Only the password line changed, to its hash; the rest is byte for byte what was there.
    const QByteArray after = folder.Read();
    // Everything before the password line is unchanged, so this offset, found in the old contents,
    // is valid in the new ones as well.
    const qsizetype start = kWindowsFile.indexOf("Password=Secret\r\n");
    // The search begins at the password line, so it finds the end of that line, however long the
    // hash is.
    const qsizetype end = after.indexOf("\r\n", start);
    EXPECT_EQ(after.left(start), kWindowsFile.left(start));
    // "Password=Secret" is 15 bytes long, so both sides begin at the CR LF after the password. The
    // comparison takes in the two other operators as well.
    EXPECT_EQ(after.mid(end), kWindowsFile.mid(start + qsizetype(strlen("Password=Secret"))));
    // $y$ is the crypt prefix of a yescrypt hash. The salt makes the remainder differ from run to
    // run, so only the start can be compared.
    EXPECT_TRUE(after.mid(start, end - start).startsWith("Password=$y$"));
    EXPECT_FALSE(after.contains("Secret"));

    // The hashed form logs in the same way.
    CDlgLogin again;
    // Two attempts follow and one message is expected, so the texts of the first dialog are
    // dropped. The single text left shows that the successful attempt stayed silent.
    boxes.Clear();
    EXPECT_FALSE(LogIn(again, QString::fromUtf8("José Martín"), QStringLiteral("secret")));
    EXPECT_TRUE(LogIn(again, QString::fromUtf8("José Martín"), QStringLiteral("Secret")));
    EXPECT_EQ(boxes.Texts(), QStringList(QStringLiteral("Wrong password entered.")));
}

TEST(LoginTest, OkNeedsAChosenOperatorThatCanStillBeRead) {
    OperatorsFolder folder;
    folder.Write(kWindowsFile);
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    CDlgLogin dialog;
    // The password is a valid one, but without a chosen operator it is not looked at.
    EXPECT_FALSE(LogIn(dialog, QString(), QStringLiteral("Secret")));
    EXPECT_EQ(boxes.Texts(), QStringList(QStringLiteral("Please select an operator.")));

    // The account vanished from the file after the list was filled.
    folder.Write("[Operator 0]\r\nName=Other\r\nAdministrator=1\r\n");
    boxes.Clear();
    // "clerk" is still in the list, which was filled when the dialog was built. accept() reads the
    // file again, finds only "Other" there and refuses, although the empty password was not the
    // reason.
    EXPECT_FALSE(LogIn(dialog, QStringLiteral("clerk"), QString()));
    EXPECT_EQ(boxes.Texts(),
              QStringList(QStringLiteral(
                  "Error reading the selected operator from file!\nPlease select another operator.")));
    EXPECT_EQ(theApp.GetOperator().m_nIndex, -1);
}

TEST(LoginTest, SkippedWhenNoAdministratorCanLogIn) {
    // The rows differ in whether an administrator with a name exists. The last one sits at number
    // 5 with no sections before it, so the search must not end at the first missing number.
    struct Case {
        const char* what;
        QByteArray file; // empty: no file
        bool skipped;
    } cases[] = {
        {"no operators file", QByteArray(), true},
        {"operators without an administrator",
         "[Operator 0]\r\nName=Clerk\r\nReport Generation=1\r\n[Operator 1]\r\nName=Guard\r\n"
         "Monitor and Control doors=1\r\n",
         true},
        {"an administrator whose name is empty", "[Operator 0]\r\nName=\r\nAdministrator=1\r\n", true},
        {"one administrator", "[Operator 5]\r\nName=Boss\r\nAdministrator=1\r\n", false},
    };
    for (const Case& c : cases) {
        // Each case has its own folder object, so the first row starts without a file and no row
        // sees the file of the one before.
        OperatorsFolder folder;
        if (!c.file.isEmpty())
            folder.Write(c.file);
        // An operator left over from before is simulated. Finding -1 below then proves that the
        // dialog reset it and did not merely leave it untouched.
        theApp.m_operator.m_bAdministrator = 1;
        theApp.m_operator.m_nIndex = 7;
        CDlgLogin dialog;
        EXPECT_EQ(dialog.IsSkipped(), c.skipped) << c.what;
        if (c.skipped) {
            // The result is already set by the constructor, so a caller gets Accepted without the
            // dialog being shown.
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.what;
            // Nobody selected: every right passes.
            EXPECT_EQ(theApp.GetOperator().m_nIndex, -1) << c.what;
            // The rights run from 0 to 6, so all seven are tried.
            for (int n = 0; n <= 6; ++n)
                EXPECT_TRUE(AfxCanOperatorDo(n)) << c.what << " " << n;
        }
    }
}

TEST(LoginTest, UnreadableOperatorsFileLetsNobodyIn) {
    OperatorsFolder folder;
    // A directory is made at the path of the operators file. Something is there but it cannot be
    // read as a file, and that must not count as having no operators file, which would skip the
    // log-in.
    ASSERT_TRUE(QDir().mkpath(folder.Path()));
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    CDlgLogin dialog;
    EXPECT_FALSE(dialog.IsSkipped());
    EXPECT_TRUE(ListedNames(dialog).isEmpty());
    // The list is empty, so there is nobody to choose and OK cannot succeed.
    EXPECT_FALSE(LogIn(dialog, QString(), QString()));
    EXPECT_EQ(boxes.Texts(), QStringList(QStringLiteral("Please select an operator.")));
}
