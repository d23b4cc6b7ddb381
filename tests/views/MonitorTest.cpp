// The live door monitor and its menu: which events are listed, the door pictures a status reply or a
// door event gives, the doors kept between sessions, and the polls and door commands they queue, off
// line and against the simulator.
#include "InstallationRows.h"
#include "SimLink.h"
#include "SimNetwork.h"
#include "application/CVApp.h"
#include "application/ProgramHelpers.h"
#include "communication/Communication.h"
#include "communication/Frame.h"
#include "communication/UserMessages.h"
#include "database/ControllerEvent.h"
#include "database/Criteria.h"
#include "database/GlobalRecordsets.h"
#include "document/DocumentFixture.h"
#include "engine/CommEngine.h"
#include "engine/Net.h"
#include "engine/NetConnector.h"
#include "memory_image/TKMemory.h"
#include "platform/Clock.h"
#include "support/ViewHostsScope.h"
#include "views/CommControlForm.h"
#include "views/FrameCommands.h"
#include "views/FrameHelpers.h"
#include "views/ListCtrlEx.h"
#include "views/MainFrame.h"
#include "views/MenuMonitorDlg.h"
#include "views/MonitorForm.h"
#include "views/ViewClasses.h"

#include <QListWidget>
#include <QMutex>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>
#include <array>
#include <memory>

namespace {

// Frames carry the network in the high half of the address byte and the node in the low half, so
// node 3 of this network is 0x23 and node 1 is 0x21.
constexpr uint8_t kNet = 2; // network B

// A live event as the dispatch builds it from a real-time frame (address, reply type, kind, data).
std::unique_ptr<CControllerEvent> Event(std::initializer_list<uint8_t> bytes) {
    // The frame bytes live only until this function returns; the caller owns the event that comes
    // back.
    const std::vector<uint8_t> frame(bytes);
    return MakeControllerEvent(frame.data(), frame.size());
}
// The door counts from zero, so door D of B3 is DoorState(0x23, 3, state). The two trailing zeros
// bring the frame to seven bytes.
std::unique_ptr<CControllerEvent> DoorState(uint8_t address, uint8_t door, uint8_t state) {
    return Event({address, RESP_EVENT, EVENT_DOOR_STATUS, door, state, 0, 0});
}

class MonitorTest : public DocumentTest {
protected:
    CScopedProgramViews m_programViews{CScopedProgramViews::KeepDocumentHost};
    // The order matters: the network row must exist before AddController looks it up, and both
    // controllers before the frame fills its network combo. The last check fails the setup if
    // another network ends up selected, since nearly all helpers address kNet.
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Harbour"))));
        Activate(kNet);
        m_b1 = AddController(1, "Gate", {"north", "South", "Bay", "annex"});
        m_b3 = AddController(3, "Store", {"Yard", "dock", "Office", "Roof"});
        m_frame = new CMainFrame(&m_doc);
        m_frame->GetCommForm()->FillNetCombo();
        ASSERT_EQ(GetCommForm()->GetSelectedNet(), kNet);
    }
    // The engine is reached through the frame's comm form, so it disconnects before the frame is
    // deleted. The link stops only after that, and is null in tests that run off line. The node
    // list, the program settings and the timer scale are global and would otherwise carry over
    // into the next test.
    void TearDown() override {
        GetCommForm()->Engine().DisconnectFromNet();
        delete m_frame;
        if (m_link)
            m_link->Stop();
        g_pNet->DeleteAllNodes();
        theApp.m_acbProgramSetting = CProgramSetting();
        CClock::SetTimerScale(1.0);
        DocumentTest::TearDown();
    }

