// The send model over a real queue on disk: the order in which in-memory commands, lock-outs,
// queued writes and unlocks leave for each node.
#include "engine/Net.h"
#include "InstallationRows.h"
#include "communication/Frame.h"
#include "communication/NetCommandQueue.h"
#include "database/Criteria.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetNetCommands.h"
#include "support/EngineHostsScope.h"
#include "support/SavedInstallationState.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// These tests store and queue commands in a send model for nodes 1 to 4 of network 1, then draw
// them back one at a time and check the order and the state left behind. Stored writes go through
// the model's callback into a queue on disk in a temporary folder, while pending commands are
// handed straight to the model. A drawn write stays queued until it is deleted by its ID, so a
// test plays the controller's acknowledgement itself. The tests at the end need little or no
// queue: they cover node bookkeeping, polling and the networks table.
class NetTest : public ::testing::Test {
protected:
    CSavedInstallationState m_savedState;
    CScopedEngineHosts m_engineHosts;
    void SetUp() override {
        ASSERT_TRUE(QDir(m_folder.Path()).mkpath(QStringLiteral("NetCommands")));
        CreateNewInstallationDatabases(m_folder.Path(), QStringLiteral("908070"));
        m_set.m_strFolder = m_folder.Path();
        m_set.Open();
        Queue().EnsureNodeIndex();
        // Each call builds a new queue object; what lasts between calls is the open set, the count
        // and the command folder, which all of them share.
        m_net.m_fnQueue = [this]() -> std::optional<CNetCommandQueue> { return Queue(); };
        for (uint8_t node = 1; node <= 4; ++node)
            m_net.AddNode(1, node, false);
        m_net.ChangeNet(1);
    }

    CNetCommandQueue Queue() {
        return CNetCommandQueue(m_set, m_count, m_folder.File(QStringLiteral("NetCommands")));
    }

    // A one-byte write whose byte tells the writes apart.
    void StoreWrite(uint8_t node, uint8_t tag) {
        // The tag stands at index 2 and again at index 5; the tests read it back from index 5.
        CCommCommand write(WRITE_MEMORY_COMMAND, MakeNodeAddress(1, node), {1, 0x80, tag, 0, 1, tag});
        ASSERT_TRUE(m_net.StoreCommand(write));
    }

    // Draws commands until none is given, acknowledging each write as the controller would.
    QStringList Drain(const std::function<void(int drawn)>& between = {}) {
        QStringList sent;
        CCommCommand record(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // The limit of 50 ends the loop even if a write is never taken off the queue and so keeps
        // being drawn.
        for (int drawn = 0; drawn < 50 && m_net.GetCommand(record); ++drawn) {
            // The low four bits of the address are the node: 0x14 is node 4 of network 1.
            const int node = record.ucDestAddress & 0x0F;
            if (record.ucCmd == WRITE_MEMORY_COMMAND) {
                sent << QString::asprintf("write %d:%c", node, record.Data()[5]);
                // Without this the next draw would return the same write again.
                Queue().DeleteNetCommand(record.nNetCommandID);
            } else if (record.ucCmd == POLL_COMMAND && record.Data()[0] == CONTROL_NODE) {
                sent << QString::asprintf("control %d:%02X", node, record.Data()[1]);
            } else {
                sent << QString::asprintf("command %d:%d", node, record.ucCmd);
            }
            // Runs after the draw is recorded and its write deleted, so a command queued here
            // already competes for the very next draw.
            if (between)
                between(drawn);
        }
        return sent;
    }

    TempFolder m_folder;
    CSetNetCommands m_set;
    int m_count = 0;
    // Declared last and so destroyed first, while the set, the count and the folder its queue
    // callback uses still exist.
    CNet m_net;
};

} // namespace

