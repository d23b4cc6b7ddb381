// The engine's on-line state, the command in flight with its timers, retries and give-ups, the
// poll rounds and the switch to the next network with work. Replies are read in ReplyDispatch.cpp
// and matched to commands by CReplyMatcher; the networks list and services are EngineServices.cpp's.

#include "engine/CommEngine.h"

#include "application/AppFlags.h"
#include "application/DocumentHost.h"
#include "communication/Communication.h"
#include "communication/Frame.h"
#include "communication/NetStates.h"
#include "communication/UserMessages.h"
#include "engine/Net.h"
#include "engine/NetOperations.h"
#include "memory_image/TKMemory.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <optional>

int g_nNakCount = 0;
// Both arrays hold one counter per network, indexed by network number less one. This one is read
// and cleared by ConnectionFailureCheck, which reports a network once its count has reached two.
unsigned char g_ucGiveUpCount[8] = {};
// Failed attempts within RetryNetAfterTimeout; a successful connection there or GiveUpNet sets the
// count back to zero.
unsigned char g_ucReconnectCount[8] = {};
int g_bConnectCancelled = 0;
// Set by the first engine built and cleared by that same engine's destructor; a second engine
// leaves it alone.
CCommEngine* g_pCommEngine = nullptr;

namespace {
// Node number of a destination: the address modulo 8, 0 read as 8.
uint8_t DestNode(uint8_t address) {
    // The network sits in the high four bits, which are multiples of 16 and so vanish in the
    // modulo. Address 0x33 is 51 and gives node 3; 0x38 is 56, leaves 0 and gives node 8.
    const uint8_t node = address % 8;
    return node == 0 ? 8 : node;
}
uint8_t DestNet(uint8_t address) {
    // The high four bits are the network: 0x33 gives network 3.
    return uint8_t(address >> 4);
}
QChar NetLetter(uint8_t net) {
    // Network 1 is A and 8 is H. A net of 0 would give the character before A, so callers pass
    // real network numbers.
    return QChar('A' + net - 1);
}

// A copy of the command in flight: what follows a wait may run a nested loop that replaces it.
CCommCommand LastCommand() {
    // Copying under the lock keeps the fields of one command together, since the command is
    // replaced under the same lock.
    std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
    return g_lastCmdSent;
}

int QueuedCount() {
    // Without a queue the count is zero, which callers treat like an empty queue.
    auto queue = CurrentQueue();
    return queue ? queue->GetNetCommandCount() : 0;
}

const QString kFailedToConnect = QStringLiteral("Failed to connect to network %c after multiple retries.");

int g_nWaitsWithoutClock = 0;
} // namespace

// The payload starts with a bank byte, a 16-bit start and a 16-bit length, high byte first. The
// bytes 02 01 00 00 10 give bank 2, first 256 and end 272, where end is one past the last byte. A
// shorter payload leaves the span's starting values in place.
CWriteSpan CWriteSpan::Of(const CCommCommand& write) {
    CWriteSpan span;
    span.destination = write.ucDestAddress;
    const uint8_t* data = write.Data();
    if (data && write.DataLength() >= 5) {
        span.bank = data[0];
        span.first = data[1] << 8 | data[2];
        span.end = span.first + (data[3] << 8 | data[4]);
    }
    return span;
}

// Tells whether two writes could touch the same bytes.
bool CWriteSpan::Overlaps(const CWriteSpan& other) const {
    if (destination != other.destination)
        return false;
    // An unknown range counts as overlapping. The mistake then costs an early wait for the disk in
    // SendNextCommand, not a wrong order of writes.
    if (bank < 0 || other.bank < 0)
        return true;
    // Both ranges exclude their end, so 256 to 272 and 272 to 280 touch without overlapping.
    return bank == other.bank && first < other.end && other.first < end;
}

CCommEngine::CCommEngine(QObject* parent) : QObject(parent) {
    m_timeLastDisconnect = CClock::Now();
    m_strError = QString(8, QLatin1Char(' '));
    m_strRetransmit = QString(9, QLatin1Char(' '));
    m_strStatus = QStringLiteral("Not Connected");
    // Waits of the protocol are kept to the millisecond, never shortened by timer coalescing.
    for (QTimer* timer :
         {&m_timeoutTimer, &m_sendLampTimer, &m_receiveLampTimer, &m_pollTimer, &m_lateReplyTimer})
        timer->setTimerType(Qt::PreciseTimer);
    connect(&m_timeoutTimer, &QTimer::timeout, this, [this] { OnTimeoutTimer(); });
    m_lateReplyTimer.setSingleShot(true);
    connect(&m_lateReplyTimer, &QTimer::timeout, this, [this] {
        // The owed replies are written off first; while the matcher still counts them,
        // SendNextCommand holds the queue back.
        EndLateReplies();
        ProcessQueue();
        CheckWait("wait for late replies");
    });
    connect(&m_sendLampTimer, &QTimer::timeout, this, [this] {
        m_bSendLamp = false;
        Notify();
    });
    connect(&m_receiveLampTimer, &QTimer::timeout, this, [this] {
        m_bReceiveLamp = false;
        Notify();
    });
    connect(&m_pollTimer, &QTimer::timeout, this, &CCommEngine::OnPollTimer);
    m_offLineCheck.setSingleShot(true);
    connect(&m_offLineCheck, &QTimer::timeout, this, [this] {
        // Started with a delay of zero, this runs when control is back in the event loop. A
        // disconnect followed at once by a new connection therefore does not announce that the
        // engine went off line.
        if (!m_bConnected && m_nConnecting == 0 && !m_bHalted)
            emit WentOffLine();
    });
    // A command the writer cannot frame is dropped with its file so the next one can go.
    m_threads.m_fnCommandRefused = [this](const CCommCommand& command, const QString& text) {
        // The refusal may concern a command that is no longer in flight, so the ids are compared
        // before the timer and the flag are touched.
        if (m_bCommandInFlight && command.nNetCommandID == LastCommand().nNetCommandID) {
            m_timeoutTimer.stop();
            m_bCommandInFlight = false;
        }
        if (m_bHalted)
            return;
        if (g_pNet)
            g_pNet->DropRefusedCommand(command, text);
        UpdateQueueCount();
        ProcessQueue();
        CheckWait("refused command");
    };
    if (!g_pCommEngine)
        g_pCommEngine = this;
}