    static void Activate(uint8_t net) {
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(SetNetworkRow(g_setTKNetworks, {.net = net, .active = true, .connectUsing = 1}));
    }
    // A controller, in the send model too; answers its row id.
    int AddController(uint8_t node, const char* name, std::array<const char*, 4> relays, uint8_t net = kNet) {
        // Leaves the network recordset on the row of this network, whose m_NodeID links the new
        // controller to it below. EXPECT is used because ASSERT cannot return from a function that
        // has a result.
        EXPECT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == net));
        CSetTarviks2& c = g_setTarviks2;
        const int id = int(
            AddControllerRow(c, {.nodeId = g_setTKNetworks.m_NodeID,
                                 .net = net,
                                 .node = node,
                                 .name = QString::fromLatin1(name),
                                 .relays = {QString::fromLatin1(relays[0]), QString::fromLatin1(relays[1]),
                                            QString::fromLatin1(relays[2]), QString::fromLatin1(relays[3])},
                                 .fileName = ControllerFileName(net, node)}));
        c.Requery();
        // Pending goes through this node without a null check, so the database row alone would not
        // be enough.
        g_pNet->AddNode(net, node, false);
        return id;
    }

    // Opens the monitor through the frame's own command, which puts the menu in the left pane and
    // the form in the right one. A form belongs to one showing: after CloseMonitor, call this
    // again and drop the old pointer.
    CMonitorForm* ShowMonitor() {
        EXPECT_TRUE(m_frame->OnCommand(ID_VIEW_MONITOR));
        auto* form = qobject_cast<CMonitorForm*>(GetPaneWnd(0, 1));
        EXPECT_NE(form, nullptr);
        return form;
    }
    // Looked up at each call because the panes are made again on a network change; null when the
    // left pane holds another view.
    CMenuMonitorDlg* Menu() { return qobject_cast<CMenuMonitorDlg*>(GetPaneWnd(0, 0)); }
    // Leaves the monitor the way the frame does when another view takes the pane.
    void CloseMonitor() { m_frame->OnCommand(ID_VIEW_MENU); }

    // Answers 1 when the door was added and 0 when it was already listed. The label is a local
    // passed by address, which works because SendMessage returns only after the form has handled
    // the message.
    static LRESULT AddDoor(CMonitorForm& form, uint8_t node, int door) {
        const QString label = QString::asprintf("[B%d%c] door", node, 'A' + door);
        return SendMessage(&form, WM_ADD_MONITOR_DOOR, CMonitorForm::DoorKey(kNet, node, door),
                           LPARAM(&label));
    }
    // Finds an entry by its key, not its row, so tests do not depend on the list order; null when
    // the door is not listed.
    static QListWidgetItem* Entry(CMonitorForm& form, uint32_t key) {
        for (int row = 0; row < form.m_wndDoors->count(); ++row) {
            if (CMonitorForm::EntryKey(form.m_wndDoors->item(row)) == key)
                return form.m_wndDoors->item(row);
        }
        return nullptr;
    }
    // A door that is not listed gives -1, which keeps it apart from picture 0, the one a door has
    // before any state arrives.
    static int Image(CMonitorForm& form, uint8_t node, int door) {
        const QListWidgetItem* item = Entry(form, CMonitorForm::DoorKey(kNet, node, door));
        return item ? CMonitorForm::EntryImage(item) : -1;
    }
    static QList<uint32_t> Keys(CMonitorForm& form) {
        QList<uint32_t> keys;
        for (int row = 0; row < form.m_wndDoors->count(); ++row)
            keys << CMonitorForm::EntryKey(form.m_wndDoors->item(row));
        // Sorted so that comparisons hold whatever order the list shows.
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // Replaces the whole selection. Each door must already be listed, as the result of Entry is
    // used unchecked.
    static void Select(CMonitorForm& form, std::initializer_list<int> doors, uint8_t node) {
        form.m_wndDoors->clearSelection();
        for (int door : doors)
            Entry(form, CMonitorForm::DoorKey(kNet, node, door))->setSelected(true);
    }
    // The commands waiting in a node's list: kind and data.
    static QList<std::pair<int, QByteArray>> Pending(uint8_t node) {
        // Walks the linked list without taking anything from it. The byte arrays hold copies, so
        // the result stays valid after the commands are sent and freed.
        QList<std::pair<int, QByteArray>> list;
        for (const CCommCommand* c = g_pNet->GetNode(kNet, node)->PendingCommands(); c; c = c->pNext)
            list << std::pair(c->ucCmd,
                              QByteArray(reinterpret_cast<const char*>(c->Data()), c->DataLength()));
        return list;
    }
    // One bit per door, door A lowest: doors A and C give 0x01 + 0x04 = 0x05. The requery is
    // needed to see what the monitor wrote since the last read. The recordset is left on this
    // controller's row.
    static quint8 StoredDoors(int id) {
        g_setTarviks2.Requery();
        EXPECT_TRUE(g_setTarviks2.FindTarvikID(id));
        return g_setTarviks2.m_LastMonitored;
    }

    CMainFrame* m_frame = nullptr;
    ScriptedMessageBox m_boxes;
    int m_b1 = 0;
    int m_b3 = 0;
    // Declared before the link that is built on it: members are destroyed in reverse order, so the
    // link goes first.
    CSimNetwork m_sim{kNet, QStringLiteral("908070")};
    std::unique_ptr<CSimLink> m_link;
    CNetConnector m_connector; // its default dialogs run without windows
};

} // namespace