TEST_F(NetTest, WritesGoNodeByNodeWithLockOutAndUnlock) {
    StoreWrite(2, 'a');
    StoreWrite(4, 'c');
    StoreWrite(2, 'b');
    StoreWrite(4, 'd');
    // The indexes count from zero: this is network 1, node 4. Node 2's flag is not set here, so
    // only node 4 should get a lock-out.
    g_bLockBeforeProgramming[0][3] = 1;

    // A door command queued while node 2 is being programmed goes before node 2's next write.
    const QStringList sent = Drain([this](int drawn) {
        if (drawn == 0)
            m_net.QueueCommand(new CCommCommand(POLL_COMMAND, 1, 3, 0, 0, DOOR_UNLOCK, 0, 0, 0, 0));
    });
    // Stored as a, c, b, d, the writes leave grouped by node. Node 2 sends a and b and is closed
    // by control 18; node 4 gets control 20 first because of its flag, then c, d and its own
    // control 18. The door command prints as "command 3:5" because its first data byte is not
    // CONTROL_NODE.
    EXPECT_EQ(sent, (QStringList{"write 2:a", "command 3:5", "write 2:b", "control 2:18", "control 4:20",
                                 "write 4:c", "write 4:d", "control 4:18"}));
    // The flag is used up by the lock-out, so a later programming of node 4 does not repeat it.
    EXPECT_EQ(g_bLockBeforeProgramming[0][3], 0);
    EXPECT_EQ(m_count, 0);
}