CCommEngine::~CCommEngine() {
    // An acknowledged write whose row is still being deleted is settled before the threads go, or
    // it could be sent again in the next run.
    FinishAckedDelete();
    m_threads.Stop();
    if (g_pCommEngine == this)
        g_pCommEngine = nullptr;
}

LRESULT CCommEngine::OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) {
    // What was posted before a halt belongs to a run that is over.
    if (m_bHalted)
        return 0;
    LRESULT result = 0;
    switch (message) {
    case WM_RECEIVED_PACKET:
        // The length travels in wParam and the address of the bytes in lParam.
        OnReceivedPacket(int(wParam), reinterpret_cast<const uint8_t*>(lParam));
        break;
    case WM_COMMAND_SENT:
        // Only the running connection's frames can be answered. Nothing waits on this notice.
        if (lParam == m_threads.Connection())
            m_matcher.Sent(uint64_t(wParam));
        return 0;
    case WM_COMM_THREAD_FAILED:
        // Only the running connection's threads matter; a stopped one's line is gone already.
        if (lParam == m_threads.Connection())
            OnLineLost();
        break;
    case WM_START_PROG_NETWORK:
    case WM_START_ONOFF_LINE:
    case WM_START_GET_EVENT_LOG:
    case WM_SET_NET_TIME:
    case WM_START_BACKUP:
        result = m_pStartHandler ? m_pStartHandler->OnMessage(message, wParam, lParam) : 0;
        break;
    default:
        return 0;
    }
    // After a handled message the engine must be waiting for something that has a running timer;
    // CheckWait restores one if a handler forgot it.
    CheckWait("message");
    return result;
}

// --- Waits ---

CCommEngine::EWait CCommEngine::Wait() const {
    // The first condition that holds wins, so the order counts. The login goes out before the link
    // is reported as connected, and while it is in flight the wait is for a reply, not for a
    // connection.
    if (m_bHalted)
        return EWait::OffLine;
    if (m_bCommandInFlight)
        return EWait::Reply;
    if (m_matcher.OwesReplies())
        return EWait::LateReplies;
    if (m_nConnecting > 0)
        return EWait::Connecting;
    return m_bConnected ? EWait::NextPoll : EWait::OffLine;
}

const char* CCommEngine::WaitName(EWait wait) {
    switch (wait) {
    case EWait::OffLine:
        return "off line";
    case EWait::Connecting:
        return "connecting";
    case EWait::Reply:
        return "reply";
    case EWait::LateReplies:
        return "late replies";
    case EWait::NextPoll:
        return "next poll";
    }
    return "?";
}

bool CCommEngine::WaitHasClock() const {
    // Tells whether something will end the current wait by itself. For the first three kinds that
    // is an active timer.
    switch (Wait()) {
    case EWait::Reply:
        return m_timeoutTimer.isActive();
    case EWait::LateReplies:
        return m_lateReplyTimer.isActive();
    case EWait::NextPoll:
        return m_pollTimer.isActive();
    case EWait::Connecting: // the attempt's deadline, the countdown's end
    case EWait::OffLine:
        return true;
    }
    return false;
}

int CCommEngine::WaitsWithoutClock() {
    return g_nWaitsWithoutClock;
}

void CCommEngine::NoteWaitWithoutClock(const char* what) {
    ++g_nWaitsWithoutClock;
    qWarning("A wait without a clock: %s.", what);
}

// The safety net of the protocol: a wait that nothing would end is counted, logged and then given
// a way out, so the engine cannot stand still.
void CCommEngine::CheckWait(const char* where) {
    if (WaitHasClock())
        return;
    NoteWaitWithoutClock(qUtf8Printable(
        QStringLiteral("the %1 after a %2").arg(QLatin1String(WaitName(Wait())), QLatin1String(where))));
    // The command in flight gets its own time-out again, late replies are written off at once, and
    // an idle connection gets its poll timer back.
    if (Wait() == EWait::Reply)
        StartTimer(m_timeoutTimer, LastCommand().nTimeout);
    else if (Wait() == EWait::LateReplies)
        EndLateReplies();
    else
        StartTimer(m_pollTimer, POLL_PERIOD_MS);
}

