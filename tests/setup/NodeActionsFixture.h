// The network status form over an installation with network C, and the simulator on a
// pseudo-terminal whose received frames are recorded, for the tests of the node actions.
#pragma once

// The network status form in a real main window over an installation with network C, its node
// actions scripted through the form's menu hook, and the simulator for network C on a
// pseudo-terminal whose received frames are recorded.

#include "InstallationBuilder.h"
#include "SimLink.h"
#include "SimNetwork.h"
#include "application/ProgramHelpers.h"
#include "application/ProgrammingData.h"
#include "communication/Communication.h"
#include "communication/Frame.h"
#include "database/Criteria.h"
#include "database/GlobalRecordsets.h"
#include "database/SetTKNetworks.h"
#include "database/SetTarviks2.h"
#include "document/DocumentFixture.h"
#include "engine/CommEngine.h"
#include "engine/Net.h"
#include "engine/NetConnector.h"
#include "memory_image/TKPageFile.h"
#include "platform/Clock.h"
#include "setup/RPNetworkStatusForm.h"
#include "setup/SetupClasses.h"
#include "setup/ViewerLauncher.h"
#include "support/ScriptedDialogs.h"
#include "support/SetupScope.h"
#include "views/CommControlForm.h"
#include "views/FrameCommands.h"
#include "views/FrameHelpers.h"
#include "views/MainFrame.h"
#include "views/ViewClasses.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMutex>
#include <QTest>
#include <map>
#include <memory>

// A frame the simulator took: address, type and data.
struct TakenFrame {
    uint8_t address;
    uint8_t type;
    QByteArray data;
};

class NodeActionsTest : public DocumentTest {
protected:
    CScopedProgramSetup m_programSetup{CScopedProgramSetup::KeepDocumentHost};
    static constexpr uint8_t kNet = 3; // network C

