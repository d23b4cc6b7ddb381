// What every frame a controller sends means: the reply that ends the command in flight, the
// refusals, status replies with their node bookkeeping, and live events for the right-hand pane.
// A frame is read only as far as its length reaches; which command a reply ends is the matcher's
// (ReplyMatcher.h).

#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "communication/Frame.h"
#include "communication/NetStates.h"
#include "communication/UserMessages.h"
#include "database/ControllerEvent.h"
#include "database/GlobalRecordsets.h"
#include "engine/CommEngine.h"
#include "engine/Net.h"
#include "memory_image/BlockChain.h"
#include "memory_image/NodeAddress.h"
#include "memory_image/TKMemory.h"
#include "platform/MessageBox.h"

#include <QFile>

int g_bDisconnectWhenQueueEmpty = 0;

namespace {

// The shortest frame (address to CRC) each kind of reply can be read from.
constexpr int STATUS_REPLY_LEN = 22; // bytes 0-19 and the CRC
constexpr int EVENT_REPLY_LEN = 5;   // bytes 0-2 and the CRC; each kind checks its own length
constexpr int REFUSAL_LEN = 5;       // bytes 0-2 and the CRC
constexpr int LOG_REPLY_LEN = 5;     // bytes 0-2 (the record count) and the CRC, then the records

// An event-log reply that holds every record its count claims.
bool WholeLogReply(int len, const uint8_t* frame) {
    return len >= LOG_REPLY_LEN && len >= LOG_REPLY_LEN + LOG_RECORD_SIZE * frame[2];
}

// Indexes of the per-node tables; false outside networks and nodes 1-8.
bool NodeIndex(uint8_t address, int& net, int& node) {
    uint8_t n = 0, o = 0;
    SplitNodeAddress(address, n, o);
    net = n - 1;
    node = o - 1;
    return net >= 0 && net < MAX_NETWORKS && node >= 0 && node < MAX_NODES;
}

// The retries a command of its kind is made with.
int CreatedRetries(const CCommCommand& command) {
    if (command.ucCmd == WRITE_MEMORY_COMMAND)
        return CCommCommand(WRITE_MEMORY_COMMAND, command.ucDestAddress, {0}).cRetries;
    uint8_t net = 0, node = 0;
    SplitNodeAddress(command.ucDestAddress, net, node);
    return CCommCommand(command.ucCmd, net, node, 0, 0, 0, 0, 0, 0, 0).cRetries;
}

CCommCommand CommandInFlight(uint64_t& serial) {
    std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
    serial = g_nLastCmdSerial;
    return g_lastCmdSent;
}

QString NodeText(const char* format, uint8_t address) {
    uint8_t net = 0, node = 0;
    SplitNodeAddress(address, net, node);
    return QString::asprintf(format, char('A' + net - 1), int(node));
}

} // namespace

void CCommEngine::OnReceivedPacket(int len, const uint8_t* frame) {
    if (!frame || len < FRAME_MIN_LEN)
        return;
    const uint8_t address = frame[0];
    const uint8_t type = frame[1];
    ShowReceiveLamp();
    if (type == RESP_ACK)
        SetErrorText(QString(20, QLatin1Char(' ')));
    uint64_t serial = 0;
    const CCommCommand command = CommandInFlight(serial);
    using EMatch = CReplyMatcher::EMatch;
    switch (m_matcher.Match(address, type,
                            {m_bCommandInFlight, serial, command.ucDestAddress, command.nExpectedReply})) {
    case EMatch::Owed:
        if (!m_matcher.OwesReplies())
            EndLateReplies();
        break;
    case EMatch::Event:
        if (len >= EVENT_REPLY_LEN)
            OnEventReport(len, frame);
        break;
    case EMatch::Refusal:
        if (len >= REFUSAL_LEN)
            OnRefusal(frame, command);
        break;
    case EMatch::Answer:
        if (type == RESP_STATUS && len >= STATUS_REPLY_LEN) {
            OnStatusReply(len, frame, command);
        } else if (type == RESP_MEMORY) {
            SetStatusText(command.strDone);
            if (command.pWnd)
                SendMessage(command.pWnd, WM_RECEIVED_MEMORY, WPARAM(len), LPARAM(frame));
            DeleteSendCommand();
        } else if (type == RESP_LOG && WholeLogReply(len, frame)) {
            OnLogReply(len, frame, command);
        } else if (type == RESP_LOG) {
            // A count the reply does not hold: nothing of it is stored or acknowledged (the
            // controller would drop records never read). It counts as no reply: the read goes again
            // now while its sends last, and is given up as after a time-out when they are spent.
            OnTimeoutTimer();
        } else if (type == RESP_ACK) {
            OnAckReply(len, frame, command);
        }
        break;
    case EMatch::Stray:
        break;
    }
    ProcessQueue();
    FinishAckedDelete();
}