void CCommEngine::Halt() {
    // Set before anything is torn down, because ConnectToNet, SendNextCommand, SendCommand and
    // OnMessage test it and must refuse from here on.
    m_bHalted = true;
    m_offLineCheck.stop();
    m_pollTimer.stop();
    ReleaseLink();
    m_sendLampTimer.stop();
    m_receiveLampTimer.stop();
    m_bSendLamp = m_bReceiveLamp = false;
    SetStatusText(QStringLiteral("Not connected to network"));
    emit Halted();
}

// --- Texts ---

void CCommEngine::UpdateQueueCount() {
    m_nQueueCount = QueuedCount();
    m_strQueueCount = QString::asprintf("%d", m_nQueueCount).left(10);
    Notify();
}

void CCommEngine::SetStatusText(const QString& text) {
    m_strStatus = text;
    Notify();
}

void CCommEngine::SetErrorText(const QString& text) {
    m_strError = text;
    Notify();
}

void CCommEngine::ShowNakCount(int count) {
    // Changes the text without a Notify; in DisconnectFromNet the following SetStatusText makes it
    // visible.
    if (g_bReportMemoryErrors)
        m_strRetransmit = QString::asprintf("NAK count: %d", count);
}

void CCommEngine::ClearNakCount() {
    m_strRetransmit = QString(18, QLatin1Char(' '));
    Notify();
}

// --- Timers and lamps ---

void CCommEngine::StartTimer(QTimer& timer, int milliseconds) {
    timer.stop();
    // Delays pass through the clock's scaling, so timers started here keep their proportions when
    // the scale changes.
    timer.start(CClock::ScaleMs(milliseconds));
}

void CCommEngine::ShowSendLamp() {
    // Leaves the Notify to its callers, which change the status text or the timers as well and
    // announce everything once.
    m_bSendLamp = true;
    StartTimer(m_sendLampTimer, SEND_LAMP_MS);
}

void CCommEngine::ShowReceiveLamp() {
    m_bReceiveLamp = true;
    StartTimer(m_receiveLampTimer, RECEIVE_LAMP_MS);
    Notify();
}

// --- The link ---

bool CCommEngine::ConnectToNet() {
    if (m_bHalted)
        return false;
    const uint8_t net = GetSelectedNet();
    // The selected network and the send model's current one can differ; they are brought together
    // before dialling so that the login and the queue address the same network.
    if (g_pNet && net != 0 && g_pNet->GetCurrentNet() != net)
        g_pNet->ChangeNet(net);
    bool connected = false;
    if (m_pConnector) {
        // Counted while the attempt runs, also when it leaves by an exception.
        struct Connecting {
            int& count;
            explicit Connecting(int& c) : count(c) { ++count; }
            ~Connecting() { --count; }
        } connecting(m_nConnecting);
        connected = m_pConnector->ConnectToNet(*this);
    }
    // Deferred to the event loop, so a caller that tries again immediately still counts as
    // connecting when the check runs.
    if (!connected && !m_bHalted)
        m_offLineCheck.start(0);
    return connected;
}

void CCommEngine::ReleaseLink() {
    m_timeoutTimer.stop();
    // The state of the exchange is cleared before the threads stop and the port closes, so nothing
    // that looks at the engine meanwhile finds a command in flight on a dying link.
    m_bCommandInFlight = false;
    m_lateReplyTimer.stop();
    m_matcher.Reset();
    FinishAckedDelete();
    m_bConnected = false;
    // A thread still running would read or write whatever the descriptor becomes next.
    m_threads.Stop();
    if (m_pConnector)
        m_pConnector->CloseLink(*this);
    g_hComm.Close();
    g_hStopEvent.Reset();
}

void CCommEngine::DisconnectFromNet() {
    m_strError = QString(18, QLatin1Char(' '));
    g_nNakCount = 0;
    ShowNakCount(g_nNakCount);
    SetStatusText(QStringLiteral("Disconnecting from network"));
    // Stopped first, or a poll could fall due on a link that is being released.
    m_pollTimer.stop();
    ReleaseLink();
    m_timeLastDisconnect = CClock::Now();
    SetStatusText(QStringLiteral("Not connected to network"));
    if (!m_bHalted)
        m_offLineCheck.start(0);
}

void CCommEngine::OnLineLost() {
    // Read before DisconnectFromNet clears it. A line lost during an attempt to connect is not
    // dialled again from here.
    const bool onLine = m_bConnected;
    CommWindow window;
    if (m_bCommandInFlight) {
        // Sending again into a line that is gone would only wait: the command is given up now.
        std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
        window = g_lastCmdSent.pWnd;
        // With no retries left, a later RetryOrGiveUp cannot send the command again. The window is
        // copied out because the message to it must go after the lock is released.
        g_lastCmdSent.cRetries = 0;
    }
    DisconnectFromNet();
    // Sent after the disconnect, so its handler already finds the engine off line.
    if (window)
        SendMessage(window, WM_NET_ERROR, NET_ERROR_TIMEOUT);
    if (!onLine)
        return;
    // As after the master stopped answering: one new connection, and the queue goes on.
    if (ConnectToNet()) {
        SendNextCommand();
    } else {
        DisconnectFromNet();
        ConnectionFailureCheck();
    }
}