    void SetUp() override {
        DocumentTest::SetUp();
        CClock::SetTimerScale(0.05);
        g_ucLastSentType.store(SentType{0, 0, 0, 0});
        ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Quay"))));
        ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == kNet));
        g_setTKNetworks.Edit();
        g_setTKNetworks.m_Active = true;
        g_setTKNetworks.m_ConnectUsing = 1;
        g_setTKNetworks.m_Password = m_strPassword;
        g_setTKNetworks.Update();
        m_frame = new CMainFrame(&m_doc);
        GetCommForm()->FillNetCombo();
        Engine().SetConnector(&m_connector);
    }
    void TearDown() override {
        Engine().DisconnectFromNet();
        delete m_frame;
        if (m_link)
            m_link->Stop();
        g_pNet->DeleteAllNodes();
        theApp.m_operator = COperator();
        theApp.m_acbProgramSetting = CProgramSetting();
        CClock::SetTimerScale(1.0);
        ResetProgramTarget();
        SetViewerLauncher({});
        DocumentTest::TearDown();
    }

    CCommEngine& Engine() { return GetCommForm()->Engine(); }

    // The form as View > Network shows it.
    CRPNetworkStatusForm* Form() {
        m_frame->OnCommand(ID_VIEW_NETWORK);
        auto* form = qobject_cast<CRPNetworkStatusForm*>(GetPaneWnd(0, 1));
        EXPECT_NE(form, nullptr);
        return form;
    }

    // A controller of network C with a fresh image, in the send model; answers its row id.
    qint32 AddController(uint8_t node, const QString& name, const QString& fileName = QString()) {
        EXPECT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == kNet));
        CSetTarviks2& c = g_setTarviks2;
        const CControllerRow row{.nodeId = g_setTKNetworks.m_NodeID,
                                 .net = kNet,
                                 .node = node,
                                 .name = name,
                                 .fileName = fileName};
        const qint32 id =
            qint32(fileName.isEmpty() ? ::AddController(m_doc, c, row) : AddControllerRow(c, row));
        EXPECT_NE(id, 0);
        c.Requery();
        g_pNet->AddNode(kNet, node, false);
        return id;
    }
    QString ImagePath(uint8_t node) const {
        return m_doc.BuildPath(PATH_TARVIKS, QString::asprintf("Tarvik%d%d.dat", kNet, node));
    }
    QString CopyPath(uint8_t node) const {
        return m_doc.BuildPath(PATH_LAST_PROGRAMMED, QString::asprintf("Tarvik%d%d.dat", kNet, node));
    }

    // Program's off-line half: every controller rebuilt and queued.
    void Program() {
        CNetCommandQueue queue = DocumentQueue(m_doc);
        const CProgrammingServices services = DocumentProgrammingServices(m_doc, queue);
        m_doc.SetDataToProgram(true);
        ASSERT_TRUE(ProgramControllers(services, 0));
    }
    // As if everything queued had been sent.
    void ClearQueue() { ASSERT_TRUE(DocumentQueue(m_doc).ClearNetCommands()); }

    // Queued rows by node of network C.
    std::map<int, int> QueuedByNode() {
        std::map<int, int> rows;
        CSetNetCommands& set = m_doc.m_setNetCommands;
        set.m_strFilter = CCriteria();
        set.Requery();
        for (; !set.IsEOF(); set.MoveNext())
            ++rows[set.m_Net * 10 + set.m_Node];
        return rows;
    }
    int QueueFiles() const {
        return int(QDir(m_doc.BuildPath(PATH_NET_COMMANDS, QString())).entryList(QDir::Files).size());
    }

    // Opens the node's menu and picks the command (0: none); the enabled commands, the menu's name.
    struct MenuSeen {
        QString name;
        QList<int> enabled;
    };
    MenuSeen Press(CRPNetworkStatusForm& form, uint8_t node, int pick = 0) {
        MenuSeen seen;
        form.m_fnTrackMenu = [&](QMenu& menu, const QPoint&) {
            seen.name = menu.objectName();
            std::function<void(QMenu&)> walk = [&](QMenu& m) {
                for (QAction* action : m.actions()) {
                    if (action->menu())
                        walk(*action->menu());
                    else if (action->isEnabled())
                        seen.enabled << action->data().toInt();
                }
            };
            walk(menu);
            return pick;
        };
        form.OnNodeButton(46000 + 10 * kNet + node);
        form.m_fnTrackMenu = nullptr;
        return seen;
    }

    // The simulator's network C, on line through COM1.
    void StartSimulator() {
        // The master takes the log-in.
        if (!m_sim.Node(1))
            m_sim.AddNode(1, TK_SIZE_128K);
        m_link = std::make_unique<CSimLink>(m_sim);
        m_link->SetTranscript([this](const QString& line) {
            if (!line.startsWith(QStringLiteral("<- ")))
                return;
            const QByteArray frame =
                QByteArray::fromHex(line.mid(3).section(QStringLiteral("  ("), 0, 0).toLatin1());
            QMutexLocker guard(&m_lock);
            if (frame.size() >= 8)
                m_taken.push_back({uint8_t(frame[4]), uint8_t(frame[5]), frame.mid(6, frame.size() - 8)});
        });
        ASSERT_TRUE(m_link->OpenPty());
        m_link->Start();
        SetComPortDevice(1, m_link->SlavePath());
    }
    void GoOnline() {
        if (!m_link)
            StartSimulator();
        ASSERT_TRUE(Engine().ConnectToNet());
        ASSERT_TRUE(Engine().m_bConnected);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 20000));
    }
    bool Idle() { return !Engine().m_bCommandInFlight; }
    std::vector<TakenFrame> Taken(int type) {
        QMutexLocker guard(&m_lock);
        std::vector<TakenFrame> out;
        for (const TakenFrame& t : m_taken)
            if (t.type == type)
                out.push_back(t);
        return out;
    }

    QString m_strPassword = QStringLiteral("4321ab");
    CSimNetwork m_sim{kNet, m_strPassword};
    std::unique_ptr<CSimLink> m_link;
    CNetConnector m_connector;
    CMainFrame* m_frame = nullptr;
    ScriptedMessageBox m_boxes;
    ScriptedDialogs m_dialogs;
    QMutex m_lock;
    std::vector<TakenFrame> m_taken;
};