void CCommEngine::OnStatusReply(int len, const uint8_t* frame, const CCommCommand& command) {
    const uint8_t address = frame[0];
    int net = 0, node = 0;
    const bool indexed = NodeIndex(address, net, node);
    if (indexed && g_bProgrammingEnded[net][node]) {
        g_bProgrammingEnded[net][node] = 0;
        g_bReprogramForced[net][node] = 0;
    }
    // Errors of the installation's memory are reported by the master of network A alone.
    if (address == 0x11) {
        if ((frame[8] & 0x01) || (frame[10] & 0x01))
            SetErrorText(QStringLiteral("Invalid Memory Config"));
        else if (frame[8] & 0x02)
            SetErrorText(QStringLiteral("TK/II Out of Memory"));
        else if (frame[8] & 0x04)
            SetErrorText(QStringLiteral("TK/II Log Buffer Overflow"));
    }
    SetStatusText(command.strDone);
    DeleteSendCommand();

    if (indexed) {
        uint8_t replyNet = 0, replyNode = 0;
        SplitNodeAddress(address, replyNet, replyNode);
        bool alive = false;
        if (frame[10] & 0x20) {
            // Programmed at its own keypad: reprogrammed whole, once per programming.
            const bool force = !g_bReprogramForced[net][node];
            if (force) {
                FORCEREPROGRAM(address);
                g_bReprogramForced[net][node] = 1;
            }
            if (g_bReportMemoryErrors)
                SetErrorText(NodeText(
                    force ? "Local prog flag. Do prog %c%d" : "Local prog flag. Don't prog %c%d", address));
            alive = true;
        } else if (g_ucNodeState[net][node] == NODE_STATE_NOT_RESPONDING) {
            const bool changed = g_bGlobalDataChanged[net][node] != 0;
            if (changed) {
                if (!g_bReprogramForced[net][node])
                    FORCEREPROGRAM(address);
                g_bGlobalDataChanged[net][node] = 0;
            }
            if (g_bReportMemoryErrors)
                SetErrorText(NodeText(changed ? "Node active. Do prog %c%d" : "Node active. Don't prog %c%d",
                                      address));
            alive = true;
        }
        if (alive) {
            g_ucNodeState[net][node] = NODE_STATE_ALIVE;
            if (g_pNet && g_pNet->NodeExists(replyNet, replyNode))
                g_pNet->GetNode(replyNet, replyNode)->SetState(NODE_STATE_ALIVE);
        }
    }

    if (command.ucCmd == STATUS_COMMAND && g_pNet) {
        uint8_t destNet = 0, destNode = 0;
        SplitNodeAddress(command.ucDestAddress, destNet, destNode);
        g_pNet->HandleNodeResponse(destNet, destNode, RESP_STATUS);
        ContinuePollRound();
    }
    UpdateAccessEntry(frame);
    emit ReceivedStatus(len, frame);
    if (g_bDisconnectWhenQueueEmpty && !QueueHasCommands()) {
        g_bDisconnectWhenQueueEmpty = 0;
        DisconnectFromNet();
    }
}