bool CCommEngine::StartCommThreads(const CommWindow& loginWindow) {
    if (!m_threads.Start(this))
        return false;
    CCommCommand login(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    g_pNet->MakeLoginCommand(login, GetSelectedNet(), loginWindow);
    // True from this method means that the login was handed over, not that it was answered.
    // SendCommand drops it silently if a command is in flight or the engine has halted.
    SendCommand(login);
    return true;
}

// --- The command in flight ---

bool CCommEngine::SendNextCommand() {
    if (m_bCommandInFlight)
        return true;
    if (m_bHalted)
        return false;
    // Nothing is sent here although the answer is true. The late-reply timer calls ProcessQueue
    // again when the wait is over.
    if (m_matcher.OwesReplies())
        return true;
    if (!g_pNet) {
        FinishAckedDelete();
        return false;
    }
    const uint8_t net = GetSelectedNet();
    if (net != 0 && g_pNet->GetCurrentNet() != net)
        g_pNet->ChangeNet(net);
    CCommCommand next(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (!g_pNet->GetCommand(next)) {
        // With no frame to send there is no transmission to hide the disk wait behind, so the open
        // delete is finished now.
        FinishAckedDelete();
        return false;
    }
    // After a crash the acknowledged write is sent again: a write over its bytes must not have
    // gone before it.
    if (m_ackedDelete.open && next.ucCmd == WRITE_MEMORY_COMMAND &&
        CWriteSpan::Of(next).Overlaps(m_ackedSpan))
        FinishAckedDelete();
    int timeout = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
        g_lastCmdSent = next;
        // The copy must not keep a link into the list it was taken from.
        g_lastCmdSent.pNext = nullptr;
        // The serial moves under the same lock as the command, so the two always belong together.
        // WM_COMMAND_SENT brings a number back by which the matcher knows what was really sent.
        m_matcher.Placed(++g_nLastCmdSerial);
        timeout = g_lastCmdSent.nTimeout;
    }
    m_strStatus = next.strPending;
    ShowSendLamp();
    m_bCommandInFlight = true;
    m_bFlightRowCleared = false;
    m_threads.RequestSend();
    StartTimer(m_timeoutTimer, timeout);
    // Queue traffic pushes the idle poll back, so a poll round starts after a full period without
    // a command from the queue.
    StartTimer(m_pollTimer, POLL_PERIOD_MS);
    Notify();
    // The disk is waited for while the frame is on the line.
    FinishAckedDelete();
    return true;
}

// Sends a command that does not come from the queue, such as a login or a poll. It is dropped
// without notice when another is in flight, so callers must not rely on it having gone out.
void CCommEngine::SendCommand(CCommCommand command) {
    if (m_bCommandInFlight || m_bHalted)
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
        g_lastCmdSent = command;
        g_lastCmdSent.pNext = nullptr;
        m_matcher.Placed(++g_nLastCmdSerial);
    }
    m_strStatus = command.strPending;
    ShowSendLamp();
    m_bCommandInFlight = true;
    m_bFlightRowCleared = false;
    m_threads.RequestSend();
    // Waits longer than a queued command does, and leaves the poll timer as it is.
    StartTimer(m_timeoutTimer, command.nTimeout + SEND_COMMAND_EXTRA_MS);
    Notify();
    FinishAckedDelete();
}

// Ends the command in flight after its answer: stops its timer, releases its data, and starts
// deleting its row if it was a queued write.
bool CCommEngine::DeleteSendCommand() {
    m_timeoutTimer.stop();
    m_bCommandInFlight = false;
    bool write = false;
    long id = 0;
    CWriteSpan span;
    {
        std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
        // The answers owed to its earlier sends are waited for as long as the last send's own.
        if (m_matcher.Answered(g_lastCmdSent.ucDestAddress, g_lastCmdSent.nExpectedReply) > 0 && !m_bHalted)
            StartTimer(m_lateReplyTimer, g_lastCmdSent.nTimeout);
        write = g_lastCmdSent.ucCmd == WRITE_MEMORY_COMMAND;
        id = g_lastCmdSent.nNetCommandID;
        if (write)
            span = CWriteSpan::Of(g_lastCmdSent);
        g_lastCmdSent.ReleaseData();
        ++g_nLastCmdSerial;
    }
    // An id of zero means that no row belongs to the command, and m_bFlightRowCleared that its row
    // is already gone. In both cases there is nothing to delete.
    if (write && id != 0 && !m_bFlightRowCleared) {
        // Made durable once the next frame is on its way (SendNextCommand), at the latest when
        // the received frame has been handled.
        FinishAckedDelete();
        // The span is kept beside the open delete, so SendNextCommand can tell whether the next
        // write touches the same bytes and must wait for the disk.
        if (auto queue = CurrentQueue(); queue && queue->BeginDeleteNetCommand(id, m_ackedDelete))
            m_ackedSpan = span;
    }
    m_bFlightRowCleared = false;
    UpdateQueueCount();
    return true;
}

void CCommEngine::EndLateReplies() {
    m_lateReplyTimer.stop();
    m_matcher.EndOwed();
}

