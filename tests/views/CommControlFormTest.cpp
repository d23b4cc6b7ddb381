// The communication control form as an operator sees it: its controls, what it shows of the engine,
// and what its buttons allow.
#include "views/CommControlForm.h"
#include "InstallationRows.h"
#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/ProgrammingData.h"
#include "application/RunLedger.h"
#include "communication/Frame.h"
#include "communication/NetCommandQueue.h"
#include "database/Criteria.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetTKNetworks.h"
#include "database/SetTarviks2.h"
#include "document/DocumentFixture.h"
#include "memory_image/TKMemory.h"
#include "platform/Clock.h"
#include "support/ScopedState.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"
#include "support/ViewHostsScope.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class CommControlFormTest : public ::testing::Test {
protected:
    CScopedProgramViews m_programViews;
    void SetUp() override {
        CreateNewInstallationDatabases(m_folder.Path(), QStringLiteral("908070"));
        OpenGlobalRecordsets(m_folder.Path());
    }
    // The flag and the timer scale are global and are put back here even after a failed test. The
    // recordsets must close before m_folder, which is destroyed later, removes their files.
    void TearDown() override {
        g_bReportMemoryErrors = false;
        CClock::SetTimerScale(1.0);
        CloseGlobalRecordsets(false);
    }
    // Leaves the recordset on the changed row. A network that is not found ends only this helper,
    // not the test that called it.
    void Activate(int net, bool active) {
        ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == net));
        g_setTKNetworks.Edit();
        g_setTKNetworks.m_Active = active;
        g_setTKNetworks.Update();
    }
    // Controls are named id and their number, such as id1647. The result is null also when the
    // name is there but on a widget of another type.
    template <typename W>
    static W* Find(QWidget& form, int id) {
        return form.findChild<W*>(QStringLiteral("id%1").arg(id));
    }

    TempFolder m_folder;
};

} // namespace

TEST_F(CommControlFormTest, ControlsAndTheirTexts) {
    CCommControlForm form;
    EXPECT_EQ(form.objectName(), QStringLiteral("CCommControlForm"));
    const struct {
        int id;
        const char* text;
    } labels[] = {{1647, "SD"}, {1646, "RD"}, {1644, "Net:"}, {1305, "Not Connected"}};
    for (const auto& label : labels) {
        ASSERT_NE(Find<QLabel>(form, label.id), nullptr) << label.id;
        EXPECT_EQ(Find<QLabel>(form, label.id)->text(), QString::fromLatin1(label.text)) << label.id;
    }
    EXPECT_EQ(Find<QCheckBox>(form, 3068)->text(), QStringLiteral("Disconnect after programming"));
    EXPECT_EQ(Find<QPushButton>(form, 2500)->toolTip(), QStringLiteral("On/Off-line with installation"));
    EXPECT_EQ(Find<QPushButton>(form, 1323)->toolTip(), QStringLiteral("Program networks"));
    EXPECT_EQ(Find<QPushButton>(form, 1635)->toolTip(), QStringLiteral("Collect all event logs"));
    EXPECT_TRUE(Find<QPushButton>(form, 2500)->isCheckable());
    // The lamps are dark until something is sent or received.
    EXPECT_TRUE(Find<QLabel>(form, 1475)->isHidden());
    // isHidden() tells the label's own state. The form is not shown in this test, so isVisible()
    // would be false for a lit lamp as well.
    EXPECT_TRUE(Find<QLabel>(form, 1474)->isHidden());

    form.SetErrorText(QStringLiteral("Invalid Memory Config"));
    EXPECT_EQ(Find<QLabel>(form, 1686)->text(), QStringLiteral("Invalid Memory Config"));
}

