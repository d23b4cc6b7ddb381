// The node buttons' actions: which menu opens with which items enabled, the commands that reach the
// simulator, deleting a controller with its files and queue, updating and reprogramming one node,
// and clearing a node's queue.
#include "NodeActionsFixture.h"

#include "communication/Frame.h"
#include "communication/NetStates.h"
#include "database/SetEntryCodes.h"
#include "setup/SingleTKSettingForm.h"
#include "setup/TabNames.h"

#include "memory_image/TKMemory.h"
#include "support/Files.h"
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The list comes in by value, so the caller's own order is kept. Sorting both sides lets a test
// compare which items are enabled without depending on where the menu places them.
QList<int> Sorted(QList<int> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Puts in a non-administrator operator who holds each right except index 4, so a refusal can come
// only from that one. A default COperator has the right, and assigning one undoes this.
void WithoutConfigureRight() {
    theApp.m_operator = COperator();
    theApp.m_operator.m_nIndex = 0;
    theApp.m_operator.m_bAdministrator = 0;
    for (int right = 0; right < OPERATOR_RIGHT_COUNT; ++right)
        theApp.m_operator.m_anRights[right] = right == 4 ? 0 : 1;
}

} // namespace

// Each case sets the operator and the connection flag, opens the menu without picking anything,
// and compares the enabled items. Clear Queue is the item that varies while the right is held: it
// needs either queued commands or a connection, so node 2 loses it off line and gets it back on
// line with its queue still empty. Without the right, Setup alone stays enabled, whatever the
// queue or connection.
TEST_F(NodeActionsTest, NodeMenuEnablesItemsByRightConnectionAndQueue) {
    AddController(7, QStringLiteral("Gate"));
    AddController(2, QStringLiteral("Yard"));
    Program();
    m_doc.DeleteNodeCommands(kNet, 2); // 7 has queued commands, 2 none
    const QList<int> all = {ID_NODE_SETUP,     ID_NODE_DOWNLOAD,    ID_NODE_DELETE, ID_NODE_UPDATE,
                            ID_NODE_REPROGRAM, ID_NODE_CLEAR_QUEUE, ID_NODE_RESET,  ID_NODE_RESET_SUPERVISED};
    QList<int> allButClear = all;
    allButClear.removeAll(ID_NODE_CLEAR_QUEUE);
    const struct {
        bool right;
        bool online;
        uint8_t node;
        QList<int> enabled;
    } cases[] = {
        {true, false, 7, all},
        {true, false, 2, allButClear},
        {true, true, 2, all},
        {false, false, 7, {ID_NODE_SETUP}},
        {false, true, 2, {ID_NODE_SETUP}},
    };
    CRPNetworkStatusForm* form = Form();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "right " << c.right << " online " << c.online << " node " << int(c.node));
        // Start from the default operator on each pass, because an earlier case may have left the
        // restricted one in place.
        theApp.m_operator = COperator();
        if (!c.right) {
            WithoutConfigureRight();
            m_boxes.Answer(IDOK);
        }
        // The flag is set by hand and no link is opened, so the case depends on the flag alone. It
        // goes back to false after the loop, before TearDown disconnects the engine.
        Engine().m_bConnected = c.online;
        m_boxes.Clear();
        const MenuSeen seen = Press(*form, c.node);
        EXPECT_EQ(seen.name, QStringLiteral("nodeMenu"));
        EXPECT_EQ(Sorted(seen.enabled), Sorted(c.enabled));
        // Missing the right costs one message box but does not stop the menu from opening. With
        // the right there must be no box.
        EXPECT_EQ(m_boxes.Texts(),
                  c.right ? QStringList() : QStringList({QStringLiteral("AfxCanOperatorDo returned 0")}));
    }
    Engine().m_bConnected = false;
}