void CCommEngine::FinishAckedDelete() {
    // Does nothing when no delete is open, which is why it can be called freely from so many
    // paths.
    if (!m_ackedDelete.open)
        return;
    auto queue = CurrentQueue();
    if (!queue) {
        // The queue this delete belonged to is gone, so there is nothing left to finish and the
        // record is dropped.
        m_ackedDelete = {};
        return;
    }
    const int before = queue->GetNetCommandCount();
    queue->FinishDelete(m_ackedDelete);
    // Compared because finishing need not change the number of rows; the display is refreshed when
    // it did.
    if (queue->GetNetCommandCount() != before)
        UpdateQueueCount();
}

// Uses up one try. With cRetries at 3, the first two time-outs leave 2 and 1 and send again; the
// third leaves 0 and gives up, after three sends in all. The caller gets the command's window for
// its error message.
bool CCommEngine::RetryOrGiveUp(CommWindow& window) {
    CCommCommand command(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    int8_t onEntry = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
        window = g_lastCmdSent.pWnd;
        onEntry = g_lastCmdSent.cRetries;
        g_lastCmdSent.cRetries = onEntry > 0 ? int8_t(onEntry - 1) : int8_t(0);
        command = g_lastCmdSent;
    }
    if (command.cRetries > 0) {
        // The matcher has to know of the repeat, because both sends may still be answered.
        m_matcher.Resent();
        m_threads.RequestSend();
        ShowSendLamp();
        StartTimer(m_timeoutTimer, command.nTimeout);
        Notify();
        return true;
    }
    SetStatusText(command.strFailed);
    m_bCommandInFlight = false;
    // Given up before (after a refusal) or nothing new sent since: try the link again.
    if (onEntry <= 0 && DestNode(command.ucDestAddress) != 8)
        PostMessage(window, WM_COMM_CONNECT);
    return false;
}

void CCommEngine::OnTimeoutTimer() {
    CommWindow window;
    if (RetryOrGiveUp(window))
        return;
    // The window hears of the failure before OnCommandTimeout starts reconnecting, which replaces
    // the command in flight.
    if (window)
        SendMessage(window, WM_NET_ERROR, NET_ERROR_TIMEOUT);
    m_bSendLamp = false;
    m_timeoutTimer.stop();
    Notify();
    OnCommandTimeout();
    CheckWait("time-out");
}

void CCommEngine::OnCommandTimeout() {
    const uint8_t address = LastCommand().ucDestAddress;
    // The low four bits decide: 0x31 is the master of network 3, whose silence concerns the whole
    // link, while 0x33 is one node behind it and goes to OnNodeTimeout.
    if ((address & 0x0F) != 1)
        OnNodeTimeout();
    else if (m_bConnected)
        ReconnectAfterTimeout();
    else
        DisconnectFromNet();
}

void CCommEngine::ConnectionFailureCheck() {
    const uint8_t net = g_pNet ? g_pNet->GetCurrentNet() : 0;
    if (net < 1 || net > 8 || g_ucGiveUpCount[net - 1] < 2)
        return;
    // Cleared before reporting, so the next report needs two more failures, and the message box
    // cannot be raised again for the same ones.
    g_ucGiveUpCount[net - 1] = 0;
    // A scheduled run records the network as failed instead of waiting for a person.
    if (g_bAutoUpdate || g_bAutoTimeSet) {
        RunLedger().NotReached(net);
        return;
    }
    AfxMessageBox(QString::asprintf(qUtf8Printable(kFailedToConnect), NetLetter(net).toLatin1()),
                  MB_ICONEXCLAMATION);
}

void CCommEngine::ReconnectAfterTimeout() {
    // A write that timed out is still wanted, so with several networks the persistent loop of
    // RetryNetAfterTimeout is used. Other commands get one new connection.
    if (g_ucLastSentType.load().type == WRITE_MEMORY_COMMAND) {
        if (NetCount() < 2) {
            if (ConnectToNet()) {
                SendNextCommand();
            } else {
                DisconnectFromNet();
                ConnectionFailureCheck();
                m_bConnected = false;
                Notify();
            }
        } else {
            if (g_bReportMemoryErrors)
                SetErrorText(
                    QString::asprintf("Timeout from  Net = %d\n", DestNet(LastCommand().ucDestAddress)));
            RetryNetAfterTimeout();
        }
        return;
    }
    DisconnectFromNet();
    if (ConnectToNet()) {
        SendNextCommand();
    } else {
        DisconnectFromNet();
        ConnectionFailureCheck();
    }
}

void CCommEngine::ShowNetworkStatus() {
    DocumentHost().ShowNetworkStatus();
}

bool CCommEngine::QueueHasCommands() const {
    return QueuedCount() > 0;
}