// Each case unchecks one filter entry, leaves the other ten checked and sends one event. Pairs of
// cases send the neighbouring kind to the same entry to show that it stays listed.
TEST_F(MonitorTest, EventFilterEntriesHideOnlyTheirOwnKind) {
    struct Case {
        // Row of the entry to uncheck; -1 matches no row, so everything stays checked.
        int unchecked;
        std::vector<uint8_t> frame;
        bool listed;
        const char* what;
    };
    // High half 2 for network B, low half 3 for the node.
    const uint8_t b3 = 0x23;
    const Case cases[] = {
        {7, {b3, RESP_EVENT, 0x20, 1, 0, 9, 0}, false, "denied transmitter"},
        {7, {b3, RESP_EVENT, 0x21, 1, 65, 1, 44}, false, "denied card"},
        {7, {b3, RESP_EVENT, 0x22, 1, 0x12, 0x34, 0xFF}, false, "denied entry code"},
        {7, {b3, RESP_EVENT, 0x30, 1, 0, 9, 0}, true, "unknown transmitter is not access denied"},
        {8, {b3, RESP_EVENT, 0x31, 1, 65, 1, 44}, false, "unknown card"},
        {8, {b3, RESP_EVENT, 0x21, 1, 65, 1, 44}, true, "denied card is not unknown media"},
        {5, {b3, RESP_EVENT, 0x10, 1, 9, 0, 0}, true, "time zone timing open"},
        {5, {b3, RESP_EVENT, 0x10, 1, 0xA8, 0, 0}, true, "time zone timing closed"},
        {5, {b3, RESP_EVENT, 0x10, 1, 0xC9, 0, 0}, true, "time zone timing open (C9)"},
        {6, {b3, RESP_EVENT, 0x10, 1, 1, 0, 0}, true, "sense input hides nothing"},
        {9, {b3, RESP_EVENT, 0x11, 0, 0, 0, 0}, true, "priority access"},
        {0, {b3, RESP_EVENT, 0x10, 1, 4, 0, 0}, false, "alarm"},
        {0, {b3, RESP_EVENT, 0x10, 1, 2, 0, 0}, true, "force alarm is not alarm"},
        {1, {b3, RESP_EVENT, 0x10, 1, 2, 0, 0}, false, "force alarm"},
        {2, {b3, RESP_EVENT, 0x10, 1, 0xC1, 0, 0}, false, "lock open"},
        {3, {b3, RESP_EVENT, 0x10, 1, 0xA0, 0, 0}, false, "lock closed"},
        {4, {b3, RESP_EVENT, 0x10, 1, 1, 0, 0}, false, "open"},
        {10, {b3, RESP_EVENT, 0x10, 1, 0, 0, 0}, false, "deactivated"},
        {-1, {b3, RESP_EVENT, 0x10, 1, 3, 0, 0}, true, "force alarm, open has no entry"},
    };
    CMonitorForm* form = ShowMonitor();
    ASSERT_EQ(form->m_wndFilter->count(), CMonitorForm::FILTER_COUNT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets every row again, so nothing is left over from the case before.
        for (int row = 0; row < form->m_wndFilter->count(); ++row)
            form->m_wndFilter->item(row)->setCheckState(row == c.unchecked ? Qt::Unchecked : Qt::Checked);
        // Emptied for each case, so the count below is 0 or 1 for this event alone.
        form->OnClearMonitor();
        const auto event = MakeControllerEvent(c.frame.data(), c.frame.size());
        ASSERT_NE(event, nullptr);
        // The answer is 1 whether or not the filter hides the event, so only the row count tells
        // the two apart.
        EXPECT_EQ(SendMessage(form, WM_RECEIVED_EVENT, 0, LPARAM(event.get())), 1);
        // Must be fatal: the reads of row 0 below need the row to exist.
        ASSERT_EQ(form->m_wndEvents->GetItemCount(), c.listed ? 1 : 0);
        if (c.listed) {
            EXPECT_EQ(form->m_wndEvents->GetItemText(0, 0), event->GetTimeText("%m/%d/%y - %H:%M:%S"));
            EXPECT_EQ(form->m_wndEvents->GetItemText(0, 3), event->m_strEvent);
            EXPECT_EQ(form->m_wndEvents->GetItemImage(0), event->GetDisplayClass());
        }
    }
}