// What a button press opens depends on two separate things: the node object in g_pNet and the
// controller's row in the database. An object without a row gives the install menu; no object
// gives a message box and no menu.
TEST_F(NodeActionsTest, ANodeWithoutRowGetsTheInstallMenuAndOneWithoutObjectAMessage) {
    g_pNet->AddNode(kNet, 4, false); // answers polls, no row
    CRPNetworkStatusForm* form = Form();
    MenuSeen seen = Press(*form, 4);
    EXPECT_EQ(seen.name, QStringLiteral("installMenu"));
    // Compared unsorted, so Install must also come before Download in the menu.
    EXPECT_EQ(seen.enabled, QList<int>({ID_NODE_INSTALL, ID_NODE_DOWNLOAD}));
    WithoutConfigureRight();
    seen = Press(*form, 4);
    EXPECT_TRUE(seen.name.isEmpty()) << "no menu without the right, and no message";
    theApp.m_operator = COperator();

    // Node 6 has no object: the message depends on the connection and the last frame's network.
    const struct {
        bool online;
        uint8_t lastNet;
        const char* text;
    } cases[] = {
        {false, kNet, "Must be connected to the network to execute this command."},
        {true, kNet, "This node has not responded to a poll,"},
        {true, 1, "Must be connected to this network to execute this command."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Engine().m_bConnected = c.online;
        // The second field is the network of the last frame sent. With network C there and the
        // engine on line, the node is reported as silent; with network 1 there, the user is told
        // to connect to this network instead. Off line, the connection message appears even though
        // the network matches.
        g_ucLastSentType.store(SentType{POLL_COMMAND, c.lastNet, 6, 0});
        m_boxes.Clear();
        m_boxes.Answer(IDOK);
        seen = Press(*form, 6);
        EXPECT_TRUE(seen.name.isEmpty());
        ASSERT_EQ(m_boxes.Count(), 1);
        EXPECT_EQ(m_boxes.Texts()[0], QString::fromLatin1(c.text));
        EXPECT_EQ(m_boxes.Boxes()[0].type, unsigned(MB_ICONINFORMATION));
    }
    Engine().m_bConnected = false;
}

// The two resets differ in what they do off line. Reset Node is refused with a message and leaves
// nothing behind, while Reset supervised flags is kept in the node object and goes out after the
// connection is made, without a second press.
TEST_F(NodeActionsTest, ResetsReachTheControllerAsNodeControlCommands) {
    AddController(7, QStringLiteral("Gate"));
    // The database row and the simulated controller are separate; node 7 must exist in both for a
    // command to have a receiver.
    ASSERT_TRUE(m_sim.AddNode(7, TK_SIZE_128K));
    CRPNetworkStatusForm* form = Form();

    // Off line Reset Node needs the connection; Reset supervised flags waits in the node's list.
    m_boxes.Answer(IDOK);
    Press(*form, 7, ID_NODE_RESET);
    EXPECT_EQ(m_boxes.Texts(), QStringList({"Must be connected to the network to execute this command."}));
    EXPECT_FALSE(g_pNet->GetNode(kNet, 7)->HasCommands());
    Press(*form, 7, ID_NODE_RESET_SUPERVISED);
    EXPECT_TRUE(g_pNet->GetNode(kNet, 7)->HasCommands());

    GoOnline();
    // Picks the node control frames sent to node 7 of network C out of the recording. The address
    // holds the network in the high four bits and the node in the low four, so 3 and 7 give 0x37.
    // Only the first six data bytes are kept, as hex text. Each call takes a new snapshot, so it
    // can be polled in a wait.
    auto controls = [&] {
        QList<QByteArray> data;
        for (const TakenFrame& t : Taken(POLL_COMMAND))
            if (t.address == 0x37)
                data << t.data.left(6).toHex(' ');
        return data;
    };
    // GoOnline waits until no command is in flight, which does not promise that the waiting reset
    // has already gone out, so the test waits for the frame itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controls().size() == 1; }, 20000));
    EXPECT_EQ(controls(), QList<QByteArray>({"01 02 00 00 00 00"}));

    // On line the same command is sent at once as a second frame. It differs from the first in its
    // second byte: 80 for the reset, 02 for the supervised flags.
    Press(*form, 7, ID_NODE_RESET);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controls().size() == 2; }, 20000));
    EXPECT_EQ(controls()[1], QByteArray("01 80 00 00 00 00"));
    {
        // The simulator's nodes are shared with the running link, so its mutex is held while the
        // counter is read.
        std::lock_guard<std::recursive_mutex> guard(m_sim.Mutex());
        EXPECT_EQ(m_sim.Node(7)->resets, 1);
    }
    // The single box is the refusal from the off-line press; neither reset that was sent raised
    // another.
    EXPECT_EQ(m_boxes.Count(), 1);
}