// Abandons a network: its nodes are marked as not responding and its queued commands are deleted.
// The net must be 1 to 8, as it indexes the state arrays unchecked.
void CCommEngine::GiveUpNet(uint8_t net) {
    // State 2 marks the network as given up; GetNextNetWithCmds deletes whatever is queued for a
    // network in this state.
    g_ucNetState[net - 1] = 2;
    g_ucReconnectCount[net - 1] = 0;
    for (uint8_t node = 8; node >= 1; --node) {
        if (g_pNet->NodeExists(net, node)) {
            g_pNet->GetNode(net, node)->SetState(NODE_STATE_NOT_RESPONDING);
            g_ucNodeState[net - 1][node - 1] = NODE_STATE_NOT_RESPONDING;
            g_bGlobalDataChanged[net - 1][node - 1] = 1;
        }
    }
    if (g_pNet->NodeExists(net, 1)) {
        // The record of what was programmed goes together with the commands. Kept, it would count
        // data as sent that never left the queue.
        ForgetNetProgramming(net);
        if (auto queue = CurrentQueue())
            for (uint8_t node = 1; node <= 8; ++node)
                queue->DeleteNodeCommands(net, node);
        UpdateQueueCount();
    }
    FillNetCombo();
    m_bConnected = false;
    Notify();
    ShowNetworkStatus();
}

bool CCommEngine::RetryNetAfterTimeout() {
    // Read before connecting, since the login replaces the last command.
    const uint8_t net = DestNet(LastCommand().ucDestAddress);
    if (net < 1 || net > 8)
        return false;
    bool bad = false;
    for (uint8_t node = 1; node <= 8; ++node)
        if (g_pNet->NodeExists(net, node) && g_ucNodeState[net - 1][node - 1] == NODE_STATE_NOT_RESPONDING)
            bad = true;
    // With none of its nodes marked as silent any more, the network's given-up state is out of
    // date and is taken back.
    if (!bad && g_ucNetState[net - 1] == 2)
        g_ucNetState[net - 1] = 0;
    auto failed = [&] {
        DisconnectFromNet();
        const uint8_t current = g_pNet->GetCurrentNet();
        if (current >= 1 && current <= 8)
            ++g_ucReconnectCount[current - 1];
        ConnectionFailureCheck();
    };
    for (;;) {
        if (ConnectToNet()) {
            g_ucReconnectCount[net - 1] = 0;
            SendNextCommand();
            return true;
        }
        failed();
        // The first failure leaves a count of 1, moves the state from 0 to 1 and tries again. The
        // second makes it 2 and brings up the question. After a No the count stays, so each
        // further failure asks again.
        if (g_ucReconnectCount[net - 1] < 2) {
            if (g_ucNetState[net - 1] == 0)
                g_ucNetState[net - 1] = 1;
            continue;
        }
        // Nobody answers in a scheduled run: the network fails and keeps its queue.
        if (g_bAutoUpdate || g_bAutoTimeSet) {
            RunLedger().NotReached(net);
            return false;
        }
        const int answer = AfxMessageBox(
            QStringLiteral("Corvane will now clear the command queue.\n\n") +
                QStringLiteral("Clearing the command queue will require a reprogram\n") +
                QStringLiteral("of the entire network.\n\n") + QStringLiteral("Do you want to continue?"),
            MB_YESNO | MB_ICONQUESTION);
        if (answer == IDYES) {
            GiveUpNet(net);
            return false;
        }
    }
}

void CCommEngine::OnNodeTimeout() {
    // Works on a copy, because reconnecting below replaces the command in flight.
    const CCommCommand command = LastCommand();
    const uint8_t net = DestNet(command.ucDestAddress);
    const uint8_t node = DestNode(command.ucDestAddress);
    const uint8_t type = g_ucLastSentType.load().type;
    auto testModeText = [&] {
        if (g_bReportMemoryErrors)
            SetErrorText(QString::asprintf("Timeout from  %c%d.\n", NetLetter(net).toLatin1(), node));
    };
    // True means that the caller is finished: either the link is back, or the failure has just
    // been reported.
    auto reconnect = [&]() -> bool {
        if (ConnectToNet()) {
            SendNextCommand();
            return true;
        }
        DisconnectFromNet();
        const uint8_t current = g_pNet->GetCurrentNet();
        // Read before ConnectionFailureCheck, which sets the count back to zero.
        const bool shown = current >= 1 && current <= 8 && g_ucGiveUpCount[current - 1] >= 2;
        ConnectionFailureCheck();
        return shown;
    };
    if (type == STATUS_COMMAND && node == 8) {
        // Nothing connects again for the last node of a round: the round ends here (the idle poll
        // is due again) and the queue goes on.
        if (m_bConnected) {
            ContinuePollRound();
            ProcessQueue();
        }
    } else if (type == STATUS_COMMAND) {
        testModeText();
        DisconnectFromNet();
        ShowNetworkStatus();
        if (reconnect())
            return;
        if (NetCount() < 2)
            return;
        // A one-time flag: it ends the search for another network once and is cleared as it is
        // used.
        if (m_bConnectGivenUp) {
            m_bConnectGivenUp = false;
            return;
        }
        uint8_t next = 0;
        // Moves the selection to another network with work, so the connection below does not dial
        // the one that just failed.
        if (GetNextNetWithCmds(net, next) && next != net) {
            SelectNet(next);
            FillNetCombo();
        }
        if (net >= 1 && net <= 8 && g_ucNetState[net - 1] == 2) {
            GiveUpNet(net);
            return;
        }
        if (!ConnectToNet()) {
            DisconnectFromNet();
            ConnectionFailureCheck();
        }
    } else if (type == WRITE_MEMORY_COMMAND) {
        if (g_pNet->NodeExists(net, node) && node != 8) {
            auto queue = CurrentQueue();
            // The silent node is marked and its commands dropped if any wait for it; left in the
            // queue, they would time out one after the other. Node 8 is left out.
            if (queue && queue->HasNodeCommand(net, node)) {
                g_pNet->GetNode(net, node)->SetState(NODE_STATE_NOT_RESPONDING);
                g_ucNodeState[net - 1][node - 1] = NODE_STATE_NOT_RESPONDING;
                g_bGlobalDataChanged[net - 1][node - 1] = 1;
                ForgetNetProgramming(net, node);
                queue->DeleteNodeCommands(net, node);
                UpdateQueueCount();
                ShowNetworkStatus();
            }
        }
        m_bConnected = true;
        if (node != 8) {
            testModeText();
            DisconnectFromNet();
            reconnect();
        }
    }
}

