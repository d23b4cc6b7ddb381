// Each setup action checks its right, also when called directly rather than through the form.
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/DocumentHost.h"
#include "setup/TabCVOperators.h"
#include "support/OperatorsFile.h"
#include "support/ScopedViewClass.h"
#include "support/ScriptedMessageBox.h"
#include "support/SetupScope.h"
#include "views/AppStartup.h"
#include "views/DlgLogin.h"
#include "views/MainFrame.h"
#include "views/ViewClasses.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Boss has only the administrator flag, Clerk rights 0 and 1, Guard rights 3 and 4. Temp in slot 3
// never logs in; it is the account that the last action tries to promote.
const QByteArray kOperators = "[Operator 0]\r\nName=Boss\r\nPassword=b\r\nAdministrator=1\r\n"
                              "[Operator 1]\r\nName=Clerk\r\nPassword=c\r\nAdministrator=0\r\n"
                              "Work with Cardholders and Media=1\r\nReport Generation=1\r\n"
                              "[Operator 2]\r\nName=Guard\r\nPassword=g\r\nAdministrator=0\r\n"
                              "Monitor and Control doors=1\r\nConfigure the current Installation=1\r\n"
                              "[Operator 3]\r\nName=Temp\r\nPassword=t\r\nAdministrator=0\r\n"
                              "Report Generation=1\r\n";

// The actions pick their name by index, so the order matters: 0 is the monitor, 2 the event log
// and 3 the reports.
const QStringList kStandIns = {QStringLiteral("CMenuMonitorDlg"), QStringLiteral("CMonitorForm"),
                               QStringLiteral("CMenuEventLog"), QStringLiteral("CMenuReports")};

// Logs in through the real dialog.
bool LogIn(const QString& name, const QString& password) {
    // The dialog is never run: accept() is called directly. A new dialog's result is Rejected, so
    // a refused login gives false, as does a name that is not listed exactly once.
    CDlgLogin dialog;
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("id1521"));
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    if (found.size() != 1)
        return false;
    list->setCurrentItem(found.first());
    dialog.findChild<QLineEdit*>(QStringLiteral("id1113"))->setText(password);
    dialog.accept();
    return dialog.result() == QDialog::Accepted;
}

// Asked for a new installation's name, it counts and declines.
class CountingHost : public IDocumentHost {
public:
    // The comma operator counts the question and then returns false, so no installation is
    // created.
    bool AskNewInstallationName(QString&) override { return ++m_nAsked, false; }
    int m_nAsked = 0;
};

} // namespace

// Each action checks its right where it is carried out: called directly, as a key or a stale
// button would, it does nothing without the right.
TEST(RightsTest, EachActionNeedsItsRightEvenWhenCalledDirectly) {
    CScopedProgramSetup program;
    CSavedViewClasses viewClasses;
    // Plain widgets replace the real views, so an action only has to put the right name into the
    // pane.
    for (const QString& name : kStandIns)
        CViewClasses::Register(name, [] { return new QWidget; });
    // Declared before the scope that points to it, so it is destroyed after it.
    CountingHost host;
    CScopedHost<IDocumentHost> scope(&host);

    struct Action {
        const char* what;
        // Index into the rights array of the operators below.
        int right;
        // Carries the action out on a fresh window; answers whether it took place.
        std::function<bool(CMainFrame&)> run;
    };
    auto leftPane = [](CMainFrame& frame) { return frame.GetPane(0, 0)->objectName(); };
    const Action actions[] = {
        {"monitor", 3,
         [&](CMainFrame& frame) { return frame.OnViewMonitor(), leftPane(frame) == kStandIns[0]; }},
        {"event log", 1,
         [&](CMainFrame& frame) { return frame.OnViewEventLog(), leftPane(frame) == kStandIns[2]; }},
        {"reports", 1,
         [&](CMainFrame& frame) { return frame.OnViewReports(), leftPane(frame) == kStandIns[3]; }},
        {"new installation", 4,
         [&](CMainFrame&) {
             // One host serves every run, so the count is compared with its value before the call
             // and not with zero.
             const int before = host.m_nAsked;
             CAppStartup::OnFileNew();
             return host.m_nAsked > before;
         }},
        {"operator accounts", 6,
         [&](CMainFrame&) {
             // Grant Temp the administrator flag through the page.
             CTabCVOperators page;
             page.findChild<QListWidget*>(QStringLiteral("id1673"))->setCurrentRow(3);
             page.findChild<QCheckBox*>(QStringLiteral("id2500"))->setChecked(true);
             page.OnOK();
             // Read back from the file, because the box on the page is checked whether or not the
             // change was stored.
             COperator temp;
             temp.Load(3);
             return temp.IsAdministrator();
         }},
    };
    const struct {
        const char* name;
        const char* password;
        // A 1 means that the action must take place. Boss has 1 throughout although the file lists
        // no single right for that account.
        int rights[7]; // 0-5, then 6 the administrator functions
    } operators[] = {
        {"Boss", "b", {1, 1, 1, 1, 1, 1, 1}},
        {"Clerk", "c", {1, 1, 0, 0, 0, 0, 0}},
        {"Guard", "g", {0, 0, 0, 1, 1, 0, 0}},
    };

    for (const auto& op : operators) {
        for (const Action& action : actions) {
            OperatorsFolder folder;
            // The file is written anew for each pair of operator and action, because the accounts
            // action can leave Temp an administrator.
            folder.Write(kOperators);
            ASSERT_TRUE(LogIn(QString::fromLatin1(op.name), QString::fromLatin1(op.password))) << op.name;
            CCVDoc doc;
            // A new window for each run, so the left pane cannot show a view that an earlier
            // action opened.
            CMainFrame frame(&doc);
            // Tests both directions: an action without its right must do nothing, and one with its
            // right must work.
            EXPECT_EQ(action.run(frame), op.rights[action.right] != 0) << op.name << " / " << action.what;
        }
    }
    CAppStartup::DestroyMainWindow();
}
