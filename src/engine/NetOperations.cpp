// The network operations and the scheduled run's steps. Wherever a node's queued writes are
// dropped, its last-programmed copy goes too, so that the node is programmed whole next time.

#include "engine/NetOperations.h"

#include "application/AppFlags.h"
#include "application/CVDoc.h"
#include "application/DocumentHost.h"
#include "application/ProgrammingData.h"
#include "communication/Frame.h"
#include "communication/NetStates.h"
#include "communication/UserMessages.h"
#include "engine/Net.h"
#include "platform/MessageBox.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScopeGuard>

namespace {
// A run that only makes a backup does not count as unattended here; OnStartBackup tests
// g_bAutoBackup itself.
bool Unattended() {
    return g_bAutoUpdate || g_bAutoTimeSet;
}

// A wait cursor while an operation holds the user-interface thread.
class CWaitCursor {
public:
    // Override cursors form a stack, so nested operations are fine as long as each push has its
    // pop in the destructor. The cast yields null without an application object or with a console
    // one, and then the cursor is left alone on both sides.
    CWaitCursor() {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CWaitCursor() {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
};

void ResetConnectionCounts() {
    for (int net = 0; net < MAX_NETWORKS; ++net)
        g_ucReconnectCount[net] = g_ucGiveUpCount[net] = 0;
}
} // namespace

// Node 0 stands for every node of the network. Only nodes that exist are collected, and when there
// are none the function returns before it touches the data-to-program flag, so an empty network
// does not ask for a Program.
void ForgetNetProgramming(uint8_t net, uint8_t node) {
    CCVDoc* doc = GetOpenDoc();
    if (!doc || !g_pNet || net < 1 || net > 8)
        return;
    std::vector<uint8_t> addresses;
    for (uint8_t n = 1; n <= MAX_NODES; ++n)
        if ((node == 0 || n == node) && g_pNet->NodeExists(net, n))
            addresses.push_back(MakeNodeAddress(net, n));
    if (addresses.empty())
        return;
    CNetCommandQueue queue = DocumentQueue(*doc);
    ForgetLastProgrammed(DocumentProgrammingServices(*doc, queue), addresses);
    doc->SetDataToProgram(true);
    // Nobody watches a scheduled run: it owes these nodes their whole image before it may pass.
    if (Unattended())
        for (uint8_t address : addresses)
            RunLedger().ImageOwed(net, uint8_t(address & 0x0F));
}

CNetOperations::CNetOperations(CCommEngine& engine, QObject* parent)
    : QObject(parent), m_engine(engine), m_pEngineAlive(&engine) {
    m_engine.SetStartHandler(this);
    connect(&m_engine, &CCommEngine::WentOffLine, this, &CNetOperations::OnEngineOffLine);
}

// The engine may be destroyed first. The QPointer is null by then, which keeps the destructor from
// calling through the dangling m_engine reference; otherwise the engine must drop its pointer to
// this handler.
CNetOperations::~CNetOperations() {
    if (m_pEngineAlive)
        m_engine.SetStartHandler(nullptr);
}

// Falls back to a shared object with the default behaviour, so callers need no null check and the
// operations also run without windows.
INetOperationsUi& CNetOperations::Ui() {
    static INetOperationsUi none;
    return m_pUi ? *m_pUi : none;
}

LRESULT CNetOperations::OnMessage(unsigned int message, WPARAM, LPARAM) {
    // Counts the handlers on the stack, and Leave takes the count back on every return path. While
    // it is above zero OnEngineOffLine ignores a lost line, because the running handler decides
    // about its own stage.
    ++m_nInStep;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{m_nInStep};
    switch (message) {
    case WM_START_PROG_NETWORK:
        return OnStartProgNetwork();
    case WM_START_ONOFF_LINE:
        return OnStartOnoffLine();
    case WM_START_GET_EVENT_LOG:
        return OnStartGetEventLog();
    case WM_SET_NET_TIME:
        return OnSetNetTime();
    case WM_START_BACKUP:
        return OnStartBackup();
    default:
        return 0;
    }
}

// A missing network model or queue counts as empty. With a person present the commands of all
// networks count; in a scheduled run, if only network 2 holds commands and it has failed, the
// answer is false and the later steps may go on.
bool CNetOperations::QueueHasCommands() const {
    if (!g_pNet || !g_pNet->m_fnQueue)
        return false;
    auto queue = g_pNet->m_fnQueue();
    if (!queue)
        return false;
    // A scheduled run keeps the queue of a network it could not reach; that queue waits for the next
    // run and holds up nothing else.
    if (Unattended()) {
        for (uint8_t net = 1; net <= 8; ++net)
            if (!RunLedger().HasFailed(net) && queue->CountNetCommands(net) > 0)
                return true;
        return false;
    }
    return queue->GetNetCommandCount() > 0;
}

void CNetOperations::OffLine() {
    if (m_engine.m_bConnected)
        m_engine.DisconnectFromNet();
}

// Unlike OffLine, this disconnects even when m_bConnected is false, since a failed attempt may not
// have got as far as setting it. The failure check comes after the disconnect.
void CNetOperations::ConnectFailed() {
    m_engine.DisconnectFromNet();
    m_engine.ConnectionFailureCheck();
}

// --- Giving up a network ---

void CNetOperations::GiveUp(uint8_t net, bool globalDataChanged, bool onlyWithProgrammingData) {
    if (net < 1 || net > 8)
        return;
    // Node numbers count from 1 and the state arrays from 0, hence the minus one. The unsigned
    // counter ends the loop at 0 and never has to go below it.
    for (uint8_t node = 8; node >= 1; --node) {
        if (g_pNet->NodeExists(net, node)) {
            g_pNet->GetNode(net, node)->SetState(NODE_STATE_NOT_RESPONDING);
            g_ucNodeState[net - 1][node - 1] = NODE_STATE_NOT_RESPONDING;
            if (globalDataChanged)
                g_bGlobalDataChanged[net - 1][node - 1] = 1;
        }
    }
    // The queue is dropped only if node 1 exists and, when onlyWithProgrammingData is set, only if
    // that node has programming data. Otherwise the nodes are marked as not responding but their
    // commands and last-programmed copies stay.
    if (g_pNet->NodeExists(net, 1) && (!onlyWithProgrammingData || g_pNet->CheckForProgrammingData(net, 1))) {
        // Must accompany the deletion below: with the copies kept, the next Program would compare
        // against data whose writes were never sent and could leave them out.
        ForgetNetProgramming(net);
        if (auto queue = g_pNet->m_fnQueue ? g_pNet->m_fnQueue() : std::nullopt)
            for (uint8_t node = 1; node <= MAX_NODES; ++node)
                queue->DeleteNodeCommands(net, node);
        m_engine.UpdateQueueCount();
    }
    DocumentHost().ShowNetworkStatus();
}

// Prefers a network with queued commands and asks for one with other work only if there is none.
// On false the selection is unchanged, so the caller must not go on to connect.
bool CNetOperations::SelectNextNet(uint8_t current, uint8_t& next) {
    if (!m_engine.GetNextNetWithCmds(current, next) && !g_pNet->FindNetWithWork(next))
        return false;
    m_engine.SelectNet(next);
    m_engine.FillNetCombo();
    return true;
}

bool CNetOperations::ConnectCurrentOrNext() {
    const uint8_t current = g_pNet->GetCurrentNet();
    // A network in state 2 is given up and replaced by the next one before any connection is
    // tried. If no other network can be selected the answer is false without a call to
    // ConnectFailed, as no attempt was made.
    if (current >= 1 && current <= 8 && g_ucNetState[current - 1] == 2) {
        GiveUp(current, false, false);
        uint8_t next = 0;
        if (!SelectNextNet(current, next))
            return false;
    }
    if (m_engine.ConnectToNet())
        return true;
    ConnectFailed();
    return false;
}

// --- On and off line ---

void CNetOperations::OnOnOffLine() {
    CWaitCursor wait;
    // The command is a toggle: on line it only disconnects. A caller that wants a connection must
    // therefore be off line first, as the scheduled steps see to with OffLine or
    // DisconnectFromNet.
    if (m_engine.m_bConnected) {
        m_engine.DisconnectFromNet();
        return;
    }
    ResetConnectionCounts();
    if (m_engine.NetCount() < 2) {
        for (int net = 0; net < MAX_NETWORKS; ++net) {
            g_ucNetState[net] = 0;
            for (int node = 0; node < MAX_NODES; ++node) {
                g_bGlobalDataChanged[net][node] = 0;
                // Nodes already marked as not responding keep that mark across a reconnect;
                // OnSelChangeNet, in contrast, sets every node back to alive.
                if (g_ucNodeState[net][node] != NODE_STATE_NOT_RESPONDING)
                    g_ucNodeState[net][node] = NODE_STATE_ALIVE;
            }
        }
        if (m_engine.ConnectToNet())
            m_engine.SendNextCommand();
        else
            ConnectFailed();
        return;
    }
    bool allGivenUp = true;
    for (const CNetEntry& entry : m_engine.Nets())
        allGivenUp = allGivenUp && g_ucNetState[entry.net - 1] == 2;
    // With every network in state 2 the connection is tried directly. The loop further down would
    // instead give up the current network and drop its queue before trying anything.
    if (allGivenUp) {
        if (m_engine.ConnectToNet())
            m_engine.SendNextCommand();
        else
            ConnectFailed();
        return;
    }
    const uint8_t selected = m_engine.GetSelectedNet();
    for (int& connectable : g_bNetConnectable)
        connectable = 1;
    // The selected network was given up earlier, so its nodes are flagged for global data and its
    // queue goes only if node 1 has programming data. Without another network holding commands the
    // operation ends here and StateChanged tells the views.
    if (selected >= 1 && selected <= 8 && g_ucNetState[selected - 1] == 2) {
        GiveUp(selected, true, true);
        uint8_t next = 0;
        if (!m_engine.GetNextNetWithCmds(selected, next)) {
            m_engine.m_bConnected = false;
            emit m_engine.StateChanged();
            return;
        }
        m_engine.SelectNet(next);
        m_engine.FillNetCombo();
    }
    // Each failed round looks for the next network with commands. If that is the same network it
    // is tried again; if its state has become 2 by then, ConnectCurrentOrNext gives it up.
    for (;;) {
        if (ConnectCurrentOrNext()) {
            m_engine.SendNextCommand();
            return;
        }
        if (m_engine.NetCount() < 2)
            return;
        // The flag is consumed here, so that giving up this connection does not also stop the next
        // one.
        if (m_engine.m_bConnectGivenUp) {
            m_engine.m_bConnectGivenUp = false;
            return;
        }
        const uint8_t current = g_pNet->GetCurrentNet();
        uint8_t next = 0;
        if (!m_engine.GetNextNetWithCmds(current, next))
            return;
        if (next != current) {
            m_engine.SelectNet(next);
            m_engine.FillNetCombo();
            // For example, network 3 fails with state 2 and network 5 has commands: 5 is selected,
            // 3 is given up and the operation ends, leaving 5 ready for the next connect.
            if (current >= 1 && current <= 8 && g_ucNetState[current - 1] == 2) {
                GiveUp(current, false, false);
                return;
            }
        }
    }
}

void CNetOperations::OnSelChangeNet(int index) {
    m_engine.SetSelectedIndex(index);
    ResetConnectionCounts();
    m_engine.DisconnectFromNet();
    if (m_engine.NetCount() < 2) {
        for (int net = 0; net < MAX_NETWORKS; ++net) {
            g_ucNetState[net] = 0;
            for (int node = 0; node < MAX_NODES; ++node) {
                g_bReprogramForced[net][node] = 0;
                g_bGlobalDataChanged[net][node] = 0;
                g_ucNodeState[net][node] = NODE_STATE_ALIVE;
            }
        }
    }
    for (;;) {
        if (m_engine.ConnectToNet()) {
            m_engine.SendNextCommand();
            Ui().NetChanged(m_engine.GetSelectedNet());
            return;
        }
        m_engine.DisconnectFromNet();
        const uint8_t current = g_pNet->GetCurrentNet();
        // Read before the failure check, so the decision rests on the count as it stood when the
        // attempt failed. At 2 or more the check still runs, but no further network is tried.
        const bool shown = current >= 1 && current <= 8 && g_ucGiveUpCount[current - 1] >= 2;
        m_engine.ConnectionFailureCheck();
        if (shown)
            return;
        uint8_t next = 0;
        if (!m_engine.GetNextNetWithCmds(current, next))
            return;
        auto queue = g_pNet->m_fnQueue ? g_pNet->m_fnQueue() : std::nullopt;
        // True when the next network owns the whole queue, say 12 of 12 commands. It is then
        // selected again even if it is the current one.
        const bool holdsAll = queue && queue->CountNetCommands(next) == queue->GetNetCommandCount();
        if (holdsAll || next != current) {
            m_engine.SelectNet(next);
            m_engine.FillNetCombo();
            if (current >= 1 && current <= 8 && g_ucNetState[current - 1] == 2) {
                GiveUp(current, false, false);
                return;
            }
        }
    }
}

// --- Program ---

bool CNetOperations::OnProgram() {
    CWaitCursor wait;
    CCVDoc* doc = GetOpenDoc();
    if (!doc || !doc->GetDataToProgram())
        return false;
    // New data is not mixed into a queue still being sent. The request is remembered in
    // g_bProgramAfterQueue and the document keeps its data-to-program flag, so nothing is lost by
    // returning false.
    if (QueueHasCommands()) {
        if (!Unattended())
            AfxMessageBox(QStringLiteral("Your data will be added to the network queue after the current "
                                         "commands are sent to the network."));
        g_bProgramAfterQueue = 1;
        return false;
    }
    m_engine.SetErrorText(QString(26, QLatin1Char(' ')));
    g_nNakCount = 0;
    m_engine.ShowNakCount(0);
    for (int& connectable : g_bNetConnectable)
        connectable = 1;
    // Each stage shows its text while it runs; none stays once programming has ended.
    const auto stage = [this](const QString& text) {
        emit m_engine.StatusBarText(text);
        m_engine.SetStatusText(text);
    };
    // Created before the first stage text, so the status bar is cleared on every return from here
    // on, a failed rebuild included.
    const auto ended = qScopeGuard([this] { emit m_engine.StatusBarText(QString()); });
    stage(QStringLiteral("Preparing to program network"));
    Ui().PrepareProgramming();

    CNetCommandQueue queue = DocumentQueue(*doc);
    CProgrammingServices services = DocumentProgrammingServices(*doc, queue);
    services.isNetInList = [this](uint8_t net) { return m_engine.IsNetInList(net); };
    services.updateQueueCount = [this] { m_engine.UpdateQueueCount(); };
    // The rebuilt images go to the queueing in memory: no image is read again.
    const bool queued = ProgramControllers(services, 0, [&stage](EProgramStage step) {
        if (step == EProgramStage::Rebuilding) {
            stage(QStringLiteral("Updating TK/II memory images..."));
            g_bBuildingImages = 1;
        } else {
            g_bBuildingImages = 0;
            stage(QStringLiteral("Generates data to be sent to the network"));
        }
    });
    // Cleared again because a rebuild that fails may never report the later stage that resets the
    // flag.
    g_bBuildingImages = 0;
    m_engine.UpdateQueueCount();
    // A failed rebuild keeps the flag and queues nothing; a scheduled run could not build what it
    // was to send (or queue it), so every network it serves fails.
    if (!queued) {
        if (Unattended())
            for (uint8_t net = 1; net <= 8; ++net)
                if (m_engine.IsNetInList(net))
                    RunLedger().RebuildFailed(net);
        return false;
    }
    stage(QStringLiteral("Network data generated"));
    doc->SetDataToProgram(false);
    // A node owed its image now has it queued (its last-programmed copy was forgotten); its
    // acknowledged unlock will settle the debt.
    if (Unattended())
        for (uint8_t net = 1; net <= 8; ++net)
            for (uint8_t node = 1; node <= MAX_NODES; ++node)
                if (RunLedger().Debt(net, node) == ImageDebt::Owed && m_engine.HasQueuedCommand(net, node))
                    RunLedger().ImageQueued(net, node);
    return true;
}

// --- Event logs and time ---

void CNetOperations::OnEventlog() {
    if (QueueHasCommands()) {
        AfxMessageBox(QStringLiteral(
            "Please program all data in the command queue to the network before downloading the Event Log."));
        return;
    }
    const uint8_t net = m_engine.GetSelectedNet();
    if (net < 1 || net > 8)
        return;
    bool bad = false;
    // One node that does not respond is enough to refuse the whole network.
    for (int node = 0; node < MAX_NODES; ++node)
        bad = bad || g_ucNodeState[net - 1][node] == NODE_STATE_NOT_RESPONDING;
    if (bad) {
        if (g_bAutoUpdate) {
            // The logs of the network are not collected; the controllers that do not answer are named.
            CRunLedger& ledger = RunLedger();
            for (uint8_t node = 1; node <= MAX_NODES; ++node)
                if (g_pNet->NodeExists(net, node) &&
                    g_ucNodeState[net - 1][node - 1] == NODE_STATE_NOT_RESPONDING)
                    ledger.LogNotRead(net, node);
            // Marking the network done keeps CollectFromEveryNet from choosing it again.
            ledger.SetNetDone(net, true);
            ledger.EndStepIfAllDone(RunStep::EventLog);
        } else {
            AfxMessageBox(QStringLiteral("You cannot download an Event Log when a bad node is present."),
                          MB_ICONINFORMATION);
        }
        return;
    }
    // The poll lives on this stack frame, so the interface must not return before the run has
    // ended; the default does this with RunAlone's event loop.
    CEventLogPoll poll(m_engine);
    Ui().RunPollEventLogs(poll);
}

void CNetOperations::RunSetNetTime() {
    CSetNetTimeRun run(m_engine);
    Ui().RunSetNetTime(run);
}

void INetOperationsUi::RunPollEventLogs(CEventLogPoll& poll) {
    RunAlone(poll);
}

void INetOperationsUi::RunSetNetTime(CSetNetTimeRun& run) {
    RunAlone(run);
}

// --- A scheduled run's steps ---

LRESULT CNetOperations::OnStartProgNetwork() {
    const bool scheduled = Unattended();
    if (scheduled) {
        // Cleared before the disconnect, so that the line dropped here is not taken for a loss in
        // the on-line step.
        m_bOnlineBegun = false;
        OffLine();
    }
    // The result is not needed: false may also mean that older commands are still queued, and the
    // loop below looks at the queue itself.
    OnProgram();
    if (scheduled) {
        // Whatever waits in the queue now, made by this pass or left by an earlier run, must be
        // acknowledged before its controller's network can pass.
        for (uint8_t net = 1; net <= 8; ++net)
            for (uint8_t node = 1; node <= MAX_NODES; ++node)
                if (m_engine.IsNetInList(net) && g_pNet && g_pNet->NodeExists(net, node) &&
                    m_engine.HasQueuedCommand(net, node))
                    RunLedger().WritesQueued(net, node);
        RunLedger().SetStage(RunStep::Program, StepState::Done);
        RunLedger().SetStage(RunStep::Online, StepState::NotStarted);
    }
    return 1;
}

LRESULT CNetOperations::OnStartOnoffLine() {
    m_bOnlineBegun = true;
    OffLine();
    if (!QueueHasCommands()) {
        RunLedger().SetStage(RunStep::Online, StepState::Done);
        return 1;
    }
    if (m_engine.NetCount() >= 2)
        m_engine.SetSelectedIndex(0);
    OnOnOffLine();
    auto queue = g_pNet->m_fnQueue ? g_pNet->m_fnQueue() : std::nullopt;
    const bool net1Queued = queue && queue->CountNetCommands(1) > 0;
    // Ends the stage when no line came up, or when a single-network installation has nothing
    // queued for network 1. Otherwise the stage stays open while commands are sent, and
    // OnEngineOffLine closes it.
    if (!m_engine.m_bConnected || (m_engine.NetCount() <= 1 && !net1Queued))
        RunLedger().SetStage(RunStep::Online, StepState::Done);
    return 1;
}

void CNetOperations::OnEngineOffLine() {
    CRunLedger& ledger = RunLedger();
    if (!Unattended() || ledger.Stage(RunStep::Online) != StepState::Started || !m_bOnlineBegun ||
        m_nInStep > 0 || !g_pNet)
        return;
    auto queue = g_pNet->m_fnQueue ? g_pNet->m_fnQueue() : std::nullopt;
    const uint8_t net = g_pNet->GetCurrentNet();
    // Suppose network 2 drops with 3 commands left: it is recorded as not reached, and if network
    // 4 has commands and has not failed, it is connected next while the stage stays open. With an
    // empty queue network 2 does not fail.
    if (net >= 1 && net <= 8 && queue && queue->CountNetCommands(net) > 0)
        ledger.NotReached(net);
    // A network that fails to connect comes back here and the step moves on again.
    const uint8_t next = net >= 1 && net <= 8 ? m_engine.NextUnfailedNetWithCommands(net) : 0;
    if (next != 0 && m_engine.SelectNet(next)) {
        if (m_engine.ConnectToNet())
            m_engine.SendNextCommand();
        return;
    }
    ledger.SetStage(RunStep::Online, StepState::Done);
}

LRESULT CNetOperations::CollectFromEveryNet(bool eventLogs) {
    // Returns before any network or stage is touched, so the step is not recorded as done while
    // commands wait.
    if (QueueHasCommands())
        return 1;
    CRunLedger& ledger = RunLedger();
    const RunStep step = eventLogs ? RunStep::EventLog : RunStep::SetTime;
    OffLine();
    if (m_engine.NetCount() >= 2 && m_engine.SelectedIndex() != 0) {
        m_engine.SetSelectedIndex(0);
        m_engine.FillNetCombo();
    }
    // A network that already failed in this run is not logged into again.
    for (uint8_t net = 1; net <= 8; ++net)
        ledger.SetNetDone(net, !(g_pNet->IsNetActive(net) && !ledger.HasFailed(net)));
    auto collect = [&] {
        OnOnOffLine();
        if (m_engine.m_bConnected) {
            if (eventLogs)
                OnEventlog();
            else
                RunSetNetTime();
        }
        // Needed even when nothing connected: the next collect starts with the toggle, which would
        // hang up instead of connecting if the line were still open.
        m_engine.DisconnectFromNet();
    };
    const uint8_t first = m_engine.GetSelectedNet();
    if (first < 1 || first > 8 || !ledger.IsNetDone(first))
        collect();
    if (m_engine.NetCount() == 1) {
        ledger.SetStage(step, StepState::Done);
        return 1;
    }
    for (;;) {
        uint8_t net = 0;
        // Picks the lowest network not yet done. With 1 done and 2 and 5 open, the rounds take 2,
        // then 5, then find none and the stage is closed.
        for (uint8_t n = 1; n <= 8 && net == 0; ++n)
            if (!ledger.IsNetDone(n) && m_engine.IsNetInList(n))
                net = n;
        if (net == 0 || net == 1)
            break;
        // A network that this pass cannot finish is not tried again.
        const uint8_t before = net;
        m_engine.SelectNet(net);
        collect();
        ledger.SetNetDone(before, true);
    }
    ledger.SetStage(step, StepState::Done);
    return 1;
}

LRESULT CNetOperations::OnStartGetEventLog() {
    return CollectFromEveryNet(true);
}

LRESULT CNetOperations::OnSetNetTime() {
    return CollectFromEveryNet(false);
}

LRESULT CNetOperations::OnStartBackup() {
    // A backup asked for outside a scheduled run leaves the line and the run ledger as they are.
    if (g_bAutoBackup)
        OffLine();
    Ui().RunBackup();
    if (g_bAutoBackup)
        RunLedger().SetStage(RunStep::Backup, StepState::Done);
    return 1;
}