// Node 2 is the control here: it is programmed alongside node 7, and its rows, files and copy must
// come through the delete unchanged.
TEST_F(NodeActionsTest, DeleteRemovesRowImagesQueueAndNodeObject) {
    const qint32 gate = AddController(7, QStringLiteral("Gate"));
    AddController(2, QStringLiteral("Yard"));
    Program();
    ASSERT_TRUE(QFile::exists(CopyPath(7)));
    // QueuedByNode keys its counts by network times ten plus node, so node 2 of network C is 32
    // and node 7 is 37.
    const int yardRows = QueuedByNode()[kNet * 10 + 2];
    ASSERT_GT(QueuedByNode()[kNet * 10 + 7], 0);
    // Lowered by hand, so that finding the flag raised further down proves the delete raised it.
    m_doc.SetDataToProgram(false);

    ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == kNet));
    const qint32 network = g_setTKNetworks.m_NodeID;
    CRPNetworkStatusForm* form = Form();
    // The button's text is the network's row id and the controller's row id, joined by a colon.
    // Both fall back to 0 once the controller is gone.
    EXPECT_EQ(form->NodeButton(kNet, 7)->text(), QStringLiteral("%1:%2").arg(network).arg(gate));
    m_boxes.Answer(IDNO);
    Press(*form, 7, ID_NODE_DELETE);
    EXPECT_TRUE(QFile::exists(ImagePath(7))) << "No deletes nothing";

    m_boxes.Answer(IDYES);
    Press(*form, 7, ID_NODE_DELETE);
    // The texts pile up over both presses, so the last one belongs to the press answered with Yes.
    EXPECT_TRUE(
        m_boxes.Texts().last().endsWith(QStringLiteral("Are you sure you want to delete this TK/II?")));
    EXPECT_FALSE(g_setTarviks2.FindFirst(Crit("TarvikID") == gate));
    EXPECT_FALSE(QFile::exists(ImagePath(7)));
    EXPECT_FALSE(QFile::exists(CopyPath(7)));
    EXPECT_TRUE(QFile::exists(ImagePath(2)));
    const std::map<int, int> rows = QueuedByNode();
    EXPECT_EQ(rows.count(kNet * 10 + 7), 0u);
    EXPECT_EQ(rows.at(kNet * 10 + 2), yardRows);
    // One file belongs to each queued row, so a file count equal to node 2's rows shows that node
    // 7's files went with its rows and that none of node 2's did.
    EXPECT_EQ(QueueFiles(), yardRows);
    EXPECT_FALSE(QFile::exists(CopyPath(7))) << "the next Program sends node 7 whole";
    EXPECT_TRUE(QFile::exists(CopyPath(2)));
    EXPECT_TRUE(m_doc.GetDataToProgram());
    EXPECT_FALSE(g_pNet->NodeExists(kNet, 7));
    EXPECT_EQ(form->NodeButton(kNet, 7)->text(), QStringLiteral("0:0"));
    EXPECT_TRUE(m_doc.GetDataToProgram());
}