// Entry n is bit n of the setting. Unchecking entry 7 clears 0x80: -1 becomes -129 and 0x7FF
// becomes 0x77F. From 0x1800 the two bits above the eleven survive and the checked entries add
// 0x77F, giving 0x1F7F.
TEST_F(MonitorTest, TheFilterIsStoredInItsElevenBitsOnly) {
    for (const auto& [stored, expected] :
         {std::pair(-1, -129), std::pair(0x7FF, 0x77F), std::pair(0x1800, 0x1F7F)}) {
        SCOPED_TRACE(stored);
        // Set before the form is shown, which is when it reads the value; closing the monitor
        // writes it back.
        theApp.m_acbProgramSetting.m_nMonitoredEvents = stored;
        CMonitorForm* form = ShowMonitor();
        for (int row = 0; row < CMonitorForm::FILTER_COUNT; ++row)
            form->m_wndFilter->item(row)->setCheckState(row == 7 ? Qt::Unchecked : Qt::Checked);
        CloseMonitor();
        EXPECT_EQ(theApp.m_acbProgramSetting.m_nMonitoredEvents, expected);
    }
    // Shown as stored.
    theApp.m_acbProgramSetting.m_nMonitoredEvents = 0x401;
    // 0x401 is bit 0 plus bit 10, so just the first and the last entry come up checked.
    CMonitorForm* form = ShowMonitor();
    for (int row = 0; row < CMonitorForm::FILTER_COUNT; ++row)
        EXPECT_EQ(form->m_wndFilter->item(row)->checkState() == Qt::Checked, row == 0 || row == 10) << row;
}

