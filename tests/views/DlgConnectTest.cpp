// The countdown before redialling: its end, the Escape key and Retry retry; only Cancel gives up.
#include "views/DlgConnect.h"
#include "platform/Clock.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// Each way out is tried on a fresh dialog, and the result of exec() tells a retry (Accepted) from
// giving up (Rejected).
TEST(DlgConnectFailedTest, EveryWayOutButCancelRetries) {
    // Runs timers at a hundredth of their length so that the countdown case ends quickly.
    CClock::SetTimerScale(0.01);
    struct Case {
        const char* how;
        int result;
    };
    for (const Case& c : {Case{"countdown", QDialog::Accepted}, Case{"escape", QDialog::Accepted},
                          Case{"retry", QDialog::Accepted}, Case{"cancel", QDialog::Rejected}}) {
        SCOPED_TRACE(c.how);
        CDlgConnectFailed dialog(1, 1);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("id1708"))->text(), QStringLiteral("A"));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("id1711"))->text(), QStringLiteral("is busy."));
        const QString how = QString::fromLatin1(c.how);
        // exec() blocks, so the key press or click is queued first and runs inside the dialog's
        // own event loop. "countdown" matches no branch, which leaves the dialog to end by itself.
        QTimer::singleShot(0, &dialog, [&] {
            if (how == QStringLiteral("escape"))
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else if (how == QStringLiteral("retry"))
                dialog.findChild<QPushButton*>(QStringLiteral("id1"))->click();
            else if (how == QStringLiteral("cancel"))
                dialog.findChild<QPushButton*>(QStringLiteral("id2"))->click();
        });
        EXPECT_EQ(dialog.exec(), c.result);
        if (how == QStringLiteral("countdown")) {
            EXPECT_EQ(dialog.m_nCountdown, 0);
            EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("id1707"))->text(), QStringLiteral("0"));
        }
    }
    // The scale is set through a static call and outlives the test, so it goes back to normal
    // here.
    CClock::SetTimerScale(1.0);
}