// The row names its image as ../x.dat, which leads from the image folder up into the installation
// folder. Deleting the controller must still remove the row and reset the button, but must leave
// that file alone.
TEST_F(NodeActionsTest, DeleteKeepsAFileNamedOutsideTheImageFolder) {
    AddController(5, QStringLiteral("Odd"), QStringLiteral("../x.dat"));
    const QString outside = m_doc.BuildPath(PATH_INSTALLATION, QStringLiteral("x.dat"));
    {
        // The file has to exist for its survival to mean anything. The block closes it before the
        // delete runs.
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    CRPNetworkStatusForm* form = Form();
    m_boxes.Answer(IDYES);
    Press(*form, 5, ID_NODE_DELETE);
    EXPECT_FALSE(g_setTarviks2.FindFirst(Crit("NodeAddress") == 5));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_EQ(form->NodeButton(kNet, 5)->text(), QStringLiteral("0:0"));
}

// Reprogram removes the node's last-programmed copy, so the next Program has nothing to compare
// with and sends the node whole. It also narrows that Program to the one node, but only if no
// other change is waiting to be programmed.
TEST_F(NodeActionsTest, ReprogramTargetsTheNodeOnlyWhileNothingElseWaits) {
    AddController(7, QStringLiteral("Gate"));
    AddController(2, QStringLiteral("Yard"));
    Program();
    ClearQueue();
    // This is the precondition for a single-node target; with data already waiting, the press
    // below would not set one.
    ASSERT_FALSE(m_doc.GetDataToProgram());
    CRPNetworkStatusForm* form = Form();

    Press(*form, 7, ID_NODE_REPROGRAM);
    EXPECT_EQ(g_programTarget.m_nCount, 1);
    EXPECT_EQ(g_programTarget.m_ucNet, kNet);
    EXPECT_EQ(g_programTarget.m_ucNode, 7);
    EXPECT_FALSE(QFile::exists(CopyPath(7)));
    EXPECT_TRUE(QFile::exists(CopyPath(2)));
    EXPECT_TRUE(m_doc.GetDataToProgram());

    ASSERT_TRUE(GetCommForm()->Operations().OnProgram());
    // The whole map is compared, so node 2 must have no rows at all. The 264 rows are node 7's
    // complete image, and the update test uses the same number as its upper limit.
    EXPECT_EQ(QueuedByNode(), (std::map<int, int>{{kNet * 10 + 7, 264}}));
    ClearQueue();

    // Pressed twice before programming: the second finds data waiting and programs everything.
    Press(*form, 7, ID_NODE_REPROGRAM);
    Press(*form, 2, ID_NODE_REPROGRAM);
    // A count of 0 means no single target. Node 2's copy is removed all the same, so it is still
    // sent whole when everything is programmed.
    EXPECT_EQ(g_programTarget.m_nCount, 0);
    EXPECT_FALSE(QFile::exists(CopyPath(2)));
}

// Program followed by ClearQueue leaves the copies in step with the images, so the entry code
// added afterwards is the one difference left to queue.
TEST_F(NodeActionsTest, UpdateNodeQueuesThatNodesChangesOnly) {
    AddController(7, QStringLiteral("Gate"));
    AddController(2, QStringLiteral("Yard"));
    Program();
    ClearQueue();
    // A new entry code reaches every image.
    CSetEntryCodes& codes = g_setEntryCodes;
    codes.AddNew();
    codes.m_Code = QStringLiteral("4711");
    codes.m_dCode = 4711;
    codes.Update();
    CRPNetworkStatusForm* form = Form();
    Press(*form, 7, ID_NODE_UPDATE);
    const std::map<int, int> rows = QueuedByNode();
    // Node 2's image is affected by the new code too, yet it must get no rows: the command
    // rebuilds and queues the pressed node alone.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_GT(rows.at(kNet * 10 + 7), 0);
    EXPECT_LT(rows.at(kNet * 10 + 7), 264) << "the changed runs, not the whole image";
    EXPECT_EQ(m_boxes.Count(), 0);
}

// The command asks up to two questions: on line it first offers to disconnect, then it warns
// before clearing. Answering No to the first leaves both the connection and the queue as they
// were.
TEST_F(NodeActionsTest, ClearQueueOffersToDisconnectThenRemovesThatNodesRowsFilesAndCopy) {
    AddController(7, QStringLiteral("Gate"));
    AddController(2, QStringLiteral("Yard"));
    Program();
    const int yardRows = QueuedByNode()[kNet * 10 + 2];
    CRPNetworkStatusForm* form = Form();

    Engine().m_bConnected = true;
    m_boxes.Answer(IDNO);
    Press(*form, 7, ID_NODE_CLEAR_QUEUE);
    EXPECT_EQ(m_boxes.Texts(), QStringList({"You need to be offline to clear the queue for a node.\n\n"
                                            "Do you want to disconnect from the network?"}));
    EXPECT_TRUE(Engine().m_bConnected);
    EXPECT_GT(QueuedByNode()[kNet * 10 + 7], 0);

    m_boxes.Clear();
    // Answers are used in the order the boxes appear: Yes to disconnecting, then OK to the
    // warning.
    m_boxes.Answer(IDYES);
    m_boxes.Answer(IDOK);
    Press(*form, 7, ID_NODE_CLEAR_QUEUE);
    EXPECT_FALSE(Engine().m_bConnected);
    ASSERT_EQ(m_boxes.Count(), 2);
    EXPECT_EQ(m_boxes.Texts()[1],
              QStringLiteral("WARNING: Clearing the queue for this node may cause improper "
                             "operation.\n\nIT IS STONGLY RECOMMENDED THAT YOU REPROGRAM "
                             "ENTIRE NODE \nTO ENSURE THAT IT HAS THE LASTEST INFORMATION."));
    EXPECT_EQ(m_boxes.Boxes()[1].type, unsigned(MB_OKCANCEL | MB_ICONEXCLAMATION));
    const std::map<int, int> rows = QueuedByNode();
    EXPECT_EQ(rows.count(kNet * 10 + 7), 0u);
    EXPECT_EQ(rows.at(kNet * 10 + 2), yardRows);
    EXPECT_EQ(QueueFiles(), yardRows);
    EXPECT_FALSE(QFile::exists(CopyPath(7))) << "the next Program sends node 7 whole";
    EXPECT_TRUE(QFile::exists(CopyPath(2)));
    EXPECT_TRUE(m_doc.GetDataToProgram());

    m_boxes.Clear();
    m_boxes.Answer(IDOK);
    // SelectNode takes the button's id, 46000 plus ten times the network plus the node, so 46037
    // is node 7 of network C. The handler is called directly because the menu disables this item
    // when the node is off line with an empty queue.
    form->SelectNode(46037);
    form->OnClearNodeQueue();
    EXPECT_EQ(m_boxes.Texts(), QStringList({"There are no commands in the queue for this node."}));
}

TEST_F(NodeActionsTest, SetupShowsTheControllersSettingsEvenWithoutTheRight) {
    // Yard is added first so that Gate is not the first row; settings that opened on the first
    // controller would then fail the id check below.
    AddController(2, QStringLiteral("Yard"));
    const qint32 gate = AddController(7, QStringLiteral("Gate"));
    const struct { bool right; } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right);
        theApp.m_operator = COperator();
        if (!c.right) {
            WithoutConfigureRight();
            m_boxes.Answer(IDOK);
        }
        // Setup replaces the status form in the same pane, so the form has to be opened again on
        // each pass.
        Press(*Form(), 7, ID_NODE_SETUP);
        auto* settings = qobject_cast<CSingleTKSettingForm*>(GetPaneWnd(0, 1));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->m_nTarvikID, gate);
        ASSERT_NE(settings->m_pTabNames, nullptr) << "the pages are built";
        EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Quay - Local TK/II Settings"));
    }
}