TEST_F(MonitorTest, StatusRepliesAndDoorEventsSetThePicturesOfListedDoorsOnly) {
    CMonitorForm* form = ShowMonitor();
    // All four doors of B3 but only door A of B1, so that a reply from B3 can be seen to leave
    // another node alone.
    for (int door = 0; door < 4; ++door)
        ASSERT_EQ(AddDoor(*form, 3, door), 1);
    ASSERT_EQ(AddDoor(*form, 1, 0), 1);
    for (int door = 0; door < 4; ++door)
        EXPECT_EQ(Image(*form, 3, door), 0);

    // Address, reply type, then the states of doors A to D. A is 0xC1 and gets picture 2, B is
    // 0xA0 and gets 3, D is 0x09 and gets 7.
    const uint8_t reply[] = {0x23, RESP_STATUS, 0xC1, 0xA0, 0x03, 0x09};
    // A reply cut short of the four states reads nothing.
    EXPECT_EQ(SendMessage(form, WM_RECEIVED_STATUS, 5, LPARAM(reply)), 1);
    EXPECT_EQ(Image(*form, 3, 0), 0);
    // WPARAM is the length in bytes: two leading bytes and four states make 6, while the 5 sent
    // before holds only three states.
    EXPECT_EQ(SendMessage(form, WM_RECEIVED_STATUS, 6, LPARAM(reply)), 1);
    EXPECT_EQ(Image(*form, 3, 0), 2);
    EXPECT_EQ(Image(*form, 3, 1), 3);
    // This holds for a status reply only: the same state 3 arriving as a door event gives picture
    // 8 in the table below.
    EXPECT_EQ(Image(*form, 3, 2), 0) << "Force Alarm, Open leaves the picture";
    EXPECT_EQ(Image(*form, 3, 3), 7);
    EXPECT_EQ(Image(*form, 1, 0), 0) << "another node's door";

    // The state table, through door events on door D of B3.
    const std::pair<uint8_t, int> states[] = {{0, 1}, {0xC1, 2}, {0xA0, 3}, {4, 4}, {2, 5},    {0xA8, 6},
                                              {9, 7}, {0xC9, 7}, {1, 8},    {3, 8}, {0x80, 8}, {0x55, 8}};
    for (const auto& [state, image] : states) {
        // The temporary event lives to the end of this statement, which covers the whole
        // synchronous call.
        SendMessage(form, WM_RECEIVED_EVENT, 0, LPARAM(DoorState(0x23, 3, state).get()));
        EXPECT_EQ(Image(*form, 3, 3), image) << int(state);
    }
    // A door-state event of a door that is not listed changes no picture and is listed as an event.
    const QList<int> before = {Image(*form, 3, 0), Image(*form, 3, 1), Image(*form, 3, 2),
                               Image(*form, 1, 0)};
    // The twelve events of the table were listed as well; clearing them makes the count below
    // belong to the next event.
    form->OnClearMonitor();
    // Door B of B1. Only door A of that node is listed, so the match must be on node and door
    // together.
    SendMessage(form, WM_RECEIVED_EVENT, 0, LPARAM(DoorState(0x21, 1, 4).get()));
    EXPECT_EQ((QList<int>{Image(*form, 3, 0), Image(*form, 3, 1), Image(*form, 3, 2), Image(*form, 1, 0)}),
              before);
    EXPECT_EQ(form->m_wndEvents->GetItemCount(), 1);
    EXPECT_EQ(form->m_wndEvents->GetItemImage(0), 1) << "an alarm shows red";

    // Stopped, pictures still follow and no row is added.
    form->m_btnStop->click();
    EXPECT_FALSE(form->m_btnStart->isChecked());
    // Door A of B3 showed picture 2 since the status reply, so a change to 4 can only come from
    // this event.
    SendMessage(form, WM_RECEIVED_EVENT, 0, LPARAM(DoorState(0x23, 0, 4).get()));
    EXPECT_EQ(Image(*form, 3, 0), 4);
    EXPECT_EQ(form->m_wndEvents->GetItemCount(), 1);
}

// The events arrive out of order: the last one sent belongs between the other two. The year change
// matters too, because compared as text "12/31/26" would rank above "01/01/27" and put the newest
// event at the bottom.
TEST_F(MonitorTest, EventsAreListedNewestFirstAcrossTheYear) {
    CMonitorForm* form = ShowMonitor();
    const QDateTime times[] = {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 50)),
                               QDateTime(QDate(2027, 1, 1), QTime(0, 0, 5)),
                               QDateTime(QDate(2026, 12, 31), QTime(23, 59, 55))};
    for (const QDateTime& time : times) {
        // The clock is set before DoorState builds the event, as the frame itself carries no time.
        CClock::SetNow(time);
        SendMessage(form, WM_RECEIVED_EVENT, 0, LPARAM(DoorState(0x23, 0, 4).get()));
    }
    CClock::SetNow(QDateTime());
    ASSERT_EQ(form->m_wndEvents->GetItemCount(), 3);
    EXPECT_EQ(form->m_wndEvents->GetItemText(0, 0), QStringLiteral("01/01/27 - 00:00:05"));
    EXPECT_EQ(form->m_wndEvents->GetItemText(1, 0), QStringLiteral("12/31/26 - 23:59:55"));
    EXPECT_EQ(form->m_wndEvents->GetItemText(2, 0), QStringLiteral("12/31/26 - 23:59:50"));
    EXPECT_EQ(form->m_wndEvents->GetItemText(0, 3), QStringLiteral("Alarm"));
}