// A single network is listed and selected but leaves nothing to choose, hence the disabled list.
// Filling again must replace the entries: two networks give a count of 2, not 3.
TEST_F(CommControlFormTest, NetworksListEnabledOnlyWithTwoOrMore) {
    Activate(1, true);
    CCommControlForm form;
    form.FillNetCombo();
    QComboBox* nets = Find<QComboBox>(form, 1558);
    ASSERT_EQ(nets->count(), 1);
    EXPECT_EQ(nets->itemText(0), QStringLiteral("[A] Network A"));
    EXPECT_FALSE(nets->isEnabled());
    EXPECT_EQ(form.GetSelectedNet(), 1);

    Activate(3, true);
    form.FillNetCombo();
    ASSERT_EQ(nets->count(), 2);
    // The entry carries the network's number, not its place in the list: place 1 is network 3.
    EXPECT_EQ(nets->itemData(1).toInt(), 3);
    EXPECT_TRUE(nets->isEnabled());
    // The operator's choice reaches the engine, which serves that network next.
    struct Unreachable : INetConnector {
        // Refuses the connection, so choosing a network below does not try to reach a real one.
        bool ConnectToNet(CCommEngine&) override { return false; }
    } unreachable;
    form.Engine().SetConnector(&unreachable);
    nets->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for a choice by the user, so
    // the test sends it.
    emit nets->activated(1);
    EXPECT_EQ(form.GetSelectedNet(), 3);
    EXPECT_TRUE(form.IsNetInList(3));
    EXPECT_FALSE(form.IsNetInList(2));
}

// g_bReportMemoryErrors decides. An error text is set after the count each time, and while the
// flag is off neither call may touch the label. Clearing leaves 18 spaces and not an empty text.
TEST_F(CommControlFormTest, NakCountShownOnlyInTestMode) {
    CCommControlForm form;
    QLabel* count = Find<QLabel>(form, 1687);
    const QString before = count->text();
    form.ShowNakCount(4);
    form.Engine().SetErrorText(QString());
    EXPECT_EQ(count->text(), before);

    g_bReportMemoryErrors = true;
    form.ShowNakCount(4);
    form.Engine().SetErrorText(QString());
    EXPECT_EQ(count->text(), QStringLiteral("NAK count: 4"));
    form.ClearNakCount();
    EXPECT_EQ(count->text(), QString(18, QLatin1Char(' ')));
}