namespace {

// What the viewer was started with.
struct Launches {
    // The two lists grow together, so the same index in both describes one launch.
    QStringList programs;
    QList<QStringList> arguments;
};

} // namespace

// The download runs from the simulated memory through the real dialog into a file, which is then
// handed to the viewer. The launcher is replaced by one that records its arguments and reports
// success, so no program is started.
TEST_F(NodeActionsTest, DownloadWritesTheNodesMemoryAndOpensItInTheViewer) {
    AddController(7, QStringLiteral("Gate"));
    ASSERT_TRUE(m_sim.AddNode(7, TK_SIZE_64K));
    {
        std::lock_guard<std::recursive_mutex> guard(m_sim.Mutex());
        QByteArray& memory = m_sim.Node(7)->Memory();
        // Fills the memory so that each 512-byte block differs. The term i * 13 alone would repeat
        // exactly, since 512 * 13 is 6656, a multiple of 256; adding i / 512 makes byte 0 hold 0
        // and byte 512 hold 1. A block written to the wrong place therefore shows up in the
        // comparison.
        for (int i = 0; i < memory.size(); ++i)
            memory[i] = char((i * 13 + i / 512) & 0xFF);
        // The pattern has just put 26 into byte 2, so the module size code is written back there.
        memory[2] = char(TK_SIZE_64K);
    }
    Launches launches;
    SetViewerLauncher([&](const QString& program, const QStringList& arguments) {
        launches.programs << program;
        launches.arguments << arguments;
        return true;
    });
    GoOnline();
    // Lets the dialog run its real exec, so Press returns only after the dialog has closed and the
    // file can be checked straight away.
    m_dialogs.Then([](QObject*, const std::function<int()>& exec) { return exec(); });
    Press(*Form(), 7, ID_NODE_DOWNLOAD);

    const QString file = m_doc.GetDownloadFileName(kNet, 7);
    EXPECT_TRUE(file.endsWith(QStringLiteral("/Tarviks/TKIIDownload37.cvm")));
    QFile downloaded(file);
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    {
        std::lock_guard<std::recursive_mutex> guard(m_sim.Mutex());
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both 64K arrays.
        EXPECT_TRUE(downloaded.readAll() == m_sim.Node(7)->Memory());
    }
    ASSERT_EQ(launches.programs.size(), 1);
    EXPECT_TRUE(QFileInfo(launches.programs[0]).isAbsolute());
    EXPECT_EQ(QFileInfo(launches.programs[0]).fileName(), QStringLiteral("lumetta"));
    EXPECT_EQ(launches.arguments[0], QStringList({QFileInfo(file).absoluteFilePath()}));
    EXPECT_FALSE(m_doc.m_nodeSettings.m_downloadFile.isOpen()) << "closed before the viewer starts";
    EXPECT_EQ(m_boxes.Count(), 0);
}