TEST_F(NetTest, UnacknowledgedWriteIsSentAgain) {
    StoreWrite(2, 'a');
    CCommCommand first(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    CCommCommand again(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(m_net.GetCommand(first));
    // Nothing deleted the write after the first draw, so it is still at the head of the queue.
    ASSERT_TRUE(m_net.GetCommand(again));
    EXPECT_EQ(first.nNetCommandID, again.nNetCommandID);
    EXPECT_EQ(again.Data()[5], 'a');
}

TEST_F(NetTest, PendingCommandsComeInOrderThenTheProgrammingData) {
    m_net.QueueCommand(new CCommCommand(POLL_COMMAND, 1, 3, 0, 0, DOOR_UNLOCK, 0, 0, 0, 0));
    m_net.QueueCommand(new CCommCommand(POLL_COMMAND, 1, 3, 0, 0, DOOR_LOCK_OPEN, 0, 0, 0, 0));
    CCommCommand record(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(m_net.GetCommand(record));
    EXPECT_EQ(record.Data()[2], DOOR_UNLOCK);
    ASSERT_TRUE(m_net.GetCommand(record));
    EXPECT_EQ(record.Data()[2], DOOR_LOCK_OPEN);
    EXPECT_FALSE(m_net.GetCommand(record));
    EXPECT_EQ(m_net.GetSendStage(), SEND_STAGE_START);

    // A command for a node outside the installation is neither kept nor leaked.
    m_net.QueueCommand(new CCommCommand(POLL_COMMAND, 1, 7, 0, 0, DOOR_UNLOCK, 0, 0, 0, 0));
    // With 0, 0 the question covers all networks, and the earlier two commands are already drawn,
    // so a kept command would show up here.
    EXPECT_EQ(m_net.AnyNodeCommands(0, 0), 0);
}

TEST_F(NetTest, CommandThatCannotBeFramedIsDroppedWithItsFile) {
    StoreWrite(2, 'a');
    StoreWrite(2, 'b');
    CCommCommand record(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(m_net.GetCommand(record));
    // Taken before the drop, so the same path can be checked afterwards.
    const QString file = Queue().CommandPath(record.nNetCommandID);
    ASSERT_TRUE(QFile::exists(file));

    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    m_net.DropRefusedCommand(record, QStringLiteral("Corrupt packet."));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Corrupt packet.")});
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(m_count, 1);
    // Node 2 lost a write, so it is marked as changed; the count falls from 2 to 1 and the other
    // write stays next in line.
    EXPECT_EQ(g_bGlobalDataChanged[0][1], 1);

    ASSERT_TRUE(m_net.GetCommand(record));
    EXPECT_EQ(record.Data()[5], 'b');
}

TEST_F(NetTest, StoringForASilentNodeMarksItForAWholeReprogramming) {
    // Network 1, node 3. The write below is still accepted and counted; the node's state only adds
    // the mark.
    g_ucNodeState[0][2] = NODE_STATE_NOT_RESPONDING;
    StoreWrite(3, 'a');
    EXPECT_EQ(g_bGlobalDataChanged[0][2], 1);
    EXPECT_EQ(g_bGlobalDataChanged[0][1], 0);
    // Nor is a node that does not exist stored for.
    CCommCommand stray(WRITE_MEMORY_COMMAND, MakeNodeAddress(1, 6), {1, 0x80, 0, 0, 1, 0});
    EXPECT_FALSE(m_net.StoreCommand(stray));
    EXPECT_EQ(m_count, 1);

    // Its pending commands are dropped once the walk over all networks passes it.
    m_net.QueueCommand(new CCommCommand(STATUS_COMMAND, 1, 3, 0, 0, 0, 0, 0, 0, 0));
    // The order of these three calls matters. Asking about node 3 alone finds the command and
    // leaves it; the walk over all networks returns 0 and drops it as it passes the silent node;
    // only then does the first question give 0.
    EXPECT_EQ(m_net.AnyNodeCommands(1, 3), 1);
    EXPECT_EQ(m_net.AnyNodeCommands(0, 0), 0);
    EXPECT_EQ(m_net.AnyNodeCommands(1, 3), 0);
}

TEST_F(NetTest, GivenUpNetworkIsNotChosenForItsProgrammingData) {
    m_net.AddNode(2, 1, false);
    CCommCommand write(WRITE_MEMORY_COMMAND, MakeNodeAddress(2, 1), {1, 0x80, 0, 0, 1, 0});
    ASSERT_TRUE(m_net.StoreCommand(write));
    uint8_t net = 0;
    EXPECT_TRUE(m_net.FindNetWithWork(net));
    EXPECT_EQ(net, 2);

    // Index 1 is network 2. Its write is still queued, but in this state that no longer makes the
    // network a candidate.
    g_ucNetState[1] = 2;
    m_net.ChangeNet(1);
    EXPECT_FALSE(m_net.FindNetWithWork(net));
    EXPECT_EQ(m_net.GetCurrentNet(), 1);

    // Only as the current net with pending commands of its own.
    m_net.QueueCommand(new CCommCommand(STATUS_COMMAND, 2, 1, 0, 0, 0, 0, 0, 0, 0));
    m_net.ChangeNet(2);
    EXPECT_TRUE(m_net.FindNetWithWork(net));
    EXPECT_EQ(net, 2);
}

TEST(NetNodes, RespondingStrangerComesAndGoes) {
    // This test has no fixture, and the responses below write to the global node states.
    CSavedValue<decltype(g_ucNodeState)> nodeStates(g_ucNodeState);
    CNet net;
    net.AddNode(1, 1, true);
    net.HandleNodeResponse(1, 6, RESP_STATUS);
    ASSERT_TRUE(net.NodeExists(1, 6));
    // A node that was never added is created by its status response, but as inactive: it has no
    // icon for state 0, only for state 1.
    EXPECT_FALSE(net.GetNode(1, 6)->IsActive());
    EXPECT_EQ(net.GetNodeIcon(1, 6, 0), 0);
    EXPECT_EQ(net.GetNodeIcon(1, 6, 1), int(IDI_MEMBER_NODE));

    // The inactive node is removed altogether, and its global state is set to not responding.
    net.HandleNodeResponse(1, 6, 3);
    EXPECT_FALSE(net.NodeExists(1, 6));
    EXPECT_EQ(g_ucNodeState[0][5], NODE_STATE_NOT_RESPONDING);

    net.HandleNodeResponse(1, 1, 4);
    EXPECT_EQ(net.GetNodeIcon(1, 1, 0), int(IDI_MASTER_NODE_ACCESS));
    EXPECT_EQ(net.GetNodeIcon(1, 1, 1), int(IDI_MASTER_NODE_ACCESS_DOWN));
    // The acknowledgement makes the node alive again: the icon for 1 goes from the down form to
    // the normal one, still in its access variant.
    net.HandleNodeResponse(1, 1, RESP_ACK);
    EXPECT_EQ(g_ucNodeState[0][0], NODE_STATE_ALIVE);
    EXPECT_EQ(net.GetNodeIcon(1, 1, 1), int(IDI_MASTER_NODE_ACCESS));
}

TEST(NetNodes, PollVisitsTheExistingNodes) {
    CNet net;
    for (uint8_t node : {1, 2, 5})
        net.AddNode(3, node, false);
    net.ChangeNet(3);
    EXPECT_EQ(net.CountNodes(), 3);
    net.ResetPollNode();
    std::vector<int> visited;
    while (net.NextPollNode(true))
        visited.push_back(net.GetPollNode());
    // Node 1 is not visited, and the gap at 3 and 4 is skipped. After the last node the poll node
    // is 0, and a further call does not start over.
    EXPECT_EQ(visited, (std::vector<int>{2, 5}));
    EXPECT_EQ(net.GetPollNode(), 0);
    EXPECT_FALSE(net.NextPollNode(true));
}

// The networks table decides which networks get the time and the priority-access relay.
TEST_F(NetTest, SetTimeAndPriorityAccessFollowTheNetworksTable) {
    OpenGlobalRecordsets(m_folder.Path());
    struct Row {
        int net;
        bool active;
        bool daylight;
        int hoursOffset;
        int controllerNode;
    };
    const Row rows[] = {{1, true, true, -2, 1}, {2, false, false, 0, 1}, {3, true, false, 3, 2}};
    for (const Row& row : rows) {
        // The controller row and the network row share the ID 100 + net. Network 3 has its
        // controller at node 2, which shows below whether the table is followed or node 1 assumed.
        AddControllerRow(
            g_setTarviks2,
            {.nodeId = 100 + row.net, .net = uint8_t(row.net), .node = uint8_t(row.controllerNode)});
        // A new installation has a row for every network.
        ASSERT_TRUE(SetNetworkRow(g_setTKNetworks, {.net = uint8_t(row.net),
                                                    .nodeId = 100 + row.net,
                                                    .active = row.active,
                                                    .password = QStringLiteral("11%1").arg(row.net),
                                                    .daylightSavings = row.daylight,
                                                    .hoursOffset = qint16(row.hoursOffset)}));
        for (uint8_t node = 1; node <= 2; ++node)
            m_net.AddNode(uint8_t(row.net), node, false);
    }
    // Network 7 loses its row so that the password lookup at the end has nothing to find.
    ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == 7));
    g_setTKNetworks.Delete();
    g_setTarviks2.Requery();
    g_setTKNetworks.Requery();

    m_net.QueueSetTimeAllNets();
    // Makes the network current and draws until nothing is left, so each call also empties that
    // network for the next check.
    auto take = [this](uint8_t net) {
        QStringList sent;
        m_net.ChangeNet(net);
        CCommCommand record(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        while (m_net.GetCommand(record))
            sent << QString::asprintf("%02X %d %02X %02X", record.ucDestAddress, record.ucCmd,
                                      record.Data()[0], record.Data()[1]);
        return sent;
    };
    // Address 1F is network 1 with node bits F. The low bit of the first data byte follows
    // daylight savings, 81 with and 80 without, and the second is the hours offset as a signed
    // byte: -2 gives FE, 3 gives 03. Inactive network 2 gets nothing.
    EXPECT_EQ(take(1), QStringList{"1F 6 81 FE"});
    EXPECT_EQ(take(2), QStringList{});
    EXPECT_EQ(take(3), QStringList{"3F 6 80 03"});

    // Raised by network 1: every other active network's controller gets the relay.
    m_net.CommandPriorityAccess(1);
    EXPECT_EQ(take(1), QStringList{});
    // Address 32 is network 3, node 2, the controller named in the table.
    EXPECT_EQ(take(3), QStringList{"32 5 02 01"});

    CCommCommand login(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    m_net.MakeLoginCommand(login, 3, nullptr);
    // The log-in goes to node 1 even though this network's controller row names node 2; the
    // password is the row's own, "11" followed by 3.
    EXPECT_EQ(login.ucDestAddress, 0x31);
    EXPECT_EQ(login.strPayload, QStringLiteral("113"));
    EXPECT_TRUE(m_net.IsNetActive(3));
    EXPECT_FALSE(m_net.IsNetActive(2));

    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    // With no row for the network, the message is shown and the password the databases were
    // created with is returned.
    EXPECT_EQ(m_net.GetNetPassword(7), QStringLiteral("908070"));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Error finding the current net in the database.")});
    CloseGlobalRecordsets(false);
}