TEST_F(CommControlFormTest, SendLampGoesOutAfterItsTime) {
    // The scale must be set before the lamp's timer starts, so that the wait below is short.
    // qWaitFor keeps the event loop running, without which the timer could not fire; the 5000 ms
    // are only an upper limit.
    CClock::SetTimerScale(0.02);
    CCommControlForm form;
    QLabel* lamp = Find<QLabel>(form, 1475);
    form.Engine().SendCommand(CCommCommand(STATUS_COMMAND, 1, 2, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(lamp->isHidden());
    // Network 1 shows as the letter A and is followed by the node, so 1 and 2 read A2.
    EXPECT_EQ(Find<QLabel>(form, 1305)->text(), QStringLiteral("Polling A2"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lamp->isHidden(); }, 5000));
    form.DisconnectFromNet();
}

namespace {
class CommControlFormDocumentTest : public DocumentTest {
protected:
    // The form's cancel of a connection is kept for the engine's next look at the queue.
    CSavedValue<int> m_connectCancelled{g_bConnectCancelled};
    CScopedProgramViews m_programViews{CScopedProgramViews::KeepDocumentHost};
};
} // namespace

TEST_F(CommControlFormDocumentTest, ProgramAndEventLogOnlyForOperatorsWithTheirRights) {
    ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Gate"))));
    ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == 1));
    g_setTKNetworks.Edit();
    g_setTKNetworks.m_Active = true;
    g_setTKNetworks.Update();
    // A run let through stops at once with its message: a collection at the controller that does
    // not answer, programming at the installation without controllers.
    CScopedValue<unsigned char> silent(g_ucNodeState[0][2], NODE_STATE_NOT_RESPONDING);
    // Puts the global operator back at the end, however the test is left, so the loop may assign
    // it freely.
    CScopedValue<COperator> who(theApp.m_operator, COperator());
    const QStringList badNode = {
        QStringLiteral("You cannot download an Event Log when a bad node is present.")};
    const QStringList noController = {QStringLiteral("No TK/II found in the installation.")};
    struct Case {
        int right; // -1: none
        bool program;
        bool eventLog;
    };
    // Right 1 opens the event log alone and right 3 neither. Rights 0, 2, 4 and 5 each open both,
    // so in none of these cases does programming come without the event log.
    for (const Case& c :
         {Case{-1, false, false}, Case{1, false, true}, Case{3, false, false}, Case{0, true, true},
          Case{2, true, true}, Case{4, true, true}, Case{5, true, true}}) {
        SCOPED_TRACE(c.right);
        theApp.m_operator = COperator();
        theApp.m_operator.m_nIndex = 0;
        theApp.m_operator.m_bAdministrator = 0;
        if (c.right >= 0)
            theApp.m_operator.m_anRights[c.right] = 1;
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        CCommControlForm form;
        form.OnInitialUpdate(&m_doc);
        EXPECT_EQ(!form.findChild<QPushButton*>(QStringLiteral("id1323"))->isHidden(), c.program);

        // The handlers check again: a hidden button clicked by other means does nothing.
        form.OnEventlog();
        // The box tells how far the handler came: the bad node message means it passed the check
        // of rights, no box means it stopped there. The boxes are then cleared so that the
        // programming run is judged alone.
        EXPECT_EQ(boxes.Texts(), c.eventLog ? badNode : QStringList());
        boxes.Clear();
        m_doc.SetDataToProgram(true);
        form.OnProgram();
        EXPECT_EQ(boxes.Texts(), c.program ? noController : QStringList());
    }
}

TEST_F(CommControlFormDocumentTest, QueuedCommandsAreRecalledAtOpeningExceptInAScheduledRun) {
    ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Gate"))));
    CCommCommand write(WRITE_MEMORY_COMMAND, 0x12, std::vector<uint8_t>{1, 0x80, 0, 0, 1, 7});
    ASSERT_TRUE(DocumentQueue(m_doc).AddNetCommand(write));
    const QString reminder = QStringLiteral("There are items in the Net queue that need to be sent to the "
                                            "network.\n\nGo Online with the network.");
    struct Case {
        int scheduled;
        QStringList boxes;
    };
    // The second round finds the same command still queued, so opening the form only reports it.
    // The count reads 1 in both rounds; only the box depends on the scheduled run.
    for (const Case& c : {Case{0, {reminder}}, Case{1, {}}}) {
        g_bAutoUpdate = c.scheduled;
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        CCommControlForm form;
        form.OnInitialUpdate(&m_doc);
        EXPECT_EQ(boxes.Texts(), c.boxes);
        EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("id1319"))->text(), QStringLiteral("1"));
    }
    g_bAutoUpdate = 0;
}