// The first question offers to overwrite, and after No a second one offers to view the old
// download. The first press answers No to both and starts nothing; the second answers Yes to
// viewing and must open the old file with its content unchanged.
TEST_F(NodeActionsTest, DownloadOverAnExistingFileAsksTwiceAndMayOpenTheOldOne) {
    AddController(7, QStringLiteral("Gate"));
    const QString file = m_doc.GetDownloadFileName(kNet, 7);
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    Launches launches;
    SetViewerLauncher([&](const QString& program, const QStringList& arguments) {
        launches.programs << program;
        launches.arguments << arguments;
        return true;
    });
    Engine().m_bConnected = true; // nothing is sent below
    CRPNetworkStatusForm* form = Form();
    m_boxes.Answer(IDNO);
    m_boxes.Answer(IDNO);
    Press(*form, 7, ID_NODE_DOWNLOAD);
    EXPECT_EQ(m_boxes.Texts(),
              QStringList({"There currently exists a downloaded memory image for this node.\nDo you want to "
                           "overwrite this image?",
                           "Do you want to view the last download from this node?"}));
    EXPECT_TRUE(launches.programs.isEmpty());

    m_boxes.Answer(IDNO);
    m_boxes.Answer(IDYES);
    Press(*form, 7, ID_NODE_DOWNLOAD);
    ASSERT_EQ(launches.arguments.size(), 1);
    EXPECT_EQ(launches.arguments[0], QStringList({QFileInfo(file).absoluteFilePath()}));
    EXPECT_FALSE(Engine().m_bCommandInFlight);
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    Engine().m_bConnected = false;
}

