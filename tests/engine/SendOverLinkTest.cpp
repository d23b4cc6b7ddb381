// The send model driving the simulator through the threads of a serial link: what the controllers
// hold afterwards is what the queue asked for, in the order the send stages give.
#include "SimLink.h"
#include "SimNetwork.h"
#include "communication/CommThreads.h"
#include "communication/Frame.h"
#include "communication/NetCommandQueue.h"
#include "communication/UserMessages.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetNetCommands.h"
#include "engine/Net.h"
#include "support/EngineHostsScope.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Plays the communication form: keeps the type of every frame received.
class FormStandIn : public QObject, public CMessageReceiver {
public:
    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_RECEIVED_PACKET && wParam >= 2)
            replies.push_back(reinterpret_cast<const uint8_t*>(lParam)[1]);
        return 0;
    }
    std::vector<uint8_t> replies;
};

} // namespace

TEST(SendOverLink, QueuedWritesAndDoorCommandReachTheControllersAndADamagedWriteStaysQueued) {
    CScopedEngineHosts programHosts;
    ResetNetworkStates();
    for (auto& row : g_bLockBeforeProgramming)
        std::fill(std::begin(row), std::end(row), 0);
    TempFolder folder;
    ASSERT_TRUE(QDir(folder.Path()).mkpath(QStringLiteral("NetCommands")));
    CreateNewInstallationDatabases(folder.Path(), QStringLiteral("908070"));
    CSetNetCommands set;
    set.m_strFolder = folder.Path();
    set.Open();
    int count = 0;
    auto queue = [&] { return CNetCommandQueue(set, count, folder.File(QStringLiteral("NetCommands"))); };
    queue().EnsureNodeIndex();

    CNet net;
    net.m_fnQueue = [&]() -> std::optional<CNetCommandQueue> { return queue(); };
    CSimNetwork sim(1, QStringLiteral("908070"));
    for (uint8_t node = 1; node <= 4; ++node) {
        ASSERT_TRUE(sim.AddNode(node, uint8_t(0x70)));
        net.AddNode(1, node, false);
    }
    sim.Node(3)->doorState[0] = 193;
    net.ChangeNet(1);

    // One byte at module offset 0x100 + tag; node 2's second write claims more bytes than it holds.
    auto write = [&](uint8_t node, uint8_t tag, bool corrupt = false) {
        CCommCommand command(WRITE_MEMORY_COMMAND, MakeNodeAddress(1, node),
                             {0, 0x81, tag, 0, uint8_t(corrupt ? 16 : 1), tag});
        ASSERT_TRUE(net.StoreCommand(command));
    };
    write(2, 'a');
    write(4, 'c');
    write(2, 'x', true);
    write(2, 'b');
    write(4, 'd');
    g_bLockBeforeProgramming[0][3] = 1;

    CSimLink link(sim);
    ASSERT_TRUE(link.OpenPty());
    link.Start();
    CSerialPort port;
    ASSERT_TRUE(port.Open(link.SlavePath()));
    ASSERT_TRUE(port.Configure());
    CStopEvent stop;
    CCommThreads threads(port, stop);
    FormStandIn form;
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    bool refused = false;
    threads.m_fnCommandRefused = [&](const CCommCommand& command, const QString& text) {
        net.DropRefusedCommand(command, text);
        refused = true;
    };
    ASSERT_TRUE(threads.Start(&form));

    QStringList sent;
    CCommCommand record(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int step = 0; step < 20 && net.GetCommand(record); ++step) {
        {
            std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
            g_lastCmdSent = record;
        }
        const size_t before = form.replies.size();
        refused = false;
        threads.RequestSend();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.replies.size() > before || refused; }, 5000));
        sent << QString::asprintf("%d:%d%s", record.ucDestAddress & 0x0F, record.ucCmd,
                                  refused ? " refused" : "");
        if (refused)
            continue;
        ASSERT_EQ(form.replies.back(), RESP_ACK);
        if (record.ucCmd == WRITE_MEMORY_COMMAND)
            queue().DeleteNetCommand(record.nNetCommandID);
        if (step == 0)
            net.QueueCommand(new CCommCommand(POLL_COMMAND, 1, 3, 0, 0, DOOR_UNLOCK, 0, 0, 0, 0));
    }
    threads.Stop();

    // A queued write whose count disagrees with its block is a damaged file: it never loads, so it
    // is never framed. Node 2's writes stop at it until the repair at the next opening removes its
    // row and has the node programmed whole.
    EXPECT_EQ(sent, (QStringList{"2:7", "3:5", "4:5", "4:7", "4:7", "4:5"}));
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_EQ(count, 2);
    EXPECT_EQ(sim.Node(2)->Memory().mid(0x161, 2), QByteArray("a\0", 2));
    EXPECT_EQ(sim.Node(2)->Memory()[0x178], '\0');
    EXPECT_EQ(sim.Node(4)->Memory().mid(0x163, 2), QByteArray("cd"));
    EXPECT_EQ(sim.Node(3)->doorState[0], 0);
    EXPECT_EQ(queue().Recover(), std::vector<uint8_t>{0x12});
    EXPECT_EQ(sim.Node(4)->sorts, 1);
    EXPECT_FALSE(sim.Node(4)->lockedOut);
}
