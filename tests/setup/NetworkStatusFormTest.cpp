// The network status form as the operator sees it: the grid built from the tables, the blinking node
// icons, the status list fed by the engine's status replies, and the details button.
#include "InstallationRows.h"
#include "setup/RPNetworkStatusForm.h"

#include "application/CVDoc.h"
#include "communication/Frame.h"
#include "communication/NetStates.h"
#include "communication/UserMessages.h"
#include "database/Criteria.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetTKNetworks.h"
#include "database/SetTarviks2.h"
#include "engine/CommEngine.h"
#include "engine/Net.h"
#include "setup/SetupClasses.h"
#include "support/ScopedState.h"
#include "support/ScriptedMessageBox.h"
#include "support/SetupScope.h"
#include "support/TempFolder.h"
#include "views/FrameCommands.h"
#include "views/FrameHelpers.h"
#include "views/ListCtrlEx.h"
#include "views/MainFrame.h"
#include "views/ToolTipHelper.h"
#include "views/ViewClasses.h"

#include <QPushButton>
#include <array>
#include <gtest/gtest.h>
#include <memory>

namespace {

void AddController(qint32 nodeId, quint8 net, quint8 node, const QString& name) {
    AddControllerRow(g_setTarviks2, {.nodeId = nodeId, .net = net, .node = node, .name = name});
}

// Keeps only the network rows of the given networks.
void KeepNetworks(std::initializer_list<int> nets) {
    // Starts from the first row, wherever an earlier search left the shared recordset.
    g_setTKNetworks.Requery();
    while (!g_setTKNetworks.IsEOF()) {
        if (std::find(nets.begin(), nets.end(), g_setTKNetworks.m_Net) == nets.end())
            g_setTKNetworks.Delete();
        // Moves on after a deletion too, so each row is visited once. With an empty list every row
        // is deleted.
        g_setTKNetworks.MoveNext();
    }
    // Leaves the recordset without the deleted rows and placed at its start for the form.
    g_setTKNetworks.Requery();
}

class NetworkStatusFormTest : public ::testing::Test {
protected:
    CScopedProgramSetup m_programSetup;

    void SetUp() override {
        CreateNewInstallationDatabases(m_folder.Path(), QStringLiteral("908070"));
        OpenGlobalRecordsets(m_folder.Path());
    }
    void TearDown() override {
        m_form.reset();
        CloseGlobalRecordsets(false);
    }
    // Not part of SetUp, because the form builds its grid from the tables when it is constructed.
    // A test first puts its rows and nodes in place, then calls this.
    void MakeForm() { m_form = std::make_unique<CRPNetworkStatusForm>(); }
    QString Tip(QWidget* control) const { return m_form->ToolTips()->GetText(control); }

    TempFolder m_folder;
    CNet m_net;
    // Points g_pNet at the fixture's own send model. Declared after m_net, so the old pointer is
    // back before m_net is destroyed.
    CScopedValue<CNet*> m_netScope{g_pNet, &m_net};
    std::unique_ptr<CRPNetworkStatusForm> m_form;
};

} // namespace