// The bar shows the writes sent of the writes queued: a batch starts when the queue fills from empty,
// grows with what is queued while it is sent, and stays full once sent.
TEST_F(CommControlFormDocumentTest, TheBarShowsTheWritesSentOfTheWritesQueued) {
    ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Gate"))));
    CScopedValue<int> scheduled(g_bAutoUpdate, 1); // no reminder box
    CCommControlForm form;
    form.OnInitialUpdate(&m_doc);
    auto* bar = form.findChild<QProgressBar*>(QStringLiteral("progressWrites"));
    ASSERT_NE(bar, nullptr);
    // The two hex digits of the address are network and node: 0x12 is network 1, node 2. Commands
    // go straight into the document's queue, so the form has to be told to count again.
    auto queue = [&](uint8_t address, int count) {
        for (int i = 0; i < count; ++i) {
            CCommCommand write(WRITE_MEMORY_COMMAND, address,
                               std::vector<uint8_t>{1, 0x80, uint8_t(i), 0, 1, 7});
            ASSERT_TRUE(DocumentQueue(m_doc).AddNetCommand(write));
        }
        form.UpdateQueueCount();
    };
    auto shown = [&] { return std::make_pair(bar->value(), bar->maximum()); };
    EXPECT_EQ(shown().first, 0) << "nothing queued";
    // Traced: four writes queued give 0 of 4. Three go, leaving one: 3 of 4. Two more raise the
    // total to 6 with 3 sent. Clearing the queue counts the rest as sent, 6 of 6, and the next
    // write begins a new batch with 0 of 1.
    queue(0x12, 3);
    queue(0x13, 1);
    EXPECT_EQ(shown(), std::make_pair(0, 4));
    // Here, and at ClearQueue below, the test does not call UpdateQueueCount: the bar has to
    // follow the engine by itself.
    form.Engine().RemoveNodeCommands(1, 2); // A2's three were sent
    EXPECT_EQ(shown(), std::make_pair(3, 4));
    EXPECT_EQ(bar->toolTip(), QStringLiteral("3 of 4 writes sent"));
    queue(0x12, 2);
    EXPECT_EQ(shown(), std::make_pair(3, 6));
    form.Engine().ClearQueue();
    EXPECT_EQ(shown(), std::make_pair(6, 6)) << "all sent: full until the next batch";
    queue(0x12, 1);
    EXPECT_EQ(shown(), std::make_pair(0, 1));
}

// While a connection is made, the dialog, the form's status line and the status bar say which
// network is being reached and which attempt this is.
TEST_F(CommControlFormDocumentTest, ConnectingSaysWhichNetworkAndWhichAttempt) {
    ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Gate"))));
    ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == 1));
    g_setTKNetworks.Edit();
    g_setTKNetworks.m_Active = true;
    g_setTKNetworks.m_ConnectUsing = 1;
    g_setTKNetworks.m_NodeName = QStringLiteral("Harbour");
    g_setTKNetworks.Update();
    CScopedValue<int> scheduled(g_bAutoUpdate, 1);
    // The scheduled attempt is recorded in the run ledger.
    const auto resetLedger = qScopeGuard([] { RunLedger().Reset(); });
    CCommControlForm form;
    form.OnInitialUpdate(&m_doc);
    QStringList barTexts;
    QObject::connect(&form.Engine(), &CCommEngine::StatusBarText, &form,
                     [&](const QString& text) { barTexts << text; });
    const QString connecting = QStringLiteral("Connecting to [A] Harbour... Attempt 1.");
    ScriptedDialogs dialogs;
    // The texts are checked while the dialog is open, because ConnectToNet returns only after it
    // has closed. Rejecting ends the attempt: ConnectToNet gives false and no second dialog
    // follows.
    dialogs.Then([&](QObject* dialog, const std::function<int()>&) {
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("labelAttempt"))->text(), connecting);
        EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("id1305"))->text(), connecting);
        return int(QDialog::Rejected); // the operator cancels
    });
    EXPECT_FALSE(form.Engine().ConnectToNet());
    EXPECT_EQ(dialogs.Names(), QStringList({"CDlgConnectViaModem"}));
    // value(0) gives an empty text when no signal came, where an index would fail.
    EXPECT_EQ(barTexts.value(0), connecting);
}