TEST_F(MonitorTest, ListedDoorsAreKeptPerControllerBetweenSessions) {
    CMonitorForm* form = ShowMonitor();
    ASSERT_EQ(AddDoor(*form, 3, 0), 1);
    ASSERT_EQ(AddDoor(*form, 3, 2), 1);
    CloseMonitor();
    // Doors A and C: 0x01 + 0x04. B1 had no door listed and stays at zero.
    EXPECT_EQ(StoredDoors(m_b3), 0x05);
    EXPECT_EQ(StoredDoors(m_b1), 0x00);

    form = ShowMonitor();
    // Showing the monitor takes the doors over from the database, and closing it writes the
    // current list back.
    EXPECT_EQ(StoredDoors(m_b3), 0x00) << "read and cleared while the monitor is open";
    EXPECT_EQ(Keys(*form),
              (QList<uint32_t>{CMonitorForm::DoorKey(kNet, 3, 0), CMonitorForm::DoorKey(kNet, 3, 2)}));
    // The door was added with the label "[B3C] door". Only its bit is stored, so the text is built
    // anew from the relay name.
    EXPECT_EQ(Entry(*form, CMonitorForm::DoorKey(kNet, 3, 2))->text(), QStringLiteral("[B3C] Office"));

    // Removing every door leaves none for the next time.
    form->m_wndDoors->selectAll();
    // The bits were already cleared on opening; this shows that closing with an empty list does
    // not bring them back.
    form->OnRemoveDoors();
    CloseMonitor();
    EXPECT_EQ(StoredDoors(m_b3), 0x00);
    form = ShowMonitor();
    EXPECT_EQ(form->m_wndDoors->count(), 0);
}

// Doors are saved under the network they belong to, even though the engine has already moved to
// the new one by the time the form hears of the change.
TEST_F(MonitorTest, ANetworkChangeKeepsTheDoorsOfTheOldNetworkAndShowsThoseOfTheNew) {
    Activate(1);
    const int a2 = AddController(2, "Hall", {"Lobby", "Lift", "Stair", "Dock"}, 1);
    g_setTarviks2.Requery();
    ASSERT_TRUE(g_setTarviks2.FindTarvikID(a2));
    g_setTarviks2.Edit();
    // Bit 1 is door B of A2, which must come back as DoorKey(1, 2, 1).
    g_setTarviks2.m_LastMonitored = 0x02;
    g_setTarviks2.Update();
    CCommEngine& engine = GetCommForm()->Engine();
    GetCommForm()->FillNetCombo();
    // Both networks are active now, so network B is chosen explicitly before the monitor opens.
    engine.SelectNet(kNet);
    CMonitorForm* form = ShowMonitor();
    ASSERT_EQ(AddDoor(*form, 3, 2), 1);

    // The monitor hears of the change first, then both monitor panes are made again.
    engine.SelectNet(1);
    // After this call the old form is only compared by address and must not be used, as the pane
    // holds a new one.
    GetCommForm()->NetChanged(1);
    EXPECT_EQ(StoredDoors(m_b3), 0x04);
    auto* shown = qobject_cast<CMonitorForm*>(GetPaneWnd(0, 1));
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, form);
    EXPECT_EQ(Keys(*shown), QList<uint32_t>{CMonitorForm::DoorKey(1, 2, 1)});
    EXPECT_EQ(StoredDoors(a2), 0x00);
    ASSERT_NE(Menu(), nullptr);
    ASSERT_EQ(Menu()->m_wndNodes->count(), 1);
    EXPECT_EQ(Menu()->m_wndNodes->item(0)->text(), QStringLiteral("[A2]  Hall"));
}

// Adding a door queues a status poll even without a connection, to wait in the node's list. Door
// commands and the state update are refused with a message box instead and leave the list as it
// was.
TEST_F(MonitorTest, OffLineADoorQueuesOnePollAndDoorCommandsQueueNothing) {
    CMonitorForm* form = ShowMonitor();
    ASSERT_EQ(AddDoor(*form, 3, 2), 1);
    auto pending = Pending(3);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].first, STATUS_COMMAND);
    EXPECT_EQ(AddDoor(*form, 3, 2), 0);
    EXPECT_EQ(Pending(3).size(), 1) << "a listed door queues nothing";

    Select(*form, {2}, 3);
    // The answer is set before the click, because the box is raised and answered inside it.
    m_boxes.Answer(IDOK);
    form->findChild<QPushButton*>(QStringLiteral("id1557"))->click();
    ASSERT_EQ(m_boxes.Count(), 1);
    EXPECT_EQ(m_boxes.Texts()[0],
              QStringLiteral("Must be connected to the network to execute this command."));
    m_boxes.Answer(IDOK);
    form->OnUpdateState();
    // The count runs over the whole test: one box from the door button and one from the update.
    EXPECT_EQ(m_boxes.Count(), 2);
    EXPECT_EQ(Pending(3).size(), 1);

    // Without the monitor right the buttons are off and their handlers do nothing.
    theApp.m_operator = COperator();
    theApp.m_operator.m_nIndex = 0;
    theApp.m_operator.m_bAdministrator = 0;
    // A separate form, built after the operator changed, takes on the missing right.
    CMonitorForm other;
    EXPECT_FALSE(other.findChild<QPushButton*>(QStringLiteral("id1557"))->isEnabled());
    // Called directly, since a disabled button cannot be clicked; the box count stays at 2, so the
    // handler ends without even the message about the connection.
    other.OnDoorCommand(DOOR_LOCK_CLOSE);
    EXPECT_EQ(m_boxes.Count(), 2);
    // theApp outlives this test, so the restricted operator must not stay in it.
    theApp.m_operator = COperator();
}