// Keeps the queue moving: sends from the current network, otherwise finds another with work and
// connects to it, and when nothing is left starts what was put off until the queue is empty.
void CCommEngine::ProcessQueue() {
    if (!m_bConnected || !g_pNet)
        return;
    // The network the search began from. Finding it again allows one more try to send, and a
    // second time ends the search instead of looping.
    uint8_t start = g_pNet->GetCurrentNet();
    bool again = false;
    for (;;) {
        if (SendNextCommand())
            return;
        uint8_t next = 0;
        const uint8_t serving = g_pNet->GetCurrentNet();
        bool found = GetNextNetWithCmds(serving, next);
        // A scheduled run does not go back to a network that has failed in it; the send model stays
        // with the network on line when none other is left.
        const bool scheduled = g_bAutoUpdate || g_bAutoTimeSet;
        CRunLedger& ledger = RunLedger();
        if (found && scheduled && ledger.HasFailed(next)) {
            next = NextUnfailedNetWithCommands(next);
            found = next != 0;
            if (!found)
                g_pNet->ChangeNet(serving);
        }
        if (!found) {
            const bool workLeft =
                scheduled ? NextUnfailedNetWithCommands(g_pNet->GetCurrentNet()) != 0 : QueueHasCommands();
            // Only a scheduled run's steps are in the ledger; an interactive run starts its deferred
            // Program whenever the queue has emptied.
            if (!workLeft && (!scheduled || !ledger.IsDone(RunStep::Online))) {
                // One follow-up per emptied queue: a deferred Program comes first, then a repeat
                // pass for images still owed, and the on-line step is marked done when neither is
                // due.
                if (g_bProgramAfterQueue) {
                    g_bProgramAfterQueue = 0;
                    PostMessage(this, WM_START_PROG_NETWORK);
                } else if (TakeImagePass()) {
                    PostMessage(this, WM_START_PROG_NETWORK);
                } else if (scheduled) {
                    ledger.SetStage(RunStep::Online, StepState::Done);
                }
            }
            // A separate test, because the step may have been marked done just above.
            if (scheduled && ledger.IsDone(RunStep::Online) && !ledger.IsDone(RunStep::EventLog))
                ledger.EndStepIfAllDone(RunStep::EventLog);
            return;
        }
        if (next == start) {
            // The same network again: its work is not drawable now (a node not answering).
            if (again)
                return;
            again = true;
            continue;
        }
        start = next;
        break;
    }
    // With a single network there is nothing to switch to, so the present link is kept.
    bool connected = NetCount() < 2;
    if (!connected) {
        DisconnectFromNet();
        uint8_t target = start;
        // The loop ends when a target cannot be selected; no command is sent then.
        while (SelectNet(target)) {
            if (ConnectToNet()) {
                connected = true;
                break;
            }
            DisconnectFromNet();
            const uint8_t current = g_pNet->GetCurrentNet();
            if (current >= 1 && current <= 8 && g_ucGiveUpCount[current - 1] >= 2) {
                ConnectionFailureCheck();
                return;
            }
            // A scheduled run records the failed network and does not dial it again: it goes on with
            // the next network that has work and has not failed; with none left the on-line step is over.
            if ((g_bAutoUpdate || g_bAutoTimeSet) && RunLedger().HasFailed(current)) {
                const uint8_t next = NextUnfailedNetWithCommands(current);
                if (next == 0) {
                    RunLedger().SetStage(RunStep::Online, StepState::Done);
                    return;
                }
                target = next;
                continue;
            }
            uint8_t further = 0;
            // An interactive run tries one network after another until one connects, none has
            // work, or the user cancels.
            if (!QueueHasCommands() || !GetNextNetWithCmds(current, further) || g_bConnectCancelled)
                return;
            target = further;
        }
    }
    if (connected) {
        SendNextCommand();
        emit NetChanged(GetSelectedNet());
    }
}

bool CCommEngine::TakeImagePass() {
    CRunLedger& ledger = RunLedger();
    // The limit on passes keeps a controller that stays in debt from holding a scheduled run
    // forever.
    if (!(g_bAutoUpdate || g_bAutoTimeSet) || ledger.ImagePasses() >= MAX_IMAGE_PASSES)
        return false;
    for (uint8_t net = 1; net <= 8; ++net)
        for (uint8_t node = 1; node <= 8; ++node)
            if (ledger.Debt(net, node) != ImageDebt::None && !ledger.HasFailed(net) &&
                g_pNet->NodeExists(net, node)) {
                // Counted once for the pass, however many nodes still owe an image.
                ledger.CountImagePass();
                return true;
            }
    return false;
}