// The engine counts as connected, so the refusal comes from the network's own setting. Network 4
// is shown to the user as D, just as 3 is C.
TEST_F(NodeActionsTest, DownloadFromADisabledNetworkIsRefusedWithItsLetter) {
    ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == 4));
    AddControllerRow(
        g_setTarviks2,
        {.nodeId = g_setTKNetworks.m_NodeID, .net = 4, .node = 2, .fileName = ControllerFileName(4, 2)});
    g_pNet->AddNode(4, 2, false);
    Engine().m_bConnected = true;
    CRPNetworkStatusForm* form = Form();
    m_boxes.Answer(IDOK);
    // Button 46042 stands for network 4, node 2.
    form->SelectNode(46042);
    form->OnTkDownload();
    EXPECT_EQ(m_boxes.Texts(),
              QStringList({"Unable to download memory.\n\nNetwork D is currently disabled."}));
    Engine().m_bConnected = false;
}

TEST_F(NodeActionsTest, TestModeComparesTheDownloadWithTheImage) {
    AddController(7, QStringLiteral("Gate"));
    QFile imageFile(ImagePath(7));
    ASSERT_TRUE(imageFile.open(QIODevice::ReadOnly));
    QByteArray memory = imageFile.readAll();
    imageFile.close();
    // Flips bits in one byte, which changes it whatever it held. The offset 0x1234 is 4660 in
    // decimal, the position the message must report.
    memory[0x1234] = char(memory[0x1234] ^ 0x5A);
    ASSERT_TRUE(m_sim.AddNode(7, memory));
    SetViewerLauncher([](const QString&, const QStringList&) { return true; });
    GoOnline();
    // Turns the comparison on. TearDown does not reset this global, so it is switched off again
    // right after the download.
    g_bReportMemoryErrors = true;
    // Waiting data makes the image newer than what the node may hold, which is why the first
    // question appears before the download.
    m_doc.SetDataToProgram(true);
    m_boxes.Answer(IDYES);
    m_boxes.Answer(IDOK);
    m_dialogs.Then([](QObject*, const std::function<int()>& exec) { return exec(); });
    Press(*Form(), 7, ID_NODE_DOWNLOAD);
    g_bReportMemoryErrors = false;
    ASSERT_EQ(m_boxes.Count(), 2);
    EXPECT_EQ(m_boxes.Texts()[0], QStringLiteral("The file compare may not match because the Program Network "
                                                 "button is enabled.\n\nDo you want to continue?"));
    const QString file = m_doc.GetDownloadFileName(kNet, 7);
    EXPECT_EQ(m_boxes.Texts()[1],
              QStringLiteral("BAD COMPARE\n\nFiles\n\n%1\n\nand\n\n%2\n\nare not equal.\n\n"
                             "The first bad byte is at file location 4660 (decimal).")
                  .arg(file, ImagePath(7)));
    EXPECT_EQ(m_boxes.Boxes()[1].type, unsigned(MB_ICONEXCLAMATION));
}