TEST_F(MonitorTest, TheMenuListsTheDoorsOfTheSelectedControllersSorted) {
    ShowMonitor();
    CMenuMonitorDlg* menu = Menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->m_wndNodes->count(), 2);
    EXPECT_EQ(menu->m_wndNodes->item(0)->text(), QStringLiteral("[B1]  Gate"));
    EXPECT_EQ(menu->m_wndNodes->item(1)->text(), QStringLiteral("[B3]  Store"));
    EXPECT_EQ(menu->m_wndDoors->count(), 0);

    // Selected in reverse order on purpose: the doors must still come out by controller and door
    // letter, not by order of selection or by relay name.
    menu->m_wndNodes->item(1)->setSelected(true);
    menu->m_wndNodes->item(0)->setSelected(true);
    QStringList labels;
    for (int row = 0; row < menu->m_wndDoors->count(); ++row)
        labels << menu->m_wndDoors->item(row)->text();
    EXPECT_EQ(labels, QStringList({"[B1A] north", "[B1B] South", "[B1C] Bay", "[B1D] annex", "[B3A] Yard",
                                   "[B3B] dock", "[B3C] Office", "[B3D] Roof"}));

    // Selecting a door adds it to the monitor with a poll of its controller; selecting again adds nothing.
    auto* monitor = qobject_cast<CMonitorForm*>(GetPaneWnd(0, 1));
    // Row 6 follows the four doors of B1 and the first two of B3, so it is B3C.
    menu->m_wndDoors->item(6)->setSelected(true);
    EXPECT_EQ(Keys(*monitor), QList<uint32_t>{CMonitorForm::DoorKey(kNet, 3, 2)});
    EXPECT_EQ(Pending(3).size(), 1);
    menu->m_wndDoors->item(6)->setSelected(false);
    EXPECT_EQ(monitor->m_wndDoors->count(), 1) << "deselecting removes nothing";
    // The door is still in the monitor, so choosing it again adds no entry and queues no second
    // poll.
    menu->m_wndDoors->item(6)->setSelected(true);
    // Row 0 is B1A. Its poll goes to the list of node 1, so node 3 still has just one.
    menu->m_wndDoors->item(0)->setSelected(true);
    EXPECT_EQ(monitor->m_wndDoors->count(), 2);
    EXPECT_EQ(Pending(3).size(), 1);
    EXPECT_EQ(Pending(1).size(), 1);
}