// Searches round the ring after the current network and tries that one last. From 3 the order is
// 4, 5, 6, 7, 8, 1, 2, 3. Zero means that none qualifies.
uint8_t CCommEngine::NextUnfailedNetWithCommands(uint8_t current) {
    auto queue = CurrentQueue();
    if (!queue)
        return 0;
    for (int step = 1; step <= 8; ++step) {
        const uint8_t net = uint8_t((current - 1 + step) % 8 + 1);
        if (!RunLedger().HasFailed(net) && IsNetInList(net) && queue->CountNetCommands(net) > 0)
            return net;
    }
    return 0;
}

// Picks the next network to serve. It also changes state on the way: commands of given-up networks
// are deleted and the marks against connecting may be lifted.
bool CCommEngine::GetNextNetWithCmds(uint8_t current, uint8_t& next) {
    auto queue = CurrentQueue();
    const int total = queue ? queue->GetNetCommandCount() : 0;
    int sum = 0;
    // Minus one stands for not counted, so neither value can equal a positive sum by accident.
    int currentCount = -1;
    int lastOther = -1;
    if (total > 0) {
        for (uint8_t net = 1; net <= 8; ++net) {
            if (g_ucNetState[net - 1] == 2 && g_pNet->NodeExists(net, 1) &&
                queue->CountNetCommands(net) > 0) {
                ForgetNetProgramming(net);
                for (uint8_t node = 1; node <= 8; ++node)
                    queue->DeleteNodeCommands(net, node);
                UpdateQueueCount();
            }
            if (!g_bNetConnectable[net - 1]) {
                const int count = queue->CountNetCommands(net);
                sum += count;
                if (net == current) {
                    currentCount = count;
                } else {
                    lastOther = count;
                    // This one network holds the entire queue, so its mark is lifted; otherwise
                    // the queue could not move.
                    if (count == total)
                        g_bNetConnectable[net - 1] = 1;
                }
            }
        }
    }
    if (sum > 0) {
        // All waiting work lies with networks marked as not connectable. With 3 commands for one
        // and 2 for another, sum and total are both 5, and all the marks are lifted.
        if (sum == total)
            for (int& connectable : g_bNetConnectable)
                connectable = 1;
        // Reached when the blocked work is spread over several networks; the first one with
        // programming data is then preferred to the general search below.
        if (currentCount != sum && lastOther != sum) {
            for (uint8_t net = 1; net <= 8; ++net) {
                if (const uint8_t found = g_pNet->FindNetWithProgrammingData(net, 0)) {
                    next = found;
                    return true;
                }
            }
        }
    }
    return g_pNet->FindNetWithWork(next);
}

void CCommEngine::StartPollRound(int mode) {
    // Kept for the whole round, because ContinuePollRound reads it again whenever a node has been
    // dealt with.
    m_nPollMode = mode;
    g_pNet->ResetPollNode();
    CCommCommand poll(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    g_pNet->MakePollCommand(poll);
    SendCommand(poll);
}

void CCommEngine::ContinuePollRound() {
    // Advances by one node per call; when the round is over, the idle period starts again.
    if (g_pNet->NextPollNode(m_nPollMode == 1)) {
        CCommCommand poll(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        g_pNet->MakePollCommand(poll);
        SendCommand(poll);
    } else {
        StartTimer(m_pollTimer, POLL_PERIOD_MS);
    }
}

void CCommEngine::OnPollTimer() {
    if (m_bConnected)
        StartPollRound(1);
    CheckWait("poll");
}

// --- Replies ---

void CCommEngine::HandleNakTimeOut(const CCommCommand& command) {
    const uint8_t net = DestNet(command.ucDestAddress);
    const uint8_t node = DestNode(command.ucDestAddress);
    // For these three commands one silent node must not stop the others: it is noted, its queued
    // commands are dropped, and polling goes on.
    switch (command.ucCmd) {
    case LOGIN_COMMAND:
    case STATUS_COMMAND:
    case WRITE_MEMORY_COMMAND: {
        g_pNet->HandleNodeResponse(net, node, 3);
        auto queue = CurrentQueue();
        // The node is marked as not responding here only if commands were waiting for it.
        if (g_pNet->NodeExists(net, node) && queue && queue->HasNodeCommand(net, node)) {
            ForgetNetProgramming(net, node);
            queue->DeleteNodeCommands(net, node);
            UpdateQueueCount();
            g_pNet->GetNode(net, node)->SetState(NODE_STATE_NOT_RESPONDING);
            g_bGlobalDataChanged[net - 1][node - 1] = 1;
            g_ucNodeState[net - 1][node - 1] = NODE_STATE_NOT_RESPONDING;
            ShowNetworkStatus();
        }
        ContinuePollRound();
        break;
    }
    case READ_LOG_COMMAND:
        g_pNet->HandleNodeResponse(net, node, 3);
        break;
    default:
        // The link is closed before the message box opens, so nothing is sent or timed out behind
        // it while it waits for the user.
        DisconnectFromNet();
        AfxMessageBox(QStringLiteral("A timeout has occurred when transmitting to the network.\n"));
        break;
    }
}