void CCommEngine::OnLogReply(int len, const uint8_t* frame, const CCommCommand& command) {
    SetStatusText(command.strDone);
    DeleteSendCommand();
    // The acknowledgement lets the controller drop the records: it waits until they are stored.
    const bool stored = command.pWnd && SendMessage(command.pWnd, WM_RECEIVED_LOG, WPARAM(len),
                                                    LPARAM(frame)) == LOG_REPLY_STORED;
    if (!stored || !g_pNet)
        return;
    uint8_t net = 0, node = 0;
    SplitNodeAddress(command.ucDestAddress, net, node);
    auto* ack = new CCommCommand(ACK_COMMAND, net, node, 0, 0, 0, 0, 0, 0, 0);
    ack->SetData(std::vector<uint8_t>(6, 0));
    ack->pWnd = command.pWnd;
    g_pNet->QueueCommand(ack);
    ProcessQueue();
}

void CCommEngine::OnAckReply(int len, const uint8_t*, const CCommCommand& command) {
    SetStatusText(command.strDone);
    if (command.pWnd)
        PostMessage(command.pWnd, WM_COMMAND_ACKED, WPARAM(len), 0);
    if (command.ucCmd == STATUS_COMMAND && g_pNet) {
        uint8_t net = 0, node = 0;
        SplitNodeAddress(command.ucDestAddress, net, node);
        g_pNet->HandleNodeResponse(net, node, RESP_ACK);
    }
    DeleteSendCommand();
    OnProgrammingSent(command);
}

void CCommEngine::OnProgrammingSent(const CCommCommand& command) {
    // Only the unlock with sort and synchronise closes a node's programming; a door command,
    // which reports the same done text, does not.
    const uint8_t* data = command.Data();
    if (command.ucCmd != POLL_COMMAND || command.DataLength() < 2 || data[0] != CONTROL_NODE ||
        data[1] != (NODE_UNLOCK | NODE_SORT_AND_SYNC_TZ))
        return;
    int net = 0, node = 0;
    if (!NodeIndex(command.ucDestAddress, net, node) || !g_pNet)
        return;
    // Every write it was queued is acknowledged once none is left; an unlock that follows writes
    // which were dropped proves nothing (the ledger keeps those owed).
    if ((g_bAutoUpdate || g_bAutoTimeSet) && !HasQueuedCommand(uint8_t(net + 1), uint8_t(node + 1)))
        RunLedger().WritesAcknowledged(uint8_t(net + 1), uint8_t(node + 1));
    const bool disconnectAfter = theApp.m_acbProgramSetting.m_bDisconnectAfterUpload != 0;
    if (g_pNet->CountNodes() == 1) {
        if (disconnectAfter)
            g_bDisconnectWhenQueueEmpty = 1;
        g_bProgrammingEnded[net][node] = 1;
        return;
    }
    if (!g_bNodeLockedOut[size_t(node + 1)])
        g_bProgrammingEnded[net][node] = 1;
    if (!NetHasProgrammingData(uint8_t(net + 1))) {
        if (disconnectAfter)
            g_bDisconnectWhenQueueEmpty = 1;
        for (int n = 0; n < MAX_NODES; ++n)
            g_bProgrammingEnded[net][n] = 1;
    }
}