TEST_F(NetworkStatusFormTest, RegisteredUnderItsClassName) {
    RegisterSetupClasses();
    std::unique_ptr<QWidget> view(CViewClasses::Create(QStringLiteral("CRPNetworkStatusForm")));
    ASSERT_NE(dynamic_cast<CRPNetworkStatusForm*>(view.get()), nullptr);
    EXPECT_EQ(view->objectName(), QStringLiteral("CRPNetworkStatusForm"));
    // Samples the ends of the ranges. 46011 and 46088 are the first and the last cell of the grid,
    // network 1 node 1 and network 8 node 8. 1409 and 1416 are the first and last network buttons,
    // and 1522 is the details button.
    for (const char* name :
         {"id46011", "id46088", "id1409", "id1416", "id1521", "id1522", "id1533", "id1540"})
        EXPECT_NE(view->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(NetworkStatusFormTest, NetworkCommandShowsTheForm) {
    CCVDoc doc;
    doc.m_strInstallationName = QStringLiteral("Harbour Gate");
    CMainFrame frame(&doc);
    frame.OnCommand(ID_VIEW_NETWORK);
    // The command puts the form into the pane at row 0, column 1.
    EXPECT_NE(qobject_cast<CRPNetworkStatusForm*>(GetPaneWnd(0, 1)), nullptr);
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Harbour Gate - Network Settings"));
}

TEST_F(NetworkStatusFormTest, GridCarriesEachCellsRecordAndLabel) {
    KeepNetworks({1, 3});
    AddController(1, 1, 1, QStringLiteral("Front"));
    AddController(3, 3, 3, QStringLiteral("Yard"));
    // Its network row does not exist.
    AddController(9, 2, 4, QStringLiteral("Lost"));
    ASSERT_TRUE(g_setTarviks2.FindTarvik(3, 3));
    // Pins the record number behind the label "3:2" below. The second figure is m_TarvikID, not
    // the node, which is 3 here.
    ASSERT_EQ(g_setTarviks2.m_TarvikID, 2);
    m_net.AddNode(1, 1, false);
    m_net.GetNode(1, 1)->SetActive(true);
    // The send model knows this node although network 2 has lost its row, so the tables and the
    // model disagree about the cell.
    m_net.AddNode(2, 4, false);
    m_net.GetNode(2, 4)->SetActive(true);
    MakeForm();

    const struct {
        const char* button;
        const char* text;
        const char* tip;
    } cells[] = {
        {"id46011", "1:1", "[A1]  Front"},
        {"id46033", "3:2", "[C3]  Yard"},
        {"id46024", "0:0", ""},
        {"id46012", "0:0", ""},
    };
    // The last two digits of a button's id are network and node. "0:0" with no tip marks a cell
    // without a record, which includes the controller on 2:4.
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.button);
        auto* button = m_form->findChild<QPushButton*>(QString::fromLatin1(cell.button));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromLatin1(cell.text));
        EXPECT_EQ(Tip(button), QString::fromLatin1(cell.tip));
    }
    // The network buttons count up from id 1409, so 1411 is network 3, shown as C. Network 2 has
    // no row and its button no tip.
    EXPECT_EQ(Tip(m_form->findChild<QPushButton*>(QStringLiteral("id1411"))),
              QStringLiteral("[C] Network C"));
    EXPECT_EQ(Tip(m_form->NetButton(2)), QString());
    // Node 1 gets the master's icon, and gets it when the form is built. The cell on 2:4 stays
    // without one until the first timer tick.
    EXPECT_EQ(m_form->NodeIconId(1, 1), IDI_MASTER_NODE);
    // The orphan's cell has no record but still shows what the send model holds there.
    EXPECT_EQ(m_form->NodeIconId(2, 4), 0);
    m_form->OnTimer();
    EXPECT_EQ(m_form->NodeIconId(2, 4), IDI_MEMBER_NODE);
}

TEST_F(NetworkStatusFormTest, EmptyNetworksTableGivesBlankCells) {
    KeepNetworks({});
    // The controller exists, but without a row for its network its cell must stay as blank as the
    // others.
    AddController(1, 1, 1, QStringLiteral("Front"));
    MakeForm();
    for (int net = 1; net <= 8; ++net) {
        EXPECT_EQ(Tip(m_form->NetButton(net)), QString());
        for (int node = 1; node <= 8; ++node) {
            EXPECT_EQ(m_form->NodeButton(net, node)->text(), QStringLiteral("0:0"));
            EXPECT_EQ(Tip(m_form->NodeButton(net, node)), QString());
        }
    }
}

