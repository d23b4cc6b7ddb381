// The log-in at start-up: interactive starts ask for it, scheduled runs do not, and a start that
// needs it without a display ends.
#include "startup/StartupFixture.h"

#include "application/CVApp.h"
#include "application/SingleInstance.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMessageBox.h"
#include "views/AppStartup.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QThread>
#include <atomic>

namespace {

void WriteOperators(const QString& home) {
    QFile file(home + QStringLiteral("/Operators.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Operator 0]\r\nName=Boss\r\nPassword=Secret\r\nAdministrator=1\r\n");
}

} // namespace

TEST_F(StartupTest, InteractiveStartsLogInAndScheduledRunsDoNot) {
    WriteOperators(m_home);
    struct Case {
        const char* what;
        QStringList args;
        const char* password; // nullptr: the log-in is cancelled
        bool started;
        int loggedIn;
    } cases[] = {
        {"cancelled", {}, nullptr, false, -1},
        {"logged in", {}, "Secret", true, 0},
        {"scheduled", {QStringLiteral("\\B")}, nullptr, true, -1},
    };
    for (const Case& c : cases) {
        theApp.m_operator = COperator();
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        ScriptedDialogs dialogs;
        if (c.args.isEmpty()) {
            dialogs.Answer(QDialog::Accepted); // the reminder
            dialogs.Then([&](QObject* object, const std::function<int()>&) {
                auto* dialog = static_cast<QDialog*>(object);
                if (!c.password)
                    return int(QDialog::Rejected);
                dialog->findChild<QListWidget*>(QStringLiteral("id1521"))->setCurrentRow(0);
                dialog->findChild<QLineEdit*>(QStringLiteral("id1113"))
                    ->setText(QString::fromLatin1(c.password));
                dialog->accept();
                return dialog->result();
            });
        }
        // A scheduled run cannot open an installation here; what matters is that nobody was asked.
        const bool started = CAppStartup::InitInstance(c.args);
        if (c.args.isEmpty()) {
            EXPECT_EQ(started, c.started) << c.what;
        }
        EXPECT_EQ(dialogs.Names().contains(QStringLiteral("CDlgLogin")), c.args.isEmpty()) << c.what;
        EXPECT_EQ(theApp.GetOperator().m_nIndex, c.loggedIn) << c.what;
        EndRun();
    }
    theApp.m_operator = COperator();
}

// A corvane waiting at its log-in prompt, perhaps overnight, must not keep the scheduled run out.
TEST_F(StartupTest, ScheduledStartClosesAProgramWaitingAtTheLogInPrompt) {
    WriteOperators(m_home);
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    ScriptedDialogs dialogs;
    dialogs.Answer(QDialog::Accepted); // the reminder
    std::atomic<int> answer{-1};
    QThread* scheduled = nullptr;
    int loginResult = -1;
    QElapsedTimer waited;
    dialogs.Then([&](QObject*, const std::function<int()>& exec) {
        // The scheduled start asks while the prompt is up.
        scheduled = QThread::create([&] { answer = CSingleInstance(SocketName()).CloseRunning(); });
        scheduled->start();
        waited.start();
        loginResult = exec();
        return loginResult;
    });
    EXPECT_FALSE(CAppStartup::InitInstance({}));
    EXPECT_EQ(loginResult, QDialog::Rejected);
    EXPECT_LT(waited.elapsed(), 10000);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    // This start ends; the scheduled one learns that it has gone.
    EndRun();
    ASSERT_NE(scheduled, nullptr);
    scheduled->wait();
    delete scheduled;
    EXPECT_EQ(answer, CSingleInstance::Closed);
    EXPECT_EQ(theApp.GetOperator().m_nIndex, -1);
}

// Nobody could log in without a display: the start ends and says why.
TEST_F(StartupTest, AStartThatNeedsALogInEndsWithoutADisplay) {
    WriteOperators(m_home);
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    EXPECT_FALSE(CAppStartup::InitInstance({}));
    EXPECT_EQ(boxes.Texts(),
              QStringList(QStringLiteral("An operator must log in, and there is no display to log in on.")));
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}