void CCommEngine::OnRefusal(const uint8_t* frame, const CCommCommand& command) {
    CommWindow window;
    switch (frame[2]) {
    case NAK_CRC:
        if (RetryOrGiveUp(window)) {
            if (g_bReportMemoryErrors)
                ShowNakCount(++g_nNakCount);
            Notify();
        } else {
            // Given up once: its time-out must not give it up a second time.
            m_timeoutTimer.stop();
            if (window)
                SendMessage(window, WM_COMMAND_NAK, NAK_CRC);
            DisconnectFromNet();
            AfxMessageBox(QStringLiteral("A CRC error has occurred in transmitting to the network.\n"));
        }
        break;
    case NAK_WRONG_PASSWORD:
        m_pollTimer.stop();
        if (command.pWnd)
            SendMessage(command.pWnd, WM_COMMAND_NAK, NAK_WRONG_PASSWORD);
        // The refused command was never carried out: a queued write stays queued.
        m_timeoutTimer.stop();
        m_bCommandInFlight = false;
        {
            std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
            g_lastCmdSent.ReleaseData();
            ++g_nLastCmdSerial;
        }
        DisconnectFromNet();
        break;
    case NAK_TIMEOUT:
        if (g_bReportMemoryErrors)
            ShowNakCount(++g_nNakCount);
        if (!RetryOrGiveUp(window)) {
            m_timeoutTimer.stop();
            uint8_t net = 0, node = 0;
            SplitNodeAddress(command.ucDestAddress, net, node);
            if (g_bReportMemoryErrors && g_pNet && g_pNet->NodeExists(net, node)) {
                const int retries = CreatedRetries(command);
                SetErrorText(QString::asprintf(
                    retries == 1 ? "NAK timeout after %d retry." : "NAK timeout after %d retries.", retries));
            }
            if (window)
                SendMessage(window, WM_COMMAND_NAK, NAK_TIMEOUT);
            HandleNakTimeOut(command);
        }
        Notify();
        break;
    default:
        break;
    }
}

void CCommEngine::OnEventReport(int len, const uint8_t* frame) {
    try {
        // The event bytes end where the CRC begins.
        std::unique_ptr<CControllerEvent> event = MakeControllerEvent(frame, size_t(len - 2));
        if (event)
            emit ReceivedEvent(event.get());
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

bool CCommEngine::FORCEREPROGRAM(uint8_t address) {
    uint8_t net = 0, node = 0;
    SplitNodeAddress(address, net, node);
    return ForceReprogramNode(net, node);
}

bool CCommEngine::ForceReprogramNode(uint8_t net, uint8_t node) {
    CSetTarviks2& controllers = g_setTarviks2;
    try {
        if (!controllers.IsOpen() ||
            !controllers.FindFirst(Crit("NetAddress") == net && Crit("NodeAddress") == node))
            return false;
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
        return false;
    }
    // Without its last-programmed copy the node is sent its whole image.
    CCVDoc* doc = GetOpenDoc();
    const QString name = controllers.GetFileName();
    if (doc && !name.isEmpty()) {
        const QString copy = doc->BuildPath(PATH_LAST_PROGRAMMED, name);
        if (!copy.isEmpty())
            QFile::remove(copy);
    }
    // Nobody watches a scheduled run: it sends the node its whole image before it may pass.
    if (g_bAutoUpdate || g_bAutoTimeSet)
        RunLedger().ImageOwed(net, node);
    emit StatusBarText(controllers.GetNodeLabel() +
                       QStringLiteral(" will be reprogrammed next time the network is programmed."));
    MarkDataChanged();
    return true;
}

void CCommEngine::UpdateAccessEntry(const uint8_t* frame) {
    const bool bit = frame[19] & 1;
    uint8_t net = 0, node = 0;
    SplitNodeAddress(frame[0], net, node);
    if (g_pNet && g_pNet->NodeExists(net, node))
        g_pNet->GetNode(net, node)->SetAccessEntry(bit);
    try {
        if (!g_setTKNetworks.IsOpen() || !g_setTarviks2.IsOpen() ||
            !g_setTKNetworks.FindFirst(Crit("Net") == net))
            return;
        if (!g_setTarviks2.FindFirst(Crit("NodeAddress") == node &&
                                     Crit("NodeID") == g_setTKNetworks.m_NodeID))
            return;
        if (g_setTarviks2.m_AccessEntry == bit)
            return;
        g_setTarviks2.Edit();
        g_setTarviks2.m_AccessEntry = bit;
        g_setTarviks2.m_ResetAfterProgram = true;
        g_setTarviks2.Update();
    } catch (const CDatabaseException& e) {
        if (g_setTarviks2.GetEditMode() != CRecordset::dbEditNone)
            g_setTarviks2.CancelUpdate();
        e.ReportError();
    }
}
