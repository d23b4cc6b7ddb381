// The network runs' dialogs: the event-log poll refused off line, the progress texts a run shows,
// and the daylight-saving notices by how the change was found.
#include "views/DlgNetRuns.h"
#include "engine/CommEngine.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

// The refusal comes from RunModal() itself: with an engine that was never connected it shows one
// message box, returns RUN_CANCEL and opens no further dialog.
TEST(DlgNetRunsTest, TheEventLogPollOffLineSaysSoAndOpensNothing) {
    ScriptedMessageBox boxes;
    ScriptedDialogs dialogs;
    boxes.Answer(IDOK);
    CCommEngine engine;
    CEventLogPoll poll(engine);
    CDlgPollEventLogs dialog(poll);
    EXPECT_EQ(dialog.RunModal(), RUN_CANCEL);
    EXPECT_EQ(boxes.Texts(), QStringList({"Must be connected to the network to execute this command."}));
    EXPECT_TRUE(dialogs.Names().isEmpty());
}

// Neither run is started. The test fills in the run's fields and emits Changed() by hand, and the
// dialog built on that run must then copy them into its title, labels and bar.
TEST(DlgNetRunsTest, TheProgressDialogsShowTheirRuns) {
    CCommEngine engine;
    CEventLogPoll poll(engine);
    CDlgPollEventLogs pollDialog(poll);
    poll.m_strCurrent = QStringLiteral("[A2]  Front gate");
    poll.m_strEvents = QStringLiteral("125");
    // QProgressBar ignores a value outside its range, which is 0 to 100 by default, so 120 can
    // show only if the dialog applies the maximum of 240 before the value.
    poll.m_nProgressMax = 240;
    poll.m_nProgress = 120;
    emit poll.Changed();
    EXPECT_EQ(pollDialog.windowTitle(), QStringLiteral("Polling network for new events..."));
    EXPECT_EQ(pollDialog.findChild<QLabel*>(QStringLiteral("id1479"))->text(),
              QStringLiteral("[A2]  Front gate"));
    EXPECT_EQ(pollDialog.findChild<QLabel*>(QStringLiteral("id1481"))->text(), QStringLiteral("125"));
    EXPECT_EQ(pollDialog.findChild<QProgressBar*>(QStringLiteral("id1480"))->value(), 120);

    CNodeDownload download(engine, 1, 2, QStringLiteral("x.cvm"));
    CDlgDownloadNode downloadDialog(download);
    download.m_strCaption = QStringLiteral("Downloading node (Medium-64K)...");
    download.m_strStatus = QStringLiteral("1024 bytes downloaded.");
    emit download.Changed();
    EXPECT_EQ(downloadDialog.windowTitle(), QStringLiteral("Downloading node (Medium-64K)..."));
    EXPECT_EQ(downloadDialog.findChild<QLabel*>(QStringLiteral("id1305"))->text(),
              QStringLiteral("1024 bytes downloaded."));
    // Cancel sets the calling form's flag and ends the download.
    bool cancelled = false;
    // The run writes through this pointer, so the flag has to be in scope when Cancel is clicked.
    download.m_pCancelledFlag = &cancelled;
    downloadDialog.findChild<QPushButton*>(QStringLiteral("id2"))->click();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(download.Result(), RUN_CANCEL);
}

// The two arguments choose the form of the notice: true and false give a message box, while the
// two calls with a false first argument leave windows open instead.
TEST(DlgNetRunsTest, TheDaylightSavingNoticeDependsOnHowTheChangeWasFound) {
    ScriptedMessageBox boxes;
    boxes.Answer(IDOK);
    NotifyDstChange(true, false);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Texts()[0],
              QStringLiteral(
                  "Daylight Saving Time has changed since the last time the application was run.\n\rUpdated "
                  "date and time will be sent to the networks automatically after the\n\rnetworks are "
                  "connected. Please connect to the networks."));
    EXPECT_EQ(boxes.Boxes()[0].type, unsigned(MB_ICONEXCLAMATION));

    // These calls return with their windows still open, so the windows are looked up among the
    // application's top-level widgets. The two are checked together, without telling which call
    // opened which.
    NotifyDstChange(false, true);
    NotifyDstChange(false, false);
    QStringList shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            shown << window->objectName() + u':' + window->windowTitle();
    // Qt promises no order for topLevelWidgets(), so the names are sorted before they are
    // compared.
    shown.sort();
    EXPECT_EQ(shown, QStringList({"CDlgDstChanged:DST changed, please connect",
                                  "CDlgTimeSet:Installation Time Set"}));
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->findChild<QPushButton*>(QStringLiteral("id1"))->click();
    // Lets events queued by the clicks run before the last count, which is still 1 because the two
    // windows used no message box.
    QApplication::processEvents();
    EXPECT_EQ(boxes.Count(), 1);
}