TEST_F(NodeActionsTest, ACutDownloadLeavesTheLastWholeDownloadAsItWas) {
    AddController(7, QStringLiteral("Gate"));
    ASSERT_TRUE(m_sim.AddNode(7, TK_SIZE_128K));
    {
        std::lock_guard<std::recursive_mutex> guard(m_sim.Mutex());
        QByteArray& memory = m_sim.Node(7)->Memory();
        // Starts at 3 to leave the module size code in byte 2 alone. As in the 64K test, i / 512
        // keeps neighbouring blocks different.
        for (int i = 3; i < memory.size(); ++i)
            memory[i] = char((i * 11 + i / 512) & 0xFF);
    }
    const QString file = m_doc.GetDownloadFileName(kNet, 7);
    // 131072 bytes is a full 128K download. One repeated value cannot be mistaken for the
    // simulator's pattern, so even a partial overwrite would be noticed.
    const QByteArray whole(131072, char(0x5A));
    WriteWholeFile(file, whole);
    SetViewerLauncher([](const QString&, const QStringList&) { return true; });
    GoOnline();
    m_boxes.Answer(IDYES); // overwrite the existing download
    m_boxes.Answer(IDOK);
    QString status;
    m_dialogs.Then([&](QObject* dialog, const std::function<int()>& exec) {
        // The line goes quiet once 100 blocks are in.
        auto* progress = dialog->findChild<QProgressBar*>(QStringLiteral("id1471"));
        // The connection must be made before exec starts the download. Block 100 is well short of
        // the end, so the fault always strikes a download that is under way.
        QObject::connect(progress, &QProgressBar::valueChanged, progress, [this](int blocks) {
            if (blocks == 100)
                m_link->WithFaults([](SimFaults& faults) { faults.silent = true; });
        });
        const int result = exec();
        // The status label belongs to the dialog, so its text is copied before the script returns.
        status = dialog->findChild<QLabel*>(QStringLiteral("id1305"))->text();
        return result;
    });
    Press(*Form(), 7, ID_NODE_DOWNLOAD);

    EXPECT_EQ(m_boxes.Texts().last(), QStringLiteral("Error downloading the node."));
    EXPECT_EQ(status, QStringLiteral("Timeout."));
    EXPECT_TRUE(ReadWholeFile(file) == whole) << "the last whole download stays";
    // Hidden files are listed too, so a leftover partial file next to the real one would be found
    // under either kind of name.
    EXPECT_EQ(QDir(QFileInfo(file).path())
                  .entryList({QStringLiteral("*TKIIDownload*")}, QDir::Files | QDir::Hidden),
              QStringList({QFileInfo(file).fileName()}))
        << "no part of the cut one is left";
    // Type 3 frames are the reads: one for the module type and at least 100 for the blocks that
    // arrived before the silence.
    EXPECT_GE(Taken(3).size(), 101u);
    m_link->WithFaults([](SimFaults& faults) { faults.silent = false; });
}

TEST_F(NodeActionsTest, ANodeThatAnswersReadsShortEndsTheDownloadAfterAFewReads) {
    AddController(7, QStringLiteral("Gate"));
    ASSERT_TRUE(m_sim.AddNode(7, TK_SIZE_64K));
    // The cap makes each read reply too short for the block asked for, so retrying can never
    // complete it and the download has to give up by itself.
    m_sim.Node(7)->readReplyMax = 100;
    SetViewerLauncher([](const QString&, const QStringList&) { return true; });
    GoOnline();
    m_boxes.Answer(IDOK);
    QString status;
    m_dialogs.Then([&](QObject* dialog, const std::function<int()>& exec) {
        const int result = exec();
        status = dialog->findChild<QLabel*>(QStringLiteral("id1305"))->text();
        return result;
    });
    Press(*Form(), 7, ID_NODE_DOWNLOAD);

    EXPECT_EQ(m_boxes.Texts(), QStringList({"Error downloading the node."}));
    EXPECT_EQ(status, QStringLiteral("Incomplete reply."));
    // The module type, then the first block five times.
    size_t reads = 0;
    // Counts only reads addressed to node 7 of network C; the comparison adds 1 for a match and 0
    // otherwise.
    for (const TakenFrame& read : Taken(3))
        reads += read.address == (kNet << 4 | 7);
    EXPECT_EQ(reads, 1u + 5);
    const QString file = m_doc.GetDownloadFileName(kNet, 7);
    // There was no earlier download in this test, so neither a finished file nor a partial one may
    // be in the folder.
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QDir(QFileInfo(file).path())
                    .entryList({QStringLiteral("*TKIIDownload*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}