// Runs the real engine over a pseudo terminal against simulated nodes and checks the bytes sent
// for each door button.
TEST_F(MonitorTest, DoorCommandsReachTheControllerOnLine) {
    CClock::SetTimerScale(0.05);
    CSimNetwork& sim = m_sim;
    ASSERT_TRUE(sim.AddNode(1, TK_SIZE_128K));
    ASSERT_TRUE(sim.AddNode(3, TK_SIZE_128K));
    m_link = std::make_unique<CSimLink>(sim);
    // Guards the list of sent frames, which the transcript fills while the test reads it.
    QMutex lock;
    QStringList sent;
    // The transcript writes into these locals: the link stops before they go, on every way out.
    const auto stopLink = qScopeGuard([this] { m_link->Stop(); });
    m_link->SetTranscript([&](const QString& line) {
        QMutexLocker guard(&lock);
        if (line.startsWith(QStringLiteral("<- ")))
            sent << line.mid(3);
    });
    // The terminal must be open before its path can be given to the port, and the port must have
    // its device before the engine connects.
    ASSERT_TRUE(m_link->OpenPty());
    m_link->Start();
    SetComPortDevice(1, m_link->SlavePath());
    CCommEngine& engine = GetCommForm()->Engine();
    engine.SetConnector(&m_connector);
    ASSERT_TRUE(engine.ConnectToNet());
    // Both halves are needed: a command already taken from the list may still be waiting for its
    // reply.
    auto idle = [&] { return !engine.m_bCommandInFlight && !g_pNet->GetNode(kNet, 3)->HasCommands(); };
    // Lets the commands of the connection itself finish first; the wait keeps the event loop
    // running, for at most 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor(idle, 20000));

    CMonitorForm* form = ShowMonitor();
    AddDoor(*form, 3, 0);
    AddDoor(*form, 3, 2);
    ASSERT_TRUE(QTest::qWaitFor(idle, 20000));
    // A byte takes three characters in the transcript, two digits and a space. Offset 12 therefore
    // skips four bytes, the 5 characters cover address and command, and 23 characters are eight
    // bytes without the last space.
    auto doorCommands = [&] {
        QMutexLocker guard(&lock);
        QStringList found;
        for (const QString& frame : sent) {
            if (frame.mid(12, 5) == QStringLiteral("23 05"))
                found << frame.mid(12, 23);
        }
        return found;
    };
    Select(*form, {2}, 3);
    form->findChild<QPushButton*>(QStringLiteral("id1557"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return doorCommands().size() == 1; }, 20000));
    // The last four bytes belong to doors A to D in order, so the 04 in the third of them is for
    // door C.
    EXPECT_EQ(doorCommands(), QStringList({"23 05 01 00 00 00 04 00"}));
    {
        // The node is shared with the simulator, so it is read under its mutex. The block frees
        // the mutex before the next wait, during which the simulator needs it again.
        std::lock_guard<std::recursive_mutex> guard(sim.Mutex());
        EXPECT_EQ(sim.Node(3)->lockBits, 0x40) << "door C locked closed";
    }

    Select(*form, {0, 2}, 3);
    form->findChild<QPushButton*>(QStringLiteral("id1555"))->click();
    // Three in all: the earlier command for door C and one more for each of the two selected
    // doors.
    ASSERT_TRUE(QTest::qWaitFor([&] { return doorCommands().size() == 3; }, 20000));
    const QStringList commands = doorCommands();
    // Door A has its 08 in the first door byte and door C in the third. Looking for each one
    // separately leaves the order of the two open.
    EXPECT_TRUE(commands.contains(QStringLiteral("23 05 01 00 08 00 00 00")))
        << commands.join(u'\n').toStdString();
    EXPECT_TRUE(commands.contains(QStringLiteral("23 05 01 00 00 00 08 00")))
        << commands.join(u'\n').toStdString();
    // On line no command raises the message about the missing connection.
    EXPECT_EQ(m_boxes.Count(), 0);
    engine.DisconnectFromNet();
}

// The controller has all four doors stored (0x0F), but its network is made inactive, which leaves
// the combo with nothing to select. The lists must stay empty and the stored doors must not be
// read and cleared as they are on a normal opening.
TEST_F(MonitorTest, WithNoNetworkSelectedBothListsStayEmpty) {
    ASSERT_TRUE(g_setTarviks2.FindTarvikID(m_b3));
    g_setTarviks2.Edit();
    g_setTarviks2.m_LastMonitored = 0x0F;
    g_setTarviks2.Update();
    ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == kNet));
    g_setTKNetworks.Edit();
    g_setTKNetworks.m_Active = false;
    g_setTKNetworks.Update();
    // The combo is refilled only after the row is updated, so it no longer offers the network and
    // the selection falls to 0.
    GetCommForm()->FillNetCombo();
    ASSERT_EQ(GetCommForm()->GetSelectedNet(), 0);

    CMonitorForm* form = ShowMonitor();
    EXPECT_EQ(form->m_wndDoors->count(), 0);
    EXPECT_EQ(Menu()->m_wndNodes->count(), 0);
    EXPECT_EQ(Menu()->m_wndDoors->count(), 0);
    EXPECT_EQ(StoredDoors(m_b3), 0x0F) << "the stored doors wait for their network";
}