TEST_F(NetworkStatusFormTest, IconsBlinkByStateAndTheNextFormKeepsThePhase) {
    constexpr int normal = IDI_MEMBER_NODE;
    constexpr int dead = IDI_MEMBER_NODE_DOWN;
    // The icons expected on four ticks. The first and third show the node icon if the node is
    // active and nothing if not. The second and fourth follow the state: normal when alive, the
    // down icon when not responding, nothing for state 2. An active node that is not responding
    // therefore alternates between normal and down.
    const struct {
        int node;
        bool active;
        uint8_t state;
        std::array<int, 4> icons;
    } cases[] = {
        {2, true, NODE_STATE_ALIVE, {normal, normal, normal, normal}},
        {3, true, NODE_STATE_NOT_RESPONDING, {normal, dead, normal, dead}},
        {4, true, 2, {normal, 0, normal, 0}},
        {5, false, NODE_STATE_ALIVE, {0, normal, 0, normal}},
        {6, false, NODE_STATE_NOT_RESPONDING, {0, dead, 0, dead}},
        {7, false, 2, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        m_net.AddNode(1, uint8_t(c.node), false);
        CNode* node = m_net.GetNode(1, uint8_t(c.node));
        // An inactive node refuses the state "not responding".
        node->SetActive(true);
        node->SetState(c.state);
        // Comes last, since the state had to be set while the node was active.
        node->SetActive(c.active);
    }
    MakeForm();
    for (int tick = 0; tick < 4; ++tick) {
        m_form->OnTimer();
        for (const auto& c : cases)
            EXPECT_EQ(m_form->NodeIconId(1, c.node), c.icons[size_t(tick)])
                << "node " << c.node << " tick " << tick;
        // Node 8 was never added to the send model, so its cell has no icon on any tick.
        EXPECT_EQ(m_form->NodeIconId(1, 8), 0);
    }

    // The fifth tick is again one that shows the normal icon. The new form's first tick must carry
    // on with the other half, where node 3 shows the down icon and node 4 nothing. A phase that
    // started over would show the normal icon for both.
    m_form->OnTimer();
    m_form.reset();
    MakeForm();
    m_form->OnTimer();
    EXPECT_EQ(m_form->NodeIconId(1, 3), dead);
    EXPECT_EQ(m_form->NodeIconId(1, 4), 0);
}

TEST_F(NetworkStatusFormTest, DetailsNeedTheConnection) {
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    MakeForm();
    // A child of a hidden window is never visible, so without show() the check that the list stays
    // hidden would pass for the wrong reason.
    m_form->show();
    QPushButton* details = m_form->findChild<QPushButton*>(QStringLiteral("id1522"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->text(), QStringLiteral("Details >>"));
    // No connected engine exists in this test, so the click brings the message and the button
    // keeps its text.
    details->click();
    EXPECT_EQ(boxes.Texts(),
              QStringList(QStringLiteral("Must be connected to the network to execute this command.")));
    EXPECT_FALSE(m_form->StatusList()->isVisible());
    EXPECT_FALSE(m_form->IsDetailsShown());
    EXPECT_EQ(details->text(), QStringLiteral("Details >>"));
}

TEST_F(NetworkStatusFormTest, DetailsToggleTheListOnLine) {
    CCommEngine engine;
    // The flag alone puts the form on line for the details button. It is cleared at the end,
    // before the engine is destroyed.
    engine.m_bConnected = true;
    CCVDoc doc;
    CMainFrame frame(&doc);
    MakeForm();
    m_form->show();
    QPushButton* details = m_form->findChild<QPushButton*>(QStringLiteral("id1522"));
    details->click();
    EXPECT_TRUE(m_form->StatusList()->isVisible());
    EXPECT_EQ(details->text(), QStringLiteral("Details <<"));
    details->click();
    EXPECT_FALSE(m_form->StatusList()->isVisible());
    EXPECT_EQ(details->text(), QStringLiteral("Details >>"));
    engine.m_bConnected = false;
}

namespace {

class StatusReplyTest : public NetworkStatusFormTest {
protected:
    void SetUp() override {
        NetworkStatusFormTest::SetUp();
        // Networks A to C keep their rows. D loses its row, and RowsByNode relies on that.
        KeepNetworks({1, 2, 3});
        AddController(1, 1, 1, QStringLiteral("Front"));
        MakeForm();
    }
    // A status reply from its address byte on, 19 bytes.
    static QByteArray Reply(uint8_t address) {
        // Starts with all zeros, so a test sets just the bytes it is about. The address holds the
        // network in its high half and the node in its low half: 0x25 is network B, node 5.
        QByteArray frame(19, '\0');
        frame[0] = char(address);
        frame[1] = char(RESP_STATUS);
        return frame;
    }
    LRESULT Send(const QByteArray& frame) {
        // The length travels in WPARAM and the address of the bytes in LPARAM. SendMessage()
        // returns after the form has handled the message, so the frame need not outlive the call.
        return SendMessage(m_form.get(), WM_RECEIVED_STATUS, WPARAM(frame.size()),
                           LPARAM(reinterpret_cast<const uint8_t*>(frame.constData())));
    }
    QString Cell(uint8_t address, int column) const {
        // Rows are found by the node's address, not by position, because the list is sorted. The
        // text "<no row>" keeps a missing row apart from an empty cell.
        const int row = m_form->StatusList()->FindItemByData(address);
        return row < 0 ? QStringLiteral("<no row>") : m_form->StatusList()->GetItemText(row, column);
    }

    CCommEngine m_engine;
};

} // namespace

TEST_F(StatusReplyTest, CountersAreUnsignedWithTheHighHalfLast) {
    // Each half has its high byte first, and the low half comes first. 12 34 FE DC is therefore
    // 0xFEDC1234, or 4275835444. 00 00 80 00 is 0x80000000, which must show as 2147483648 and not
    // as a negative number.
    const struct {
        std::array<uint8_t, 4> bytes;
        const char* shown;
    } cases[] = {
        {{0x00, 0x01, 0x00, 0x00}, "1"},
        {{0x00, 0x00, 0x00, 0x01}, "65536"},
        {{0x00, 0x00, 0x80, 0x00}, "2147483648"},
        {{0x12, 0x34, 0xFE, 0xDC}, "4275835444"},
        // Not counted: the column keeps what it showed.
        {{0xFF, 0xFF, 0xFF, 0xFF}, "4275835444"},
    };
    for (const auto& c : cases) {
        QByteArray frame = Reply(0x11);
        for (int i = 0; i < 4; ++i) {
            // Bytes 11 to 14 feed column 1 and bytes 15 to 18 column 2. Both get the same value,
            // so one expected text serves for both.
            frame[11 + i] = char(c.bytes[size_t(i)]);
            frame[15 + i] = char(c.bytes[size_t(i)]);
        }
        EXPECT_EQ(Send(frame), 1);
        EXPECT_EQ(Cell(0x11, 1), QString::fromLatin1(c.shown)) << c.shown;
        EXPECT_EQ(Cell(0x11, 2), QString::fromLatin1(c.shown)) << c.shown;
    }
    // All five replies came from one node and share one row.
    EXPECT_EQ(m_form->StatusList()->GetItemCount(), 1);
    EXPECT_EQ(Cell(0x11, 0), QStringLiteral("[A1]  Front"));
}

TEST_F(StatusReplyTest, SuperviseTextAndErrorLine) {
    // One bit stands for one text. Bytes 6 and 7 end each text with a comma and a blank, while
    // byte 8 has none after its last. Only byte 8 sets the error line, and its lowest set bit
    // decides: 0x06 has bits 1 and 2 and reports out of memory, not the log overflow.
    const struct {
        int at;
        uint8_t value;
        const char* text;
        const char* error;
    } cases[] = {
        {6, 0x01, "Obst 1 loop trouble, ", ""},
        {6, 0x3F,
         "Obst 1 loop trouble, Obst 2 loop trouble, Obst 1 low battery, Obst 2 low battery, Obst 1 status "
         "exception, Obst 2 status exception, ",
         ""},
        {7, 0x81, "Ch A locked open, Ch D locked closed, ", ""},
        {8, 0x07, "Invalid memory config, Out of memory, Log buffer overflow", "Invalid Memory Config"},
        {8, 0x06, "Out of memory, Log buffer overflow", "TK/II Out of memory"},
        {8, 0x04, "Log buffer overflow", "TK/II Log Buffer Overflow"},
        {8, 0x01, "Invalid memory config", "Invalid Memory Config"},
        {8, 0x02, "Out of memory", "TK/II Out of memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Clears what the last case left, so an empty error text really means that the reply set
        // none.
        m_engine.SetErrorText(QString());
        QByteArray frame = Reply(0x11);
        frame[c.at] = char(c.value);
        Send(frame);
        // Each reply replaces the text of the one before and does not add to it.
        EXPECT_EQ(Cell(0x11, 3), QString::fromLatin1(c.text));
        EXPECT_EQ(m_engine.m_strError, QString::fromLatin1(c.error));
    }
}

TEST_F(StatusReplyTest, RowsByNode) {
    // Network B has a row but no controller on node 5, so the list names it "New Node".
    Send(Reply(0x25));
    EXPECT_EQ(Cell(0x25, 0), QStringLiteral("[B5]  New Node"));
    // Network D has no row: nothing is shown.
    EXPECT_EQ(Send(Reply(0x41)), 1);
    EXPECT_EQ(Cell(0x41, 0), QStringLiteral("<no row>"));
    Send(Reply(0x11));
    // A second reply from a known node updates its row, so the count stays at two.
    Send(Reply(0x25));
    EXPECT_EQ(m_form->StatusList()->GetItemCount(), 2);
    // Sorted by the label.
    EXPECT_EQ(m_form->StatusList()->GetItemText(0, 0), QStringLiteral("[A1]  Front"));

    // A frame that ends before the last counter byte is not read.
    const QByteArray whole = Reply(0x31);
    // The last counter byte is at index 18, so 19 bytes are needed. 18 is one short, and 12 ends
    // inside the first counter. The buffer is whole and just the length passed is shortened, and
    // the form returns 0 instead of 1.
    for (int length : {12, 18}) {
        EXPECT_EQ(SendMessage(m_form.get(), WM_RECEIVED_STATUS, WPARAM(length),
                              LPARAM(reinterpret_cast<const uint8_t*>(whole.constData()))),
                  0);
        EXPECT_EQ(Cell(0x31, 0), QStringLiteral("<no row>"));
    }
}