TEST_F(CommControlFormTest, ControllersAndNetworksAsTheServicesReadThem) {
    // Controller rows: (name, NodeID of its network row); network rows: (Net, NodeID, active, link).
    struct Network {
        int net;
        int nodeId;
        bool active;
        int connectUsing; // 0 modem, else a serial port
    };
    // Network 1 is active but on a serial port, network 2 is by modem but inactive, and only
    // network 3 is both active and by modem. So of the controllers Far Gate is the one to be
    // found, past two that come before it.
    const Network networks[] = {{1, 101, true, 1}, {2, 102, false, 0}, {3, 103, true, 0}};
    for (const Network& n : networks) {
        ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == n.net));
        g_setTKNetworks.Edit();
        g_setTKNetworks.m_NodeID = n.nodeId;
        g_setTKNetworks.m_Active = n.active;
        g_setTKNetworks.m_ConnectUsing = quint8(n.connectUsing);
        g_setTKNetworks.Update();
    }
    const struct {
        const char* name;
        int nodeId;
    } controllers[] = {{"Front", 101}, {"Dialled but off", 102}, {"Far Gate", 103}, {"After", 101}};
    for (const auto& c : controllers)
        AddControllerRow(g_setTarviks2, {.nodeId = c.nodeId, .name = QString::fromLatin1(c.name)});
    g_setTarviks2.Requery();
    g_setTKNetworks.Requery();

    CCommControlForm form;
    form.FillNetCombo();
    CCommEngine& engine = form.Engine();
    ASSERT_TRUE(engine.SelectNet(3));
    // The ID is the NodeID of the network's row, 103, and not the network number 3.
    EXPECT_EQ(engine.GetSelectedNetID(), 103);

    // The first controller on an active network reached by modem.
    QString name;
    EXPECT_TRUE(engine.FindModemController(name));
    EXPECT_EQ(name, QStringLiteral("Far Gate"));
    ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == 3));
    g_setTKNetworks.Edit();
    g_setTKNetworks.m_ConnectUsing = 2;
    g_setTKNetworks.Update();
    // With network 3 moved to a port none is left. The name then holds the last controller looked
    // at, so it means something only when the result is true.
    EXPECT_FALSE(engine.FindModemController(name));
    EXPECT_EQ(name, QStringLiteral("After"));

    engine.SetResetAfterProgramAll();
    int reset = 0;
    for (g_setTarviks2.MoveFirst(); !g_setTarviks2.IsEOF(); g_setTarviks2.MoveNext())
        reset += g_setTarviks2.m_ResetAfterProgram ? 1 : 0;
    // All four controllers are marked, also the one on the inactive network.
    EXPECT_EQ(reset, 4);
}

// The Program button's picture follows the document's flag whoever changes it, and only the
// document the form was last given.
TEST_F(CommControlFormDocumentTest, ProgramButtonFollowsTheDataToProgramFlag) {
    ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Gate"))));
    m_doc.SetDataToProgram(false);
    CCommControlForm form;
    form.OnInitialUpdate(&m_doc);
    auto* button = form.findChild<QPushButton*>(QStringLiteral("id1323"));
    // Icons cannot be compared, so each is drawn at the same size and the images are compared.
    const auto picture = [button] { return button->icon().pixmap(32).toImage(); };
    const QImage idle = picture();
    EXPECT_FALSE(form.IsProgramNeeded());

    m_doc.SetDataToProgram(true);
    EXPECT_TRUE(form.IsProgramNeeded());
    EXPECT_NE(picture(), idle);
    m_doc.SetDataToProgram(false);
    EXPECT_FALSE(form.IsProgramNeeded());
    EXPECT_EQ(picture(), idle);

    // Given again, the form is wired once: one change, one picture, and it still follows.
    form.OnInitialUpdate(&m_doc);
    // The change is made through the form this time and must arrive in the document as well.
    form.MarkDataChanged();
    EXPECT_TRUE(form.IsProgramNeeded());
    EXPECT_TRUE(m_doc.GetDataToProgram());
    // Without a document it follows none.
    m_doc.SetDataToProgram(false);
    // The flag is cleared beforehand so that setting it afterwards is a real change, which a form
    // still wired to the document would notice.
    form.OnInitialUpdate(nullptr);
    m_doc.SetDataToProgram(true);
    EXPECT_FALSE(form.IsProgramNeeded());
}
